#!/bin/bash
# The source tree's floors: a file may include headers of its own folder and
# of the floors below it, never of a floor above or beside it. The three
# faces (xboard/, player/, uci/) stand beside each other on the top floor,
# above the CECP pieces the two xboard faces share (cecp/), which UCI does not
# use; main/ stands above them all and picks the face. The tools stand beside
# cecp/ and use the floors below it the same way.
# Usage: layers_test.sh SOURCE_DIR
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"
root=${1:-..}

declare -A floor=([board]=0 [eval]=1 [game]=2 [book]=3 [search]=4 [engine]=5 [cecp]=6
                  [xboard]=7 [player]=7 [uci]=7 [main]=8)
# Folders that a folder never includes, though they are below it.
declare -A apart=([uci]=cecp)
tools_floor=6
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
        elif [[ ${apart[$folder]-} == "$target" ]]; then
            echo "$file: includes $target/, which $folder/ keeps apart from"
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
    check "$file" "$folder" "${floor[$folder]}"
    found=$((found + 1))
done
for file in "$root"/tools/*.cpp; do
    check "$file" tools "$tools_floor"
    found=$((found + 1))
done
if ((found == 0)); then
    echo "no sources under $root"
    status=1
fi
exit $status
