#!/usr/bin/env bash
# One game through a real UCI client: Debian's polyglot adapter drives Korvan
# in UCI mode while this script speaks xboard to polyglot, as a command script
# would. Korvan plays both sides ("go" for each move) at a fast clock that the
# script keeps from the wall time of each reply; polyglot checks every move
# and ends the game on mate, stalemate, repetition or the fifty-move rule.
# Not part of CI (the game takes a minute or so).
#
#   tools/polyglot-game.sh [-k KORVAN] [-t BASE_SECONDS] [-i INC_SECONDS] [-d DIR]
#
# Prints the moves, how the game ended and each side's lowest clock; exit
# status 1 on a loss on time, an illegal move or a hang, 2 on a setup error.
set -u

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
korvan="$script_dir/../build/64/korvan64"
base=10
inc=0.1
dir=""
while [ $# -gt 0 ]; do
    case "$1" in
        -k) korvan=$2; shift 2 ;;
        -t) base=$2; shift 2 ;;
        -i) inc=$2; shift 2 ;;
        -d) dir=$2; shift 2 ;;
        *) echo "usage: $0 [-k KORVAN] [-t BASE_SECONDS] [-i INC_SECONDS] [-d DIR]" >&2; exit 2 ;;
    esac
done
polyglot=$(command -v polyglot || echo /usr/games/polyglot)
[ -x "$polyglot" ] || { echo "polyglot is not installed (apt-get install polyglot)" >&2; exit 2; }
korvan=$(realpath "$korvan") || exit 2
[ -n "$dir" ] || dir=$(mktemp -d /tmp/korvan-polyglot.XXXXXX)
mkdir -p "$dir"

coproc PG { exec "$polyglot" -noini -ec "$korvan" -ed "$dir" -log true -lf "$dir/polyglot.log" 2>&1; }
pg_pid=$PG_PID
to=${PG[1]}
from=${PG[0]}
trap 'kill "$pg_pid" 2>/dev/null' EXIT

expect() {  # expect PREFIX SECONDS
    while IFS= read -r -t "$2" line <&"$from"; do
        [[ $line == "$1"* ]] && return 0
    done
    return 1
}
now_ms() { date +%s%3N; }

printf 'xboard\nprotover 2\n' >&"$to"
expect "feature done=1" 10 || { echo "no handshake from polyglot"; exit 1; }
base_ms=$(awk -v b="$base" 'BEGIN { printf "%d", b * 1000 }')
inc_ms=$(awk -v i="$inc" 'BEGIN { printf "%d", i * 1000 }')
printf 'new\nlevel 0 0:%02d %s\npost\n' "$base" "$inc" >&"$to"

clock=("$base_ms" "$base_ms")
lowest=("$base_ms" "$base_ms")
moves=()
result=""
for ((ply = 0; ply < 400; ply++)); do
    side=$((ply % 2))
    printf 'time %d\notim %d\ngo\n' $((clock[side] / 10)) $((clock[1 - side] / 10)) >&"$to"
    start=$(now_ms)
    got=""
    while IFS= read -r -t 30 line <&"$from"; do
        case "$line" in
            "move "*) got=${line#move }; break ;;
            "1-0"*|"0-1"*|"1/2-1/2"*|"resign"*) result=$line; break ;;
            *Illegal*|*illegal*|*Error*|*error*) result="ERROR: $line"; break ;;
        esac
    done
    elapsed=$(($(now_ms) - start))
    if [ -z "$got" ] && [ -z "$result" ]; then result="HANG: no move within 30 s"; break; fi
    [ -n "$got" ] || break
    moves+=("$got")
    clock[side]=$((clock[side] - elapsed))
    ((clock[side] < lowest[side])) && lowest[side]=${clock[side]}
    if ((clock[side] < 0)); then result="TIME: side $side lost on time at ply $ply"; break; fi
    clock[side]=$((clock[side] + inc_ms))
    # polyglot announces the end of the game right after the move that ends it.
    if IFS= read -r -t 0.2 line <&"$from"; then
        case "$line" in "1-0"*|"0-1"*|"1/2-1/2"*) result=$line; break ;; esac
    fi
done
printf 'quit\n' >&"$to"
echo "moves (${#moves[@]}): ${moves[*]}"
echo "result: ${result:-no result after ${#moves[@]} plies}"
echo "lowest clock: white ${lowest[0]} ms, black ${lowest[1]} ms (base ${base_ms} ms + ${inc_ms} ms)"
echo "polyglot log: $dir/polyglot.log"
case "$result" in TIME*|ERROR*|HANG*) exit 1 ;; esac
exit 0
