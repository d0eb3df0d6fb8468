#!/usr/bin/env bash
# The player mode keeps listening while it thinks: "?" plays the best move so
# far at once; "ping" during the engine's own search is answered after its
# move line; during analysis "." answers stat01 and "ping" at once, a move or
# "new" restarts the analysis from depth 1, "exit" ends it, and "quit" ends
# the process during an analysis. The searches here would run for minutes:
# every wait is for a line the engine must send, so the machine's speed does
# not matter (the timeouts only catch an engine that does not answer).
#
# With ADDRESS_SPACE_KB the engine runs with its address space limited to
# that many KB and its stack to 8 MB, too little for an input thread: its
# searches then read the input themselves, with the same session passing.
# Helper threads cannot be had either: "cores" tells the user so.
#
#   player_live_test.sh ENGINE [ADDRESS_SPACE_KB]
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"

expect_arguments 1 2 "ENGINE [ADDRESS_SPACE_KB]" "$@"
limit_kb=${2:-}
absolute_path engine "$1"
enter_scratch

start() { start_engine 120 --player; }

send() { printf '%s\n' "$@" >&"$to"; }

start
send xboard "protover 2"
expect "feature done=1" 10
send new post "st 300" "?" "ping 1"
expect "pong 1" 5 move
cores=$(getconf _NPROCESSORS_ONLN)
if [ -n "$limit_kb" ] && ((cores > 1)); then
    send "cores $cores"
    IFS= read -r -t 5 line <&"$from"
    [[ $line == "telluser $cores threads cannot all be started; searching with 1" ]] ||
        fail "'$line' after cores $cores, not the note on the threads started"
fi

# "?" during the engine's search plays at once.
send go
expect "3 " 30 move
send "?"
expect "move " 10 pong
[[ $line =~ ^move\ [a-h][1-8][a-h][1-8]$ ]] || fail "'$line' is no move line"

# A ping during the search is answered after the move line, not before.
send "usermove e7e5"
expect "3 " 30 move
send "ping 2"
if IFS= read -r -t 0.5 line <&"$from" && [[ $line == pong* ]]; then fail "'$line' during the search"; fi
send "?"
expect "move " 10 pong
expect "pong 2" 10

# Analysis: lines without a move, stat01 and ping at once, restarts on a move
# and on new, nothing after exit.
send force analyze
expect "3 " 30 move
send "."
expect "stat01: " 10 move
[[ $line =~ ^stat01:\ [0-9]+\ [0-9]+\ [0-9]+\ [0-9]+\ [0-9]+\ [a-h][1-8][a-h][1-8] ]] || fail "'$line' is no stat01 line"
send "ping 3"
expect "pong 3" 5 move
send "usermove b8c6"
expect "1 " 10 move
expect "3 " 30 move
send new
expect "1 " 10 move
expect "3 " 30 move
send exit "ping 4"
expect "pong 4" 10 move
if IFS= read -r -t 0.5 line <&"$from"; then fail "'$line' after exit"; fi

# A "." that waits behind "analyze" (while the table is made anew) is taken
# between the searches, and the analysis that starts answers it.
send "memory 200" analyze "."
expect "stat01: " 10 move
send exit "ping 5"
expect "pong 5" 10 move

# Pondering: after its move Korvan thinks on the reply it expects (hint names
# it). That reply, sent while the ponder search runs, turns it into the timed
# search, which goes on (here under a clock of 1000 s) until "?"; force ends
# the pondering that follows. A search stopped where its move's line was not
# known may leave no reply expected: then there is nothing to ponder on.
send new hard "level 0 0:10 0" "time 1000" "usermove e2e4"
expect "move " 30
hint=
send hint "ping 6"
while IFS= read -r -t 10 line <&"$from"; do
    [[ $line == "Hint: "* ]] && hint=${line#Hint: }
    [[ $line == "pong 6" ]] && break
done
if [ -n "$hint" ]; then
    send "time 100000" "usermove $hint"
    if IFS= read -r -t 0.5 line <&"$from" && [[ $line == move* ]]; then fail "'$line' right after the ponder hit"; fi
    send "?"
    expect "move " 10
    send force "ping 7"
    expect "pong 7" 10 move
else
    echo "no reply expected after the first move; pondering not tried"
fi

# quit during an analysis ends the process with status 0.
send analyze
expect "2 " 30 move
send quit
wait "$engine_pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after quit during an analysis"
echo PASS
