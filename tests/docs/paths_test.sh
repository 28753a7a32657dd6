#!/usr/bin/env bash
# Every repository path that the README and the pages of docs/ name exists:
# a path in backticks beginning with a folder or file of the repository's top
# (src/, tools/, README.md, ...), one run as a command (./tools/...), and every
# link or picture, relative to its page. Globs must match something; paths of
# a build (build/...), of a home (~/...) or with a placeholder (<...>) are
# not the repository's.
set -uo pipefail
root=$1
cd "$root" || exit 2
top='(\.ci|bench|cmake|docs|engine|packaging|resources|src|tests|tools)(/[^ ]*)?|CMakeLists\.txt|README\.md'
named=0
missing=0

check() { # page, path
    named=$((named + 1))
    case "$2" in *'<'* | *'>'* | *'{'* | *'$'* | build/* | build-*/*) return ;; esac
    if [ ! -e "$2" ] && ! compgen -G "$2" >/dev/null; then
        echo "$1: $2 does not exist"
        missing=$((missing + 1))
    fi
}

for page in README.md docs/*.md; do
    dir=$(dirname "$page")
    while IFS= read -r path; do
        check "$page" "${path%/}"
    done < <(grep -oE '`[^`]+`' "$page" | tr -d '`' | awk '{print $1}' | grep -xE "$top" | sed -E 's/[.,:;)]+$//')
    while IFS= read -r path; do
        check "$page" "$path"
    done < <(grep -oE '(^|[ (`])\./[A-Za-z0-9_./-]+' "$page" | sed -E 's/^[ (`]//; s|^\./||; s/[.,:;)]+$//')
    while IFS= read -r link; do
        case "$link" in http://* | https://* | mailto:* | '#'*) continue ;; esac
        check "$page" "$dir/${link%%#*}"
    done < <(grep -oE '\]\([^) ]+\)' "$page" | sed -E 's/^\]\(//; s/\)$//')
done
echo "$named paths named, $missing missing"
[ "$missing" -eq 0 ] && [ "$named" -gt 50 ]
