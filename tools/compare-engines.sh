#!/usr/bin/env bash
# Times two engine builds on the same fixed xboard workload of middlegame and
# endgame searches (tools/search-workload.txt: setboard, sd, go), alternating
# between them so that both see the same machine load, and prints the median
# of the per-round speed ratios. Both must print the same moves, scores and
# node counts (the time column aside): a faster build searches the same tree.
#
#   compare-engines.sh OLD NEW [RUNS] [CPU]
#
# RUNS defaults to 5. With CPU given, both runs are pinned to that processor.
# The figures are processor seconds of each whole run.
set -u
if [ $# -lt 2 ] || [ $# -gt 4 ]; then
    echo "usage: $0 OLD NEW [RUNS] [CPU]" >&2
    exit 2
fi
old=$(realpath "$1") || exit 2
new=$(realpath "$2") || exit 2
runs=${3:-5}
workload=$(realpath "$(dirname "$0")/search-workload.txt") || exit 2
pin=()
[ $# -eq 4 ] && pin=(taskset -c "$4")

tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2  # an empty directory: no book.bin

# Runs one engine on the workload; prints the processor time it used (user
# and system, in seconds: on a busy machine far steadier than the wall clock)
# and keeps its output with the time column and the banner's width masked.
run() {
    local TIMEFORMAT='%3U %3S'
    { time "${pin[@]}" "$1" <"$workload" >"$2.raw"; } 2>"$2.time" || { echo "$1 failed" >&2; exit 1; }
    sed -E -e 's/^([0-9]+ -?[0-9]+ )[0-9]+ /\1T /' -e 's/\((32|64)-bit\)/(NN-bit)/' "$2.raw" >"$2"
    awk '{printf "%.3f", $1 + $2}' "$2.time"
}

ratios=()
for ((r = 1; r <= runs; ++r)); do
    a=$(run "$old" old.out) || exit 1
    b=$(run "$new" new.out) || exit 1
    cmp -s old.out new.out || { echo "the two builds print different searches:"; diff old.out new.out | head; exit 1; }
    ratio=$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", a / b}')
    echo "run $r  old $a s  new $b s  ratio $ratio"
    ratios+=("$ratio")
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
echo "median speed ratio new/old $median"
