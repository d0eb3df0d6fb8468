#!/usr/bin/env bash
# A running UCI search must keep listening: "isready" is answered while it
# searches, "go infinite" holds its bestmove until "stop" even when the depth
# limit came first, "stop" (or "ponderhit") is answered with a bestmove at
# once, and "quit" or the end of input ends the process during a search.
# The stop's answer time is printed; the check on it is generous (it only
# catches a search that does not listen at all) and is no speed goal. Also:
# an unknown command-line option is refused with the usage text.
#
# With ADDRESS_SPACE_KB the engine runs with its address space limited to
# that many KB and its stack to 8 MB, too little for an input thread: it
# must say so and read its input on the search's thread, with the same
# session passing; its table is smaller than asked for, and so is the one a
# large Hash asks for afterwards, which it must name too, as it names the
# helper threads that cannot be started.
#
#   uci_live_test.sh ENGINE [ADDRESS_SPACE_KB]
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"

expect_arguments 1 2 "ENGINE [ADDRESS_SPACE_KB]" "$@"
limit_kb=${2:-}
absolute_path engine "$1"
enter_scratch

start() { start_engine 60 --uci; }

now_ms() { date +%s%3N; }

# An unknown command-line option gets the usage text, not a session.
"$engine" --bogus </dev/null >out.txt 2>err.txt
status=$?
[ "$status" -eq 2 ] && [ ! -s out.txt ] && grep -q -- --keep-clock err.txt ||
    fail "--bogus: exit status $status, expected 2 with the usage on standard error"

start
echo uci >&"$to"
seen=uci.txt expect uciok 5
threads=$(sed -n 's/^option name Threads type spin default 1 min 1 max //p' uci.txt)
if [ -n "$limit_kb" ]; then
    IFS= read -r -t 5 line <&"$from"
    [[ $line == "info string no input thread could be started; the search reads input as it goes" ]] ||
        fail "'$line' after uciok, not the note that input is read by the search"
    IFS= read -r -t 5 line <&"$from"
    [[ $line == "info string Hash 64 MB cannot be allocated; the table got "* ]] ||
        fail "'$line' after uciok, not the note on the smaller table"
    echo "setoption name Hash value 2047" >&"$to"
    expect "info string Hash 2047 MB cannot be allocated; the table got " 10
    echo "$line"
    # No helper thread can be had either: the search goes on alone, and says so.
    if ((threads > 1)); then
        echo "setoption name Threads value $threads" >&"$to"
        IFS= read -r -t 5 line <&"$from"
        [[ $line == "info string Threads $threads cannot all be started; searching with 1" ]] ||
            fail "'$line' after Threads $threads, not the note on the threads started"
    fi
fi
echo isready >&"$to"
expect readyok 5 info
echo "position startpos moves e2e4" >&"$to"
echo "go depth 5" >&"$to"
expect bestmove 10

# isready while searching, then stop; the bestmove must be a legal first move.
echo "position startpos" >&"$to"
echo "go infinite" >&"$to"
expect "info depth 3" 10 bestmove
echo isready >&"$to"
expect readyok 2 bestmove
sleep 0.3
sent=$(now_ms)
echo stop >&"$to"
expect bestmove 5
elapsed=$(($(now_ms) - sent))
echo "stop answered in $elapsed ms"
case "$line" in
    "bestmove "[a-h][1-8][a-h][1-8]*) ;;
    *) fail "'$line' is no bestmove with a move" ;;
esac
((elapsed < 2000)) || fail "stop took $elapsed ms"

# A command word is split off at any white space, as the session splits it:
# "isready" with a carriage return is answered during a search, and each of
# these lines (printf escapes: \v, \r, \t, \f) stops the search at once.
echo "go infinite" >&"$to"
expect "info depth 2" 10 bestmove
printf 'isready\r\n' >&"$to"
expect readyok 2 bestmove
echo stop >&"$to"
expect bestmove 5
for stop_line in '\vstop' 'stop\r\r' '\tstop \f' ' ponderhit\r'; do
    echo "go infinite" >&"$to"
    expect "info depth 2" 10 bestmove
    echo "sending '$stop_line'"
    printf "$stop_line\n" >&"$to"
    expect bestmove 2
done

# A search that ends by itself under "go infinite" waits for stop; ponderhit
# on a ponder search without a clock to go on with answers at once.
echo "position fen 7k/8/6K1/8/8/8/8/6Q1 w - - 0 1" >&"$to"
echo "go infinite depth 3" >&"$to"
expect "info depth 3" 5 bestmove
if IFS= read -r -t 0.5 line <&"$from"; then fail "'$line' before stop"; fi
echo stop >&"$to"
expect bestmove 5
echo "go ponder" >&"$to"
expect "info depth 2" 10 bestmove
echo ponderhit >&"$to"
expect bestmove 5

# quit during a search ends the process with status 0.
echo "go infinite" >&"$to"
expect "info depth 2" 10 bestmove
echo quit >&"$to"
wait "$engine_pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after quit during a search"

# So does the end of input.
start
echo "position startpos" >&"$to"
echo "go infinite" >&"$to"
expect "info depth 2" 10 bestmove
exec {to}>&-
wait "$engine_pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status at the end of input during a search"
echo PASS
