#!/usr/bin/env bash
# The player mode sees the repetitions the default mode sees: for every game
# below both modes get the same commands (received moves, the engine's own
# moves and replies, takebacks), and each search must report the same score
# and node count at every depth and play the same move. A game far longer
# than the key history searches in the player mode as the default mode
# searches a game of the same last FIXED_ROOT_PLY (128) positions, the only
# ones the player mode keeps.
#
#   player_history_test.sh ENGINE
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"

expect_arguments 1 1 ENGINE "$@"
absolute_path engine "$1"
enter_scratch

# depth | setup: "new" or a FEN for setboard | what follows "force": moves
# received, "go" (the engine moves; from there on it answers each move),
# "force", "undo" and "remove"
cases=(
    # The start position recurs along the search's lines.
    "3|new|g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 go"
    # The kings alone: the first position recurs two moves into the search.
    "6|8/8/8/K7/8/4k3/8/8 b - - 0 1|e3d4 a5b4 d4e5 b4b3 go"
    "5|3q3k/8/8/8/8/8/8/R6K w - - 0 1|a1a2 d8d7 a2a1 d7d8 a1a2 d8d7 a2a1 go"
    # The engine's moves and replies in the history, a reply taken back.
    "4|new|e2e4 go g1f3 f3g1 g1f3 remove b1c3 c3b1 remove remove g1f3"
    "4|new|g1f3 g8f6 f3g1 f6g8 g1f3 go force undo g8f6 f3g1 f6g8 g1f3 go"
    # Takebacks across a capture, and the same positions again after them.
    "5|new|e2e4 d7d5 e4d5 g8f6 b1c3 f6g8 c3b1 g8f6 remove remove remove e4d5 g8f6 b1c3 f6g8 c3b1 g8f6 b1c3 go"
    "4|new|e2e4 d7d5 e4d5 d8d5 b1c3 d5d8 undo undo undo undo g1f3 g8f6 f3g1 f6g8 go"
    "4|r3k2r/pppqbppp/2npbn2/4p3/4P3/2NPBN2/PPPQBPPP/R3K2R w KQkq - 0 1|e1g1 e8g8 f1e1 f8e8 e1f1 e8f8 f1e1 go force undo undo undo e8f8 f1e1 f8e8 go"
)
# A game past the positions the player mode keeps: 50 rounds of the knight
# shuffle, a pawn move, 40 rounds more.
shuffle() { local n=$1 i; shift; for ((i = 0; i < n; ++i)); do printf '%s ' "$@"; done; }
cases+=("4|new|$(shuffle 50 g1f3 g8f6 f3g1 f6g8)e2e4 $(shuffle 40 b8c6 g1f3 c6b8 f3g1)go")

# depth | setup | round | rounds for the player mode | rounds for the default
# mode | the player mode's score at every depth, when given
long_cases=(
    "6|new|g1f3 g8f6 f3g1 f6g8|256|32|"
    # Mate in one after 1024 plies.
    "6|7k/6pp/8/n7/8/8/8/3RK1N1 w - - 0 1|g1f3 a5c4 f3g1 c4a5|256|32|100001"
)

# The commands of a game for both modes; "#sync" marks where a search may
# start, after which the player mode gets its next line only once the search
# has ended.
game_commands() {
    local depth=$1 setup=$2 words=$3 word force=1
    if [ "$setup" = new ]; then echo new; else echo "setboard $setup"; fi
    echo force
    echo "sd $depth"
    for word in $words; do
        case $word in
            go) echo go; echo "#sync"; force=0 ;;
            force) echo force; force=1 ;;
            undo | remove) echo "$word" ;;
            *) echo "usermove $word"; [ "$force" -eq 0 ] && echo "#sync" ;;
        esac
    done
}

