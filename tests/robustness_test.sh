#!/usr/bin/env bash
# Feeds the engine a long, fixed stream of mangled front-end input: moves that
# name no squares or no piece, broken FEN lines, odd numbers, binary junk and
# over-long lines, mixed with real commands that make it search. The engine
# must neither crash nor hang nor write to standard error (which is where the
# sanitizer builds report), and must end with exit status 0 at end of input.
# With "uci" the stream is UCI instead: positions with mangled FENs and move
# lists, "go" with odd or missing numbers, options with odd values.
#   robustness_test.sh ENGINE [uci]
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"

expect_arguments 1 2 "ENGINE [uci]" "$@"
engine=$1
protocol=${2:-xboard}
RANDOM=20261220  # a fixed seed: the same stream every run

fens=("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
      "8/P7/8/8/8/8/7p/K6k w - - 0 1"
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"
      "8/8/8/8/8/8/8/8 w - - 0 1"
      "K7/8/8/8/8/8/8/7k b KQkq e3 0 1"
      "Q2Q3Q/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1"
      "kkkkkkkk/8/8/8/8/8/8/KKKKKKKK w KQkq - 0 1"
      "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1")
words=(xboard "protover 2" new go force white black random "sd 1" "sd 0" "sd -3" "time 0" "time -5"
       "otim 10" "level 40 5 2" "memory 1" "memory 0" "cores 2" "result 1-0" result usermove hard post "ping 3"
       undo undo remove)
files=abcdefghij ranks=0123456789 mangle="pnbrqkPNBRQK12345678/ -wbKQkq9x"

# The pieces below set REPLY rather than print: a command substitution would
# run in a subshell, which draws its own random numbers.
square() { REPLY="${files:RANDOM%10:1}${ranks:RANDOM%10:1}"; }
mangled_fen() {
    local fen=${fens[RANDOM % ${#fens[@]}]} i at
    for ((i = RANDOM % 4; i > 0; --i)); do
        at=$((RANDOM % ${#fen}))
        fen=${fen:0:at}${mangle:RANDOM%${#mangle}:1}${fen:at+1}
    done
    REPLY=$fen
}
junk() {
    local n=$((RANDOM % 300)) i code s=""
    for ((i = 0; i < n; ++i)); do
        code=$((RANDOM % 254 + 1))
        [ $code -eq 10 ] && code=32
        printf -v s '%s\\x%02x' "$s" $code
    done
    printf -v REPLY "$s"
}

make_scratch
input=$tmp/input
promotions=("" q n x Q qq)
# Every "go" has a small bound, or a stream that ends with a search would
# search on until stopped, as UCI wants.
uci_words=(uci isready ucinewgame stop ponderhit "go depth 1 wtime" "go nodes 500 movetime" "go depth 2 winc"
           "setoption name OwnBook value" "setoption name Clear Hash"
           "setoption name BookFile value" position "position fen" "position startpos moves" debug)
uci_stream() {
    local n i moves
    echo uci
    for ((n = 0; n < 2000; ++n)); do
        case $((RANDOM % 10)) in
            0|1|2)
                moves=""
                for ((i = RANDOM % 12; i > 0; --i)); do square; moves+=" $REPLY"; square; moves+="$REPLY${promotions[RANDOM % 6]}"; done
                if ((RANDOM % 2)); then echo "position startpos moves e2e4 e7e5$moves"
                else mangled_fen; echo "position fen $REPLY moves$moves"; fi ;;
            3) echo "position fen ${fens[RANDOM % ${#fens[@]}]}" ;;
            4) echo "go depth $((RANDOM % 3))" ;;
            5) junk; printf '%s\n' "$REPLY" ;;
            6) echo "${uci_words[RANDOM % ${#uci_words[@]}]} $((RANDOM * 65536 - RANDOM * 3))" ;;
            7) case $((RANDOM % 3)) in
                   0) echo "go nodes $((RANDOM % 5000))" ;;
                   1) echo "go movetime $((RANDOM % 30))" ;;
                   2) echo "go wtime $((RANDOM % 300)) btime $((RANDOM % 300)) winc $((RANDOM % 20))" ;;
               esac ;;
            8) echo "setoption name Hash value $((RANDOM % 70 - 3))" ;;  # small: big tables are slow to map
            *) echo "${uci_words[RANDOM % ${#uci_words[@]}]}" ;;
        esac
    done
}
if [ "$protocol" = uci ]; then uci_stream > "$input"; else
{
    echo "sd 2"
    echo "time 100000"
    for ((n = 0; n < 3000; ++n)); do
        case $((RANDOM % 10)) in
            0|1|2) square; from=$REPLY; square; echo "usermove $from$REPLY${promotions[RANDOM % 6]}" ;;
            3) echo "setboard ${fens[RANDOM % ${#fens[@]}]}" ;;
            4) mangled_fen; echo "setboard $REPLY" ;;
            5) junk; printf '%s\n' "$REPLY" ;;
            6) echo "${words[RANDOM % ${#words[@]}]} $((RANDOM * 65536 - RANDOM * 3))" ;;
            7) echo go ;;
            *) echo "${words[RANDOM % ${#words[@]}]}" ;;
        esac
    done
} > "$input"
fi

timeout 300 "$engine" < "$input" > "$input.out" 2> "$input.err"
status=$?
if [ $status -ne 0 ] || [ -s "$input.err" ]; then
    echo "FAIL: exit status $status"
    head -20 "$input.err"
    exit 1
fi
echo "ok: $(wc -l < "$input") lines, $(grep -c '^move \|^bestmove ' "$input.out") moves played"
