#!/usr/bin/env bash
# The Windows installer: build-windows/x64/qen10lic-setup-<version>-x64.exe,
# the target "package" of the preset windows-x64 (CPack's NSIS generator with
# Debian's makensis, packaging/windows), then tested under wine64 on a virtual
# screen in a prefix of this run's own, as an administrator deploys it:
# the program, the worker and the setup carry the program's icon and a
# Vietnamese version; a silent install into a folder of one's choosing with a
# desktop shortcut; the Add/Remove entry complete; the settings file made
# under %ProgramData%; the shortcuts starting the program in its own folder;
# a setup run while the program runs refused, nothing replaced; a second
# install into the remembered folder keeping the edited settings; a silent
# uninstall that leaves nothing of what was installed but the settings, and
# one with /PURGE that removes them too.
#   tools/windows_installer.sh           make and test
#   tools/windows_installer.sh --make    make only
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-windows"
folder="$out/QuanLyLicense"
. "$here/tools/mingw_tools.sh"
build=$(qen_tree x86_64)
version=$(sed -n 's/^project(qen10lic VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
setup="$build/qen10lic-setup-$version-x64.exe"
# What CPack put into the setup, as it installed the folder for it.
staged="$build/_CPack_Packages/win64/NSIS/qen10lic-setup-$version-x64"
"$here/tools/install_deps.sh" --windows

step=$SECONDS
qen_build_tree x86_64 package
echo "Installer: $setup ($(du -h "$setup" | cut -f1), $(stat -c %s "$setup") bytes, $((SECONDS - step)) s)"
[ "${1:-}" = "--make" ] && exit 0
[ -x "$folder/QuanLyLicense.exe" ] || { echo "no $folder/QuanLyLicense.exe: run tools/windows_program.sh --build" >&2; exit 1; }

fail=0
check() { # what, command...
    if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1" >&2; fail=1; fi
}

# A program's resources: its icon group and its version, with the strings of
# the version in UTF-16 as Windows reads them.
resources_hold() { # file, description
    local listing
    listing=$(wrestool -l "$1")
    grep -q -- '--type=14' <<<"$listing" && grep -q -- '--type=16' <<<"$listing" || return 1
    wrestool -x --raw --type=16 "$1" | python3 -c '
import sys
data = sys.stdin.buffer.read()
for text in ["ProductName", "Quản lý license", "FileVersion", sys.argv[1], sys.argv[2]]:
    if text.encode("utf-16-le") not in data:
        sys.exit("the version lacks " + repr(text))
' "$2" "$version"
}
check "QuanLyLicense.exe carries the icon and its version" resources_hold "$folder/QuanLyLicense.exe" "Quản lý license"
check "qen10lic-unit-worker.exe carries the icon and its version" \
    resources_hold "$folder/qen10lic-unit-worker.exe" "tiến trình làm gói"
check "the setup carries the icon and its version" resources_hold "$setup" "Cài đặt Quản lý license"

. "$here/tools/wine_session.sh"
. "$here/tools/wine_window.sh"
qen_wine_session qen10lic-setup
shots="$out/screenshots-setup"

drive="$WINEPREFIX/drive_c"
# NSIS takes /D= unquoted, so no blank in it (Program Files, the default, has one).
chosen='C:\UngDung\QuanLyLicense'
installed="$drive/UngDung/QuanLyLicense"
start_menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Quản lý license.lnk"
desktop="$drive/users/Public/Desktop/Quản lý license.lnk"
settings="$drive/ProgramData/qen10lic/qen10lic.ini"

# A value of the Add/Remove entry, as Windows' reg.exe exports it (64-bit view).
registry() { # value name: prints the value, fails when the key or value is missing
    rm -f "$run/entry.reg"
    "$wine_dir/wine64" reg export 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\qen10lic' \
        'Z:'"${run//\//\\}"'\entry.reg' /y >/dev/null 2>&1 </dev/null || return 1
    python3 - "$run/entry.reg" "$1" <<'PY'
import re, sys
path, name = sys.argv[1:]
raw = open(path, "rb").read()
text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8", "replace")
for line in text.splitlines():
    m = re.match(r'"((?:[^"\\]|\\.)*)"=(.*)', line)
    if not m or m.group(1) != name:
        continue
    value = m.group(2)
    if value.startswith("dword:"):
        print(int(value[6:], 16))
    else:
        print(value[1:-1].replace('\\"', '"').replace("\\\\", "\\"))
    sys.exit(0)
sys.exit(1)
PY
}
registry_lacks_key() { ! registry DisplayName >/dev/null; }
equals() { [ "$1" = "$2" ] || { echo "  got '$1', expected '$2'" >&2; return 1; }; }
# The working folder a shortcut starts its program in (the .lnk's WORKING_DIR string).
shortcut_folder() { # .lnk
    python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", d, 20)[0]
pos = 76
if flags & 0x1:  # a target ID list
    pos += 2 + struct.unpack_from("<H", d, pos)[0]
if flags & 0x2:  # link info
    pos += struct.unpack_from("<I", d, pos)[0]
unicode = flags & 0x80
for bit in (0x4, 0x8, 0x10):  # name, relative path, working folder
    if flags & bit:
        n = struct.unpack_from("<H", d, pos)[0]
        size = n * 2 if unicode else n
        text = d[pos + 2:pos + 2 + size].decode("utf-16-le" if unicode else "latin-1")
        pos += 2 + size
        if bit == 0x10:
            print(text)
            sys.exit(0)
sys.exit(1)
PY
}
run_setup() { # arguments...: the setup's exit code in $rc
    set +e
    "$wine_dir/wine64" "$setup" "$@" </dev/null >>"$run/setup.log" 2>&1
    rc=$?
    set -e
}
# Every Wine process of this run's prefix ended (a bounded wait).
idle() { qen_wine_idle 300 || { echo "Wine still busy 300 s on" >&2; exit 1; }; }

step=$SECONDS
run_setup /S /DESKTOP "/D=$chosen"
echo "Silent install: $((SECONDS - step)) s"
check "the setup ends with 0" equals "$rc" 0
# strip stamps each file with its time: the gathered folder and the setup's
# copy hold the same files, the setup's copy the same bytes.
names() { (cd "$1" && find . -type f ! -name uninstall.exe | sort); }
check "the setup carries every file of the gathered folder" diff <(names "$folder") <(names "$staged")
check "every file of the setup is installed, unchanged" diff -r -x uninstall.exe "$staged" "$installed"
check "the uninstaller is there" test -f "$installed/uninstall.exe"
check "DisplayName" equals "$(registry DisplayName)" "Quản lý license"
check "DisplayVersion" equals "$(registry DisplayVersion)" "$version"
check "Publisher" equals "$(registry Publisher)" "qen10lic maintainers"
check "DisplayIcon" equals "$(registry DisplayIcon)" "$chosen\\QuanLyLicense.exe,0"
check "InstallLocation" equals "$(registry InstallLocation)" "$chosen"
check "URLInfoAbout" equals "$(registry URLInfoAbout)" "https://qen10lic.example"
check "UninstallString" equals "$(registry UninstallString)" "\"$chosen\\uninstall.exe\""
size_kib=$(du -sk --apparent-size "$installed" | cut -f1)
estimated=$(registry EstimatedSize)
check "EstimatedSize ($estimated KiB) is the folder's ($size_kib KiB)" \
    test "$estimated" -ge $((size_kib * 9 / 10)) -a "$estimated" -le $((size_kib * 11 / 10))
check "the settings file is made under ProgramData from the shipped one" cmp "$settings" "$staged/qen10lic.ini"
check "the Start menu holds \"Quản lý license\"" test -f "$start_menu"
check "the Start menu's shortcut starts the program in its folder" \
    equals "$(shortcut_folder "$start_menu" | tr -d '\0')" "$chosen"
check "the desktop shortcut asked for is there, in the program's folder" \
    equals "$(shortcut_folder "$desktop" 2>/dev/null | tr -d '\0')" "$chosen"

# The operator's settings, edited.
printf '; the office server\r\n[Database]\r\nConnectionPassword=office-one\r\nScriptPassword=office-two\r\n' >"$settings"
cp "$settings" "$run/edited.ini"

# The installed program running: the setup refuses, replaces nothing.
(cd "$installed" && exec "$wine_dir/wine64" "$chosen\\QuanLyLicense.exe" >"$run/program.log" 2>&1 </dev/null) &
program=$!
find_window || true
check "the installed program's window \"Quản lý license\" is there (settings under ProgramData)" test -n "$id"
sha256sum "$installed/QuanLyLicense.exe" "$installed/Qt6Core.dll" >"$run/installed.sum"
touch -d '2001-01-01' "$installed/qen10lic.ini"
run_setup /S
check "a setup while the program runs ends with 3" equals "$rc" 3
check "nothing was replaced meanwhile" bash -c 'sha256sum -c --quiet "$1" && [ "$(stat -c %Y "$2")" = "$(date -d 2001-01-01 +%s)" ]' \
    _ "$run/installed.sum" "$installed/qen10lic.ini"
check "the program still runs" kill -0 "$program"
if [ -n "$id" ]; then
    xdotool windowfocus "$id" 2>/dev/null || true
    xdotool key alt+F4
fi
waitFor 30 bash -c '! kill -0 "$1" 2>/dev/null' _ "$program" || kill "$program" 2>/dev/null || true
qen_wait_end "$program" 30 || true

# Once it has ended: the second install goes where the first went, keeping the settings.
step=$SECONDS
run_setup /S
echo "Silent install over the first: $((SECONDS - step)) s"
check "the second setup ends with 0" equals "$rc" 0
check "the second install is in the remembered folder" diff -r -x uninstall.exe "$staged" "$installed"
check "no second copy under Program Files" test ! -e "$drive/Program Files/QuanLyLicense"
check "the edited settings file is kept" cmp "$settings" "$run/edited.ini"
check "the Add/Remove entry names the same folder" equals "$(registry InstallLocation)" "$chosen"

step=$SECONDS
"$wine_dir/wine64" "$installed/uninstall.exe" /S </dev/null
qen_wine_idle 300 || { echo "Wine still busy 300 s on" >&2; exit 1; }
# The uninstaller copies itself away and returns at once; its copy goes on.
for _ in $(seq 100); do [ -e "$installed" ] || break; sleep 0.2; done
echo "Silent uninstall: $((SECONDS - step)) s"
check "nothing is left of the installed folder" test ! -e "$installed"
check "the Start menu entry is gone" test ! -e "$start_menu"
check "the desktop shortcut is gone" test ! -e "$desktop"
check "the Add/Remove entry is gone" registry_lacks_key
check "the settings file stays, as edited" cmp "$settings" "$run/edited.ini"
check "the user's Firebird folders are gone" bash -c '! ls -d "$1"/users/*/AppData/Local/qen10lic 2>/dev/null' _ "$drive"

# Installed again through its pages, as an operator clicks through them: the
# default folder now; the finish page starts the program and, as it offers
# ticked, makes the desktop shortcut. Then removed with its settings.
step=$SECONDS
"$wine_dir/wine64" "$setup" </dev/null >>"$run/setup.log" 2>&1 &
setup_pid=$!
composed() { python3 -c 'import sys, unicodedata; print(unicodedata.normalize("NFC", sys.stdin.read().strip()))'; }
page() { # caption: the setup's window with it, in $id
    # NSIS's Vietnamese texts come with their marks apart ("Ca\u0300i"): compared composed.
    local w
    id=
    for _ in $(seq 300); do
        for w in $(xdotool search --onlyvisible --name 'license' 2>/dev/null); do
            [ "$(xdotool getwindowname "$w" 2>/dev/null | composed)" = "$(composed <<<"$1")" ] && { id=$w; return 0; }
        done
        sleep 0.2
    done
    return 1
}
press() { # key, on the setup's window
    xdotool windowfocus "$id" 2>/dev/null || true
    xdotool key "$1"
}
check "the setup's window is \"Cài đặt Quản lý license\"" page "Cài đặt Quản lý license"
shot setup-welcome
press Return # the welcome page's "Tiếp tục"
sleep 1
shot setup-folder
press Return # the folder page's "Cài đặt"
waitFor 120 test -f "$drive/Program Files/QuanLyLicense/uninstall.exe" || true
sleep 2
shot setup-finish
press Return # "Hoàn thành", "Chạy Quản lý license" and the desktop shortcut ticked
waitFor 30 bash -c '! kill -0 "$1" 2>/dev/null' _ "$setup_pid" || kill "$setup_pid" 2>/dev/null || true
qen_wait_end "$setup_pid" 10 || true
echo "Install through the pages: $((SECONDS - step)) s"
check "it went into Program Files by default" test -x "$drive/Program Files/QuanLyLicense/QuanLyLicense.exe"
check "it keeps the settings still" cmp "$settings" "$run/edited.ini"
check "the finish page made the desktop shortcut" test -f "$desktop"
find_window || true
check "the finish page started the program" test -n "$id"
if [ -n "$id" ]; then
    xdotool windowfocus "$id" 2>/dev/null || true
    xdotool key alt+F4
fi
# The program's own process: started by the setup, not by this script.
for _ in $(seq 150); do
    [ -z "$(xdotool search --onlyvisible --name '^Quản lý license$' 2>/dev/null)" ] && break
    sleep 0.2
done
qen_wine_idle 60 || true
"$wine_dir/wine64" "$drive/Program Files/QuanLyLicense/uninstall.exe" /S /PURGE </dev/null
idle
for _ in $(seq 100); do [ -e "$drive/Program Files/QuanLyLicense" ] || break; sleep 0.2; done
check "uninstall /PURGE leaves nothing under Program Files" test ! -e "$drive/Program Files/QuanLyLicense"
check "uninstall /PURGE removes the settings and their folder" test ! -e "$drive/ProgramData/qen10lic"
[ "$fail" = 0 ] || cat "$run/setup.log" >&2
exit $fail
