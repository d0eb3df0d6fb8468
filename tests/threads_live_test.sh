#!/usr/bin/env bash
# Searches with several threads, driven as the front ends drive them: in the
# UCI mode with Threads 4 (and 1 and 3 after it), "isready" answered during a
# search, "stop" and "ponderhit" arriving mid-search, "go nodes" and "go
# depth"; in the player mode "cores 4", also during a ponder search, "?" and
# "." during a search; the thread count and the table changed between short
# searches sent all at once. Every search has searched a floor of nodes (a
# line of depth 4 or more) before it is stopped. The engine's standard error
# must stay empty: under ThreadSanitizer that is where a data race would be
# reported.
# Every wait is for a line the engine must send; the timeouts only catch an
# engine that does not answer.
#
#   threads_live_test.sh ENGINE
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"

expect_arguments 1 1 "ENGINE" "$@"
absolute_path engine "$1"
enter_scratch

send() { printf '%s\n' "$@" >&"$to"; }

is_bestmove() {
    [[ $line =~ ^bestmove\ [a-h][1-8][a-h][1-8] ]] || fail "'$line' is no bestmove with a move"
}

finish() {
    send quit
    wait "$engine_pid"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status after quit ($1)"
    [ ! -s stderr.txt ] || { cat stderr.txt; fail "standard error is not empty ($1)"; }
}

coproc ENGINE { exec timeout 300 "$engine" --uci 2>stderr.txt; }
engine_pid=$ENGINE_PID
to=${ENGINE[1]}
from=${ENGINE[0]}
send uci
expect "option name Threads type spin default 1 min 1 max " 10
expect uciok 10
send "setoption name Threads value 4" isready
expect readyok 10 info

# isready and stop mid-search.
send "position startpos moves e2e4 c7c5" "go infinite"
expect "info depth 4" 60 bestmove
send isready
expect readyok 10 bestmove
send stop
expect bestmove 30
is_bestmove

# A node limit over all threads, then a ponder search that a ponderhit turns
# into a timed one.
send "position startpos moves d2d4 g8f6" "go nodes 200000"
expect bestmove 60
is_bestmove
send "position startpos moves d2d4 g8f6 c2c4 e7e6" "go ponder wtime 4000 btime 4000 winc 100 binc 100"
expect "info depth 4" 60 bestmove
send isready
expect readyok 10 bestmove
send ponderhit
expect bestmove 60
is_bestmove

# Another count between searches: one thread, then three.
send "setoption name Threads value 1" "position startpos" "go depth 5"
expect bestmove 60
send "setoption name Threads value 3" "go depth 6"
expect bestmove 60
is_bestmove
finish uci

# The player mode: "cores 4" before the game, a search stopped with "?",
# "cores 2", "." and "hint" during the ponder search after it, then a user's
# move other than the one pondered on, and "." during analysis.
coproc ENGINE { exec timeout 300 "$engine" --player 2>stderr.txt; }
engine_pid=$ENGINE_PID
to=${ENGINE[1]}
from=${ENGINE[0]}
send xboard "protover 2"
expect "feature done=1" 10
send "cores 4" new post hard "st 300" go
expect "4 " 60 move
send "?"
expect "move " 30
expect "4 " 60 move
send "cores 2" "."
expect "stat01: " 10 move
# The user's move is not the one pondered on, so that a new search begins
# (a ponder hit goes on with a search already past depth 4).
send hint
expect "Hint: " 10 move
reply=e7e5
[ "$line" = "Hint: e7e5" ] && reply=c7c5
send "usermove $reply"
expect "4 " 60 move
send "?"
expect "move " 30
send force analyze
expect "4 " 60 move
send "."
expect "stat01: " 10 move
send exit
finish player

# The thread count changed before each short search and the table made anew
# after it, all sent at once as a front end may: every search has ended with
# all of its helpers before the table is freed, and each gets its bestmove.
{
    printf '%s\n' uci "setoption name Threads value 2" "position startpos" "go depth 3"
    for i in $(seq 500); do
        printf '%s\n' "setoption name Threads value 1" "setoption name Threads value 3" \
            "position startpos moves e2e4" "go depth $((i % 3 + 1))" "setoption name Hash value $((i % 2 + 1))"
    done
    echo quit
} >churn.in
timeout 120 "$engine" --uci <churn.in >churn.out 2>stderr.txt
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after thread and table changes between searches"
[ ! -s stderr.txt ] || { cat stderr.txt; fail "standard error is not empty (thread and table changes)"; }
[ "$(grep -c '^bestmove [a-h][1-8][a-h][1-8]' churn.out)" -eq 501 ] || fail "not every search of the churn has its bestmove"
echo PASS
