#!/usr/bin/env bash
# The tuner's data made again: self-play games of selfplay_data in several
# processes at once, each pinned to one processor of CPUS and playing its
# own games (seed 1, 2, ...), their quiet positions gathered into OUT.
#
#   tools/selfplay-data.sh SELFPLAY_DATA OUT [GAMES_PER_PROCESS] [NODES] [CPUS] [FIRST_SEED]
#
# SELFPLAY_DATA is the program (build/64/selfplay_data), GAMES_PER_PROCESS
# defaults to 2000, NODES (a move) to 20000, CPUS (a taskset list, one
# process for each processor in it) to 5-8, FIRST_SEED (the first process's
# seed; another run with seeds of its own plays other games) to 1. With
# SELFPLAY_MODERN=1 in the environment the modern search plays (--modern).
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 SELFPLAY_DATA OUT [GAMES_PER_PROCESS] [NODES] [CPUS] [FIRST_SEED]" >&2
    exit 2
fi
program=$1
out=$2
games=${3:-2000}
nodes=${4:-20000}
cpus=${5:-5-8}
first_seed=${6:-1}
extra=()
[ "${SELFPLAY_MODERN:-0}" = 1 ] && extra+=(--modern)

processors=()
IFS=, read -ra parts <<<"$cpus"
for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then
        for ((c = ${part%-*}; c <= ${part#*-}; ++c)); do processors+=("$c"); done
    else
        processors+=("$part")
    fi
done

parts_dir=$(mktemp -d "${out}.parts.XXXXXX")
trap 'rm -rf "$parts_dir"' EXIT
pids=()
for i in "${!processors[@]}"; do
    taskset -c "${processors[$i]}" "$program" --games "$games" --nodes "$nodes" --seed $((first_seed + i)) "${extra[@]}" \
        >"$parts_dir/$i.txt" 2>"$parts_dir/$i.log" &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
tail -n 1 "$parts_dir"/*.log >&2
[ $status -eq 0 ] || { echo "$0: a process failed" >&2; exit 1; }
cat "$parts_dir"/*.txt >"$out"
echo "$0: $(wc -l <"$out") positions in $out" >&2
