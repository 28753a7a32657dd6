#!/usr/bin/env bash
# What the README and the pages of docs/ quote for a user to type or to look
# for is what the code knows: every option in backticks (`--name`) is spelled
# somewhere in the programs and scripts, and every client library a page puts
# after `clientlib=` is one the program loads (src/common/embedded_engine.h).
set -uo pipefail
root=$1
cd "$root" || exit 2
code=(src engine bench tools tests packaging cmake .ci CMakeLists.txt)
pages=(README.md docs/*.md)
wrong=0

while IFS= read -r option; do
    if ! grep -rqE -- "(^|[^A-Za-z0-9_-])${option}([^A-Za-z0-9_-]|\$)" "${code[@]}"; then
        echo "$option: no program or script knows this option"
        wrong=$((wrong + 1))
    fi
done < <(grep -ohE '`[^`]+`' "${pages[@]}" | grep -oE -- '(^|[ `])--[a-z][a-z0-9-]*' | sed 's/^[ `]//' | sort -u)

loaded=$(grep -oE 'QStringLiteral\("[^"]+"\)' src/common/embedded_engine.h | sed -E 's/.*\("//; s/"\)//')
while IFS= read -r name; do
    if ! grep -qxF -- "$name" <<<"$loaded"; then
        echo "clientlib=$name: the program loads $(echo $loaded | sed 's/ / or /'), not this"
        wrong=$((wrong + 1))
    fi
done < <(grep -ohE 'clientlib=[A-Za-z0-9_.]+' "${pages[@]}" | sed 's/^clientlib=//' | sort -u)

[ "$wrong" -eq 0 ]
