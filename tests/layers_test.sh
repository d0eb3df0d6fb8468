#!/bin/bash
# The source tree's floors: a file may include headers of its own folder and
# of the floors below it, never of a floor above or beside it. The tools stand
# beside the front ends and use the floors below them the same way.
# Usage: layers_test.sh SOURCE_DIR
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"
root=${1:-..}

declare -A floor=([board]=0 [eval]=1 [game]=2 [book]=3 [search]=4 [engine]=5 [frontend]=6 [uci]=6)
front_end=6
status=0

check() {  # file, folder, floor of the file
    local file=$1 folder=$2 own=$3 target
    while read -r target; do
        target=${target%%/*}
        if [[ -z ${floor[$target]+set} ]]; then
            echo "$file: includes $target/, a folder with no floor"
            status=1
        elif [[ $target != "$folder" && ${floor[$target]} -ge $own ]]; then
            echo "$file: includes $target/, which is not below $folder"
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$file")
}

found=0
for file in "$root"/src/*/*; do
    folder=$(basename "$(dirname "$file")")
    if [[ -z ${floor[$folder]+set} ]]; then
        echo "$file: src/$folder/ has no floor in $0"
        status=1
        continue
    fi
    if [[ $file == */src/frontend/main.cpp ]]; then
        # The program's entry picks the protocol: it alone sees both front ends.
        check "$file" "$folder" $((front_end + 1))
    else
        check "$file" "$folder" "${floor[$folder]}"
    fi
    found=$((found + 1))
done
for file in "$root"/tools/*.cpp; do
    check "$file" tools "$front_end"
    found=$((found + 1))
done
if ((found == 0)); then
    echo "no sources under $root"
    status=1
fi
exit $status
