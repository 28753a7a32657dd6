#!/usr/bin/env bash
# Around every ctest run (CTestCustom.cmake of the build): the tests' own home
# laid out afresh, and the user's home left as it was.
#   home_check.sh before TEST_HOME [SKIP...]  lays out TEST_HOME, lists $HOME
#   home_check.sh after TEST_HOME [SKIP...]   lists $HOME again; any difference
#                                             fails, each path named
# Listed: the names at the top of $HOME, and everything below the folders
# that programs write into (configuration, caches, data and state, Wine's
# prefix, the fonts' cache) and below the program's default source folder
# QEN10. Left out: the project's Windows build caches
# (${XDG_CACHE_HOME:-~/.cache}/qen10lic, made on purpose by tools/windows_*.sh,
# outside the tests), the SKIP paths (the source and build trees, when they
# lie there), and QEN_HOME_CHECK_SKIP's (colon-separated), for a machine
# where other programs write into the home meanwhile.
set -euo pipefail
mode=$1
test_home=$2
shift 2
list_file="$test_home.home-listing"

skip=("${XDG_CACHE_HOME:-$HOME/.cache}/qen10lic" "$@")
IFS=: read -r -a extra <<<"${QEN_HOME_CHECK_SKIP:-}"
for p in "${extra[@]}"; do
    [ -n "$p" ] && skip+=("$HOME/${p#"$HOME/"}")
done

listing() {
    local prune=()
    for p in "${skip[@]}"; do
        prune+=(-path "${p%/}" -prune -o)
    done
    # The top: names only (a program's stray file or folder shows).
    find "$HOME" -mindepth 1 -maxdepth 1 "${prune[@]}" -printf 'top %P %y\n' 2>/dev/null || true
    # Below: each entry, and each file's size and time; a folder's own time
    # changes with what comes and goes in it, which its entries show.
    for d in .config .cache .local .wine .fontconfig .pki QEN10; do
        [ -e "$HOME/$d" ] || continue
        find "$HOME/$d" -xdev "${prune[@]}" \( -type d -printf '%P\td\n' -o -printf '%P\t%y\t%s\t%T@\n' \) \
            2>/dev/null | sed "s|^|$d/|" || true
    done
}

case "$mode" in
before)
    rm -rf "$test_home"
    mkdir -p "$test_home/home/.config" "$test_home/home/.cache" "$test_home/home/.local/share" \
        "$test_home/home/.local/state" "$test_home/runtime"
    chmod 700 "$test_home/runtime"
    listing | LC_ALL=C sort >"$list_file"
    ;;
after)
    [ -f "$list_file" ] || { echo "home_check.sh: no listing from before the run ($list_file)" >&2; exit 1; }
    if ! changes=$(diff <(cat "$list_file") <(listing | LC_ALL=C sort)); then
        echo "The tests changed the home folder $HOME (< before, > after):" >&2
        grep '^[<>]' <<<"$changes" | cut -f1,2 | head -40 >&2
        echo "(A test writes there, or another program did meanwhile: QEN_HOME_CHECK_SKIP=path:path leaves paths out.)" >&2
        exit 1
    fi
    ;;
*)
    echo "usage: home_check.sh before|after TEST_HOME [SKIP...]" >&2
    exit 2
    ;;
esac
