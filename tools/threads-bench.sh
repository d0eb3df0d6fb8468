#!/usr/bin/env bash
# Time to depth and speed of the bench's fixed searches at several thread
# counts: each count's bench run RUNS times (default 5), and the median time,
# nodes and nodes per second printed beside the one-thread figures.
#
#   tools/threads-bench.sh BENCH "CPUS" [RUNS] [THREADS...]
#
# With DEEPER=K in the environment each search goes K plies deeper than the
# bench's own depths (bench --deeper K): longer searches, where the helpers
# have more time to pay for themselves.
# BENCH is a bench program (build/64/bench), CPUS a taskset list that holds
# at least as many processors as the largest count ("10-14"), THREADS the
# counts (default 1 2 4 8). A benchmark tool: it prints figures, no verdict.
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 BENCH CPUS [RUNS] [THREADS...]" >&2
    exit 2
fi
bench=$1
cpus=$2
runs=${3:-5}
shift $(($# < 3 ? $# : 3))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 2 4 8)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%7s %10s %12s %12s %10s %10s\n' threads time_s nodes nodes/s ttd_speedup nps_ratio
base_time=""
base_nps=""
for t in "${counts[@]}"; do
    times=() nodes=() speeds=()
    for ((r = 0; r < runs; ++r)); do
        out=$(taskset -c "$cpus" "$bench" --threads "$t" --deeper "${DEEPER:-0}") || { echo "bench failed at $t threads" >&2; exit 1; }
        times+=("$(awk '/^time / { print $2 }' <<<"$out")")
        nodes+=("$(awk '/^total nodes / { print $3 }' <<<"$out")")
        speeds+=("$(awk '/^nodes\/s / { print $2 }' <<<"$out")")
    done
    time=$(printf '%s\n' "${times[@]}" | median)
    node=$(printf '%s\n' "${nodes[@]}" | median)
    nps=$(printf '%s\n' "${speeds[@]}" | median)
    [ -n "$base_time" ] || { base_time=$time; base_nps=$nps; }
    printf '%7s %10.3f %12.0f %12.0f %10.2f %10.2f\n' "$t" "$time" "$node" "$nps" \
        "$(awk -v a="$base_time" -v b="$time" 'BEGIN { print a / b }')" \
        "$(awk -v a="$base_nps" -v b="$nps" 'BEGIN { print b / a }')"
done
