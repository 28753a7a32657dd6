#!/usr/bin/env bash
# The Windows installer: build-windows/qen10lic-setup-<version>-x64.exe made
# with Debian's nsis from the gathered folder of tools/windows_program.sh
# (packaging/windows/qen10lic.nsi), then tested under wine64 on a virtual screen
# in a prefix of this run's own: a silent install (/S), the installed program
# started from the Start menu's target and its window found, a silent uninstall
# that leaves nothing of it.
#   tools/windows_installer.sh           make and test
#   tools/windows_installer.sh --make    make only
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-windows"
folder="$out/QuanLyLicense"
[ -x "$folder/QuanLyLicense.exe" ] || { echo "no $folder/QuanLyLicense.exe: run tools/windows_program.sh --build" >&2; exit 1; }
version=$(sed -n 's/^project(qen10lic VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
setup="$out/qen10lic-setup-$version-x64.exe"
"$here/tools/install_deps.sh" --windows

# The folder's files one by one, for the installer and for the uninstaller
# (which removes them in reverse order, then each folder if it is empty).
step=$SECONDS
lists="$out/installer"
rm -rf "$lists"
mkdir -p "$lists"
winrel() { echo "${1//\//\\}"; }
(
    cd "$folder"
    find . -mindepth 1 -type d | sed 's#^\./##' | sort | while IFS= read -r d; do
        echo "CreateDirectory \"\$INSTDIR\\$(winrel "$d")\""
    done
    find . -type f | sed 's#^\./##' | sort | while IFS= read -r f; do
        echo "SetOutPath \"\$INSTDIR$( [ "$(dirname "$f")" = . ] || echo "\\$(winrel "$(dirname "$f")")")\""
        echo "File \"$folder/$f\""
    done
) >"$lists/install_files.nsh"
(
    cd "$folder"
    find . -type f | sed 's#^\./##' | sort -r | while IFS= read -r f; do
        echo "Delete \"\$INSTDIR\\$(winrel "$f")\""
    done
    find . -mindepth 1 -type d | sed 's#^\./##' | sort -r | while IFS= read -r d; do
        echo "RMDir \"\$INSTDIR\\$(winrel "$d")\""
    done
) >"$lists/uninstall_files.nsh"
makensis -V2 -DVERSION="$version" -DFOLDER="$folder" -DFILES="$lists" -DOUTFILE="$setup" \
    "$here/packaging/windows/qen10lic.nsi" >"$out/installer.log" 2>&1 || { cat "$out/installer.log" >&2; exit 1; }
echo "Installer: $setup ($(du -h "$setup" | cut -f1), $((SECONDS - step)) s)"
[ "${1:-}" = "--make" ] && exit 0

. "$here/tools/wine_session.sh"
. "$here/tools/wine_window.sh"
qen_wine_session qen10lic-setup

drive="$WINEPREFIX/drive_c"
installed="$drive/Program Files/QuanLyLicense"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Quản lý license.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\qen10lic'
fail=0
check() { # what, command...
    if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1" >&2; fail=1; fi
}
registry_has_key() { "$wine_dir/wine64" reg query "$key" >/dev/null 2>&1; }
registry_lacks_key() { ! registry_has_key; }

step=$SECONDS
"$wine_dir/wine64" "$setup" /S </dev/null
qen_wine_idle 300 || { echo "Wine still busy 300 s on" >&2; exit 1; }
echo "Silent install: $((SECONDS - step)) s"
check "every file of the folder is installed, unchanged" diff -r -x uninstall.exe "$folder" "$installed"
check "the Start menu holds \"Quản lý license\"" test -f "$shortcut"
check "the uninstaller is registered" registry_has_key

# The installed program, started as the Start menu starts it, shows its window.
step=$SECONDS
(cd "$drive" && exec "$wine_dir/wine64" "C:\\Program Files\\QuanLyLicense\\QuanLyLicense.exe" \
    >"$run/program.log" 2>&1 </dev/null) &
program=$!
find_window || true
check "the installed program's window \"Quản lý license\" is there" test -n "$id"
if [ -n "$id" ]; then
    # Alt+F4, as "5. Thoát" does; Wine closes the focused window (no window manager here).
    xdotool windowfocus "$id" 2>/dev/null || true
    xdotool key alt+F4
    for _ in $(seq 150); do kill -0 "$program" 2>/dev/null || break; sleep 0.2; done
    check "the installed program ends on Alt+F4" bash -c '! kill -0 "$1" 2>/dev/null' _ "$program"
else
    echo "windows on the screen instead: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')" >&2
fi
kill "$program" 2>/dev/null || true
qen_wait_end "$program" 30 || true
echo "The installed program: $((SECONDS - step)) s"

made=$(ls -d "$drive"/users/*/AppData/Local/qen10lic/qen10lic-firebird 2>/dev/null || true)
echo "the program's Firebird lock folder: ${made:-not made}"

step=$SECONDS
"$wine_dir/wine64" "$installed/uninstall.exe" /S </dev/null
qen_wine_idle 300 || { echo "Wine still busy 300 s on" >&2; exit 1; }
# The uninstaller copies itself away and returns at once; its copy goes on.
for _ in $(seq 100); do [ -e "$installed" ] || break; sleep 0.2; done
echo "Silent uninstall: $((SECONDS - step)) s"
check "nothing is left under Program Files" test ! -e "$installed"
check "the Start menu entry is gone" test ! -e "$shortcut"
check "the uninstaller's registry key is gone" registry_lacks_key
check "the user's Firebird folders are gone" bash -c '! ls -d "$1"/users/*/AppData/Local/qen10lic 2>/dev/null' _ "$drive"
exit $fail