# Player mode: standard input in game.in, output in player.out.
run_player() {
    local engine_pid to_engine from_engine command reply pings=0
    : >player.out
    coproc ENGINE { exec timeout 120 "$engine" --player 2>player.err; }
    engine_pid=$ENGINE_PID
    exec {to_engine}>&"${ENGINE[1]}" {from_engine}<&"${ENGINE[0]}"
    eval "exec ${ENGINE[1]}>&- ${ENGINE[0]}<&-"
    printf 'xboard\nprotover 2\noption ReferenceSearch=1\npost\nst 1000\n' >&"$to_engine"
    while IFS= read -r command; do
        if [ "$command" != "#sync" ]; then
            printf '%s\n' "$command" >&"$to_engine"
            continue
        fi
        pings=$((pings + 1))
        printf 'ping %d\n' "$pings" >&"$to_engine"
        while IFS= read -r reply <&"$from_engine"; do
            printf '%s\n' "$reply" >>player.out
            [ "$reply" = "pong $pings" ] && break
        done
    done <game.in
    printf 'quit\n' >&"$to_engine"
    exec {to_engine}>&-
    cat <&"$from_engine" >>player.out
    wait "$engine_pid"
}

# Default mode: standard input in game.in, output in default.out.
run_default() {
    { echo xboard; echo "time 100000000"; grep -v '^#' game.in; echo quit; } >default.in
    timeout 120 "$engine" <default.in >default.out 2>default.err
}

# "depth score nodes move", the last line of each iteration, then "played
# MOVE", for each search of the output file; mate scores read "mate" (or
# "-mate") in both modes' summaries when mates_masked is 1.
summarize() {
    local mate=$1
    awk -v mate="$mate" -v masked="${mates_masked:-1}" '
        function shown(s) {
            if (masked && s > mate) return "mate"
            if (masked && s < -mate) return "-mate"
            return s
        }
        /^[0-9]+ -?[0-9]+ -?[0-9]+ [0-9]+ [a-h]/ { line[$1] = $1 " " shown($2) " " $4 " " $5; if ($1 > n) n = $1 }
        /^move / { for (d = 1; d <= n; d++) print line[d]; print "played " $2; n = 0; delete line }' "$2"
}

failed=0

# Both modes on one game; fails when they differ or the player mode refuses
# a move or writes an error.
compare() {
    local label=$1
    run_player
    run_default
    summarize 100000 player.out >player.summary
    summarize 28976 default.out >default.summary
    if grep -q '^Illegal move\|^Error' player.out || [ -s player.err ] || [ -s default.err ]; then
        echo "FAIL: $label: a command was refused:"
        grep '^Illegal move\|^Error' player.out
        cat player.err default.err
        failed=1
    elif [ ! -s default.summary ] || ! cmp -s default.summary player.summary; then
        echo "FAIL: $label: the default (-) and the player mode (+) differ:"
        diff -u --label default --label player default.summary player.summary
        failed=1
    fi
    [ -n "${KORVAN_VERBOSE:-}" ] && cat player.summary
    return 0
}

for c in "${cases[@]}"; do
    IFS='|' read -r depth setup words <<<"$c"
    game_commands "$depth" "$setup" "$words" >game.in
    compare "depth $depth, $setup, '${words:0:60}'"
done

for c in "${long_cases[@]}"; do
    IFS='|' read -r depth setup round player_rounds default_rounds score <<<"$c"
    # The default mode gets the short game, the player mode the long one.
    game_commands "$depth" "$setup" "$(shuffle "$default_rounds" $round)go" >default_game.in
    game_commands "$depth" "$setup" "$(shuffle "$player_rounds" $round)go" >game.in
    run_player
    cp default_game.in game.in
    run_default
    summarize 100000 player.out >player.summary
    summarize 28976 default.out >default.summary
    if [ ! -s default.summary ] || ! cmp -s default.summary player.summary; then
        echo "FAIL: $setup, $round: $player_rounds rounds in the player mode (+) search otherwise than $default_rounds in the default (-):"
        diff -u --label default --label player default.summary player.summary
        failed=1
    fi
    if [ -n "$score" ] && mates_masked=0 summarize 100000 player.out | grep -v "^played" | grep -qv "^[0-9]* $score "; then
        echo "FAIL: $setup, $round: after $player_rounds rounds the player mode's score is not $score at every depth:"
        mates_masked=0 summarize 100000 player.out
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo PASS
exit "$failed"
