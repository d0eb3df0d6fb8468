#!/usr/bin/env bash
# Every thread a session starts, the search's helpers and the input reader,
# is ended and joined as the session ends: after "quit" while the input stays
# open (as a front end keeps it), after "quit" during a search, and at the end
# of the input. valgrind's leak check of each session finds nothing lost, not
# even possibly (a thread still alive at the exit leaves its stack's blocks
# so), and no other error. Sessions: UCI with Threads 4, the player mode with
# cores 4, and the default mode. Without valgrind the test is skipped.
#
#   exit_threads_test.sh ENGINE
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"

expect_arguments 1 1 "ENGINE" "$@"
absolute_path engine "$1"
enter_scratch
command -v valgrind >/dev/null 2>&1 || { echo "SKIP: no valgrind"; exit 77; }
# valgrind runs an i386 program only with the i386 C library's symbols
# (Debian's libc6-dbg:i386): without them it cannot start the engine at all.
valgrind -q "$engine" --bogus </dev/null >/dev/null 2>probe.log
[ $? -eq 2 ] || { cat probe.log; echo "SKIP: valgrind cannot run $engine"; exit 77; }

# session NAME ENDING ARGUMENT...: the engine under valgrind reads the lines
# of NAME.in. ENDING "quit AFTER" sends "quit" once a line of its output
# starts with AFTER and keeps the input open; "closed" closes the input after
# the lines.
session() {
    local name=$1 ending=$2
    shift 2
    coproc ENGINE {
        exec timeout 300 valgrind --fair-sched=yes --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
            --error-exitcode=99 "$engine" "$@" >"$name.out" 2>"$name.log"
    }
    engine_pid=$ENGINE_PID
    to=${ENGINE[1]}
    cat "$name.in" >&"$to"
    if [ "$ending" = closed ]; then
        exec {to}>&-
    else
        local after=${ending#quit } tries=0
        until grep -q "^$after" "$name.out"; do
            kill -0 "$engine_pid" 2>/dev/null || { cat "$name.log"; fail "$name: ended before '$after'"; }
            ((++tries < 1200)) || fail "$name: no '$after' within two minutes"
            sleep 0.1
        done
        echo quit >&"$to"
    fi
    wait "$engine_pid"
    local status=$?
    [ "$ending" = closed ] || exec {to}>&-
    engine_pid=
    [ "$status" -eq 0 ] || { cat "$name.log"; fail "$name: exit status $status"; }
    echo "$name: $(grep -m1 'possibly lost\|no leaks are possible' "$name.log")"
}

uci_search='uci
setoption name Threads value 4
position startpos moves e2e4'
printf '%s\ngo depth 3\n' "$uci_search" >uci_quit.in
session uci_quit "quit bestmove" --uci
printf '%s\ngo infinite\n' "$uci_search" >uci_quit_searching.in
session uci_quit_searching "quit info depth 1" --uci
printf '%s\ngo depth 3\n' "$uci_search" >uci_end.in
session uci_end closed --uci

printf '%s\n' xboard "protover 2" "cores 4" new "sd 3" go >player.in
cp player.in player_end.in
session player "quit move " --player
session player_end closed --player

printf '%s\n' xboard new "sd 3" go >default.in
session default "quit move "
echo PASS
