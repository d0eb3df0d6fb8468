#!/usr/bin/env bash
# "go depth N" in UCI mode searches exactly as "sd N" in xboard mode: for every
# case below both protocols get the same game and the same depth limit, and
# each iteration must report the same node count and the same best move, and
# both must play the same move.
#
#   uci_depth_test.sh ENGINE
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"

expect_arguments 1 1 ENGINE "$@"
absolute_path engine "$1"
enter_scratch

# depth | FEN ("startpos" for the start position) | moves played before the search
cases=(
    "6|startpos|"
    "5|startpos|e2e4 e7e5 g1f3 b8c6 f1b5"
    "5|r3k2r/pppqbppp/2npbn2/4p3/4P3/2NPBN2/PPPQBPPP/R3K2R w KQkq - 0 1|e1g1 e8c8"
    "4|r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4|"
    "6|8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1|"
    "5|3q3k/8/8/8/8/8/8/R6K w - - 0 1|a1a2 d8d7 a2a1 d7d8 a1a2 d8d7"
    "4|rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8|"
)

failed=0
for c in "${cases[@]}"; do
    IFS='|' read -r depth fen moves <<<"$c"
    {
        echo xboard
        if [ "$fen" = startpos ]; then echo new; else echo "setboard $fen"; fi
        echo force
        for m in $moves; do echo "usermove $m"; done
        echo "sd $depth"
        echo "time 100000000"
        echo go
        echo quit
    } >xboard.in
    {
        echo uci
        echo "setoption name ReferenceSearch value true"
        if [ "$fen" = startpos ]; then echo "position startpos moves $moves"; else echo "position fen $fen moves $moves"; fi
        echo "go depth $depth"
    } >uci.in
    # UCI: the end of input stops a search like "quit", so the input stays
    # open until the engine has answered.
    timeout 120 "$engine" <xboard.in >xboard.out 2>&1
    rm -f uci.out
    { cat uci.in; while ! grep -q '^bestmove' uci.out 2>/dev/null; do sleep 0.05; done; echo quit; } |
        timeout 120 "$engine" >uci.out 2>&1

    # depth nodes move, the last line of each iteration, then the move played.
    awk '/^[0-9]+ -?[0-9]+ -?[0-9]+ [0-9]+ [a-h]/ { line[$1] = $1 " " $4 " " $5; if ($1 > n) n = $1 }
         /^move / { for (d = 1; d <= n; d++) print line[d]; print "played " $2 }' xboard.out >xboard.summary
    awk '/^info depth/ { for (i = 1; i < NF; i++) { if ($i == "nodes") nodes = $(i + 1); if ($i == "pv") move = $(i + 1) }
                         print $3 " " nodes " " move }
         /^bestmove / { print "played " $2 }' uci.out >uci.summary
    if [ ! -s xboard.summary ] || ! cmp -s xboard.summary uci.summary; then
        echo "FAIL: depth $depth, $fen, moves '$moves': xboard (-) and UCI (+) differ:"
        diff -u --label xboard --label uci xboard.summary uci.summary
        failed=1
    fi
    [ -n "${KORVAN_VERBOSE:-}" ] && cat uci.summary
done
[ "$failed" -eq 0 ] && echo PASS
exit "$failed"
