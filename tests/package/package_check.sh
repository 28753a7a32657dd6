#!/usr/bin/env bash
# Checks of the Debian package, none of which installs anything:
#   package_check.sh STEP WORK_DIR BUILD_DIR DRIVER_LIBRARY CPACK
# "build" makes the .deb with CPack into WORK_DIR and unpacks it there
# (WORK_DIR/root); the other steps read that result.
set -euo pipefail
step=$1 work=$2 build=$3 driver=$4 cpack=$5
root=$work/root
id=vn.qen10.qen10lic

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the unpacked program with the window driver; its lines in $out, its code in $code.
run_program() {
  local program_root=$1 source=$2 result=$3
  code=0
  out=$(cd "$work" && env QT_QPA_PLATFORM=offscreen LD_PRELOAD="$driver" \
        QEN_DRIVER_SOURCE="$source" QEN_DRIVER_RESULT="$result" \
        timeout 120 "$program_root/usr/bin/qen10lic" </dev/null 2>"$work/stderr") || code=$?
  printf '%s\n' "$out"
}

case $step in
build)
  rm -rf "$work" && mkdir -p "$work"
  "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack"; }
  version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
  deb=$work/cpack/qen10lic_${version}_amd64.deb
  [ -f "$deb" ] || fail "no $deb; made: $(ls "$work/cpack")"
  ln -s "$deb" "$work/package.deb"
  dpkg-deb -x "$deb" "$root"
  dpkg-deb -e "$deb" "$work/control"
  ;;

control)
  deb=$work/package.deb
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  # Loaded by name at run time, so only named by hand; the Qt libraries come from the linked ones.
  for p in libfbclient2 firebird3.0-server-core libqt6widgets6 libqt6gui6 libqt6core6 zlib1g libminizip1; do
    n=$(tr ',' '\n' <<<"$depends" | grep -Ec "^ *$p( |$)" || true)
    [ "$n" = 1 ] || fail "Depends names $p $n times"
  done
  grep -qx /etc/qen10lic/qen10lic.ini "$work/control/conffiles" || fail "the settings file is not a conffile"
  [ "$(stat -c %a "$root/etc/qen10lic/qen10lic.ini")" = 644 ] || fail "the settings file is not readable by its users"
  for f in usr/bin/qen10lic usr/bin/qen10lic-make-sample-db usr/lib/qen10lic/qen10lic-unit-worker \
           usr/share/applications/$id.desktop \
           usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/scalable/apps/$id.svg \
           usr/share/doc/qen10lic/copyright usr/share/doc/qen10lic/changelog.gz; do
    [ -e "$root/$f" ] || fail "missing /$f"
  done
  # The batch's worker runs from the package: given no job, it says so in its own form.
  code=0
  reply=$("$root/usr/lib/qen10lic/qen10lic-unit-worker" </dev/null 2>/dev/null) || code=$?
  [ "$code" = 2 ] || fail "the worker without a job ended with $code"
  [ "$(head -n 1 <<<"$reply")" = "qen10lic-unit-worker 1" ] || fail "the worker's answer: $reply"
  # The engine library travels inside the program, never beside it.
  [ -z "$(find "$root" -iname '*IBEScript*')" ] || fail "the engine library is a file of the package"
  ;;

lintian)
  # Offline, on the one .deb; an error or a warning fails the run, and so does
  # any hardening tag, though lintian files those as information only.
  # Its scratch files (databases of the ELF files it read) in a folder of
  # ours: it leaves some behind in TMPDIR.
  code=0
  rm -rf "$work/lintian-tmp" && mkdir -p "$work/lintian-tmp"
  out=$(TMPDIR="$work/lintian-tmp" lintian --no-cfg --fail-on error,warning -I --pedantic "$work/package.deb" 2>&1) ||
    code=$?
  rm -rf "$work/lintian-tmp"
  printf '%s\n' "$out"
  [ "$code" = 0 ] || fail "lintian exit code $code"
  ! grep -E '^[EWIP]: [^ ]+: hardening-' <<<"$out" || fail "binaries without the distribution's hardening"
  ;;

desktop)
  desktop-file-validate "$root/usr/share/applications/$id.desktop"
  grep -qx 'Name=Quản lý license' "$root/usr/share/applications/$id.desktop" || fail "Name"
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root/usr/share/applications/$id.desktop")
  [ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not a program of the package"
  icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/$id.desktop")
  [ -n "$(find "$root/usr/share/icons/hicolor" -name "$icon.*")" ] || fail "no icon $icon"
  ;;

metainfo)
  appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml"
  # The tree as a software centre reads it: the metainfo with the desktop entry it launches.
  appstreamcli validate-tree --no-net --pedantic "$root"
  ;;

run)
  # A sample made by the package's own generator, opened and packed through the real window.
  rm -rf "$work/run" && mkdir -p "$work/run/QEN10"
  "$root/usr/bin/qen10lic-make-sample-db" --out "$work/run/QEN10/ZAVEZO10.E" --units 7
  run_program "$root" "$work/run/QEN10" "$work/run/kết quả"
  [ "$code" = 0 ] || { cat "$work/stderr"; fail "exit code $code"; }
  expected="DESKTOP|$id
WINDOW|Quản lý license
UNITS|7
LOG|Đã thực hiện xong!"
  [ "$out" = "$expected" ] || fail "expected:
$expected"
  unzip -tq "$work/run/kết quả/QEN10LIC.ZIP"
  [ ! -e "$root/usr/bin/qen10lic.ini" ] || fail "a settings file beside the installed program"
  ;;

refused)
  # The unpacked program reads the settings of its own root; a bad one stops it before the window.
  rm -rf "$work/bad-root" && cp -a "$root" "$work/bad-root"
  ini=$work/bad-root/etc/qen10lic/qen10lic.ini
  printf '[Database]\nConnectionPassword=x\n' >"$ini"
  run_program "$work/bad-root" /nonexistent /nonexistent
  [ "$code" = 1 ] || fail "exit code $code"
  [ "$out" = "BOX|qen10lic|File cài đặt $ini thiếu mục Database/ScriptPassword." ] || fail "box"
  if [ "$(id -u)" != 0 ]; then # root reads any file
    chmod 000 "$ini"
    run_program "$work/bad-root" /nonexistent /nonexistent
    [ "$code" = 1 ] || fail "exit code $code"
    [ "$out" = "BOX|qen10lic|Không có quyền đọc file cài đặt $ini." ] || fail "box"
  fi
  rm -f "$ini"
  run_program "$work/bad-root" /nonexistent /nonexistent
  [ "$code" = 1 ] || fail "exit code $code"
  [ "$out" = "BOX|qen10lic|Không tìm thấy file cài đặt $ini." ] || fail "box"
  ;;

*) fail "unknown step $step" ;;
esac
