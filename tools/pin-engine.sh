#!/usr/bin/env bash
# Starts an engine on a processor of its own. It takes the first processor of
# LIST that no other engine started with the same LOCKDIR holds, and holds it
# (a lock on LOCKDIR/cpuN, left open in the engine) for as long as the engine
# runs. tools/sprt.sh starts every engine through it, so that each engine of
# a match has one processor (fastchess's own -use-affinity puts both engines
# of a game on one).
#
#   pin-engine.sh LIST LOCKDIR ENGINE [ARGS...]
#
# LIST is like 4-9 or 4,6,8-11. With every processor taken, it waits up to
# ten seconds for one to come free (an engine restarted after a crash), then
# fails.
set -u
if [ $# -lt 3 ]; then
    echo "usage: $0 LIST LOCKDIR ENGINE [ARGS...]" >&2
    exit 2
fi
list=$1 lockdir=$2
shift 2

# Prints the processors of a list like 4,6,8-11, one a line.
expand() {
    local part
    for part in ${1//,/ }; do
        if [[ $part =~ ^([0-9]+)-([0-9]+)$ ]]; then
            seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
        elif [[ $part =~ ^[0-9]+$ ]]; then
            echo "$part"
        else
            echo "pin-engine.sh: bad processor list '$1'" >&2
            return 1
        fi
    done
}

cpus=$(expand "$list") || exit 2
mkdir -p "$lockdir" || exit 1
for ((try = 0; try < 100; ++try)); do
    for cpu in $cpus; do
        exec {lock}>"$lockdir/cpu$cpu" || exit 1
        if flock -n "$lock"; then
            exec taskset -c "$cpu" "$@"
        fi
        exec {lock}>&-
    done
    sleep 0.1
done
echo "pin-engine.sh: no free processor in $list" >&2
exit 1
