#!/usr/bin/env bash
# Plays one engine against each of several peers, a fixed number of games
# each, through tools/sprt.sh --games (one log row a peer).
#
#   gauntlet.sh --engine CMD [--name N] [--option NAME=VALUE]... --games N
#               [any other sprt.sh option] PEER...
#
# A PEER is one of the engines Debian packages (apt-get install stockfish
# glaurung toga2 gnuchess phalanx): stockfish (full strength), sfELO
# (Stockfish with UCI_LimitStrength and that UCI_Elo, 1350 to 2850, such as
# sf1800), glaurung, toga2, gnuchess (GNU Chess in its UCI mode) or phalanx.
# Each gets what sprt.sh gives every engine: one thread, no pondering, no
# book, the same Hash. Phalanx speaks only xboard, so its matches need
# cutechess-cli on the PATH; it is started without book and learning.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() {
    echo "usage: $0 --engine CMD [--name N] [--option NAME=VALUE]... --games N [sprt.sh options] PEER..." >&2
    exit 2
}

# Prints the Hash of the run (sprt.sh's --hash, default 16 MB) in kilobytes.
hash_kb() {
    local i
    for ((i = 0; i < ${#forward[@]}; i += 2)); do
        [ "${forward[i]}" = --hash ] && { echo $((forward[i + 1] * 1024)); return; }
    done
    echo 16384
}

# Prints the path of a packaged engine (Debian puts them in /usr/games).
find_engine() {
    command -v "$1" 2>/dev/null || { [ -x "/usr/games/$1" ] && echo "/usr/games/$1"; } ||
        { echo "gauntlet.sh: no $1 (apt-get install $1)" >&2; return 1; }
}

engine='' name='' options=() games='' forward=() peers=()
while [ $# -gt 0 ]; do
    case $1 in
    --engine | --name | --option | --games | --*) [ $# -ge 2 ] || usage ;;
    esac
    case $1 in
    --engine) engine=$2 ;;
    --name) name=$2 ;;
    --option) options+=(--option1 "$2") ;;
    --games) games=$2 ;;
    --*) forward+=("$1" "$2") ;;
    *) peers+=("$1"); shift; continue ;;
    esac
    shift 2
done
[ -n "$engine" ] && [ -n "$games" ] && [ ${#peers[@]} -gt 0 ] || usage
[ -n "$name" ] || name=$(basename "${engine%% *}")

status=0
for peer in "${peers[@]}"; do
    peer_options=()
    case $peer in
    stockfish | glaurung | toga2) cmd=$(find_engine "$peer") || exit 1 ;;
    gnuchess) cmd="$(find_engine gnuchess) --uci" || exit 1 ;;
    sf[0-9]*)
        cmd=$(find_engine stockfish) || exit 1
        peer_options=(--option2 UCI_LimitStrength=true --option2 "UCI_Elo=${peer#sf}")
        ;;
    phalanx)
        cmd=$(find_engine phalanx) || exit 1
        peer_options=(--proto2 xboard)
        cmd+=" -b- -l- -p- -t$(hash_kb)"
        ;;
    *)
        echo "gauntlet.sh: unknown peer '$peer'" >&2
        usage
        ;;
    esac
    "$here/sprt.sh" --engine1 "$engine" --name1 "$name" "${options[@]}" \
        --engine2 "$cmd" --name2 "$peer" "${peer_options[@]}" \
        --games "$games" "${forward[@]}" || status=1
done
exit $status
