#!/usr/bin/env bash
# The home check itself, on a home made here: a run that writes into a
# watched folder, leaves a stray file at the top or removes one fails, with
# the path named; one that leaves it alone, or writes only where it is told
# to look away, passes.
set -uo pipefail
check=$1
# The home made here is the one looked at, with no setting of the caller's.
unset XDG_CACHE_HOME QEN_HOME_CHECK_SKIP
work=$(mktemp -d "${TMPDIR:-/tmp}/home-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

run_case() { # name, expected exit status (0 or 1), expected path in the output, change...
    local name=$1 want=$2 path=$3
    shift 3
    export HOME="$work/$name/home"
    mkdir -p "$HOME/.config/QtProject" "$HOME/.cache/qen10lic/qt" "$HOME/.local/share" "$HOME/Tài liệu"
    echo a >"$HOME/.config/QtProject/cũ.conf"
    bash "$check" before "$work/$name/test-home" "$HOME/dự án" || { echo "FAIL $name: before"; failures=$((failures + 1)); return; }
    (cd "$HOME" && eval "$*")
    local out status
    out=$(bash "$check" after "$work/$name/test-home" "$HOME/dự án" 2>&1)
    status=$?
    if [ "$status" -ne "$want" ] || { [ -n "$path" ] && ! grep -qF -- "$path" <<<"$out"; }; then
        echo "FAIL $name: exit $status (want $want), output: $out"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

run_case untouched 0 "" true
run_case recent_places 1 ".config/QtProject.conf" 'echo x > .config/QtProject.conf'
run_case wine_menus 1 ".local/share/applications" 'mkdir -p .local/share/applications/wine'
run_case changed_file 1 ".config/QtProject/cũ.conf" 'sleep 0.01; echo bb > ".config/QtProject/cũ.conf"'
run_case stray_at_top 1 "top grid.png" 'touch grid.png'
run_case removed 1 ".config/QtProject/cũ.conf" 'rm ".config/QtProject/cũ.conf"'
run_case default_source_folder 1 "QEN10/ZAVEZO10.E" 'mkdir -p QEN10 && touch QEN10/ZAVEZO10.E'
run_case build_caches_left_out 0 "" 'touch .cache/qen10lic/qt/built'
run_case project_tree_left_out 0 "" 'mkdir -p "dự án" && touch "dự án/x"'
run_case documents_not_read 0 "" 'touch "Tài liệu/thư.txt"'
QEN_HOME_CHECK_SKIP=".cache/khác:.config/khác" run_case skipped_on_request 0 "" 'mkdir -p .cache/khác && touch .cache/khác/x'
# The test's home laid out afresh, with a private runtime folder.
HOME="$work/layout" bash "$check" before "$work/layout/test-home" && touch "$work/layout/test-home/home/old" &&
    HOME="$work/layout" bash "$check" before "$work/layout/test-home"
if [ -e "$work/layout/test-home/home/old" ] || [ "$(stat -c %a "$work/layout/test-home/runtime")" != 700 ]; then
    echo "FAIL layout"; failures=$((failures + 1))
else
    echo "ok   layout"
fi
echo "$((12 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
