#!/usr/bin/env bash
# Checks the perft and bench tools as a user runs them.
#   tools_test.sh perft PERFT_BINARY
#   tools_test.sh bench BENCH_BINARY EXPECTED_TOTAL_NODES
#   tools_test.sh calibrate CALIBRATE_SCRIPT
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"

expect_arguments 2 3 "perft PERFT_BINARY | bench BENCH_BINARY EXPECTED_TOTAL_NODES | calibrate CALIBRATE_SCRIPT" "$@"

case "$1" in
perft)
    perft=$2
    start="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
    out=$("$perft" "$start" 3) || fail "perft exited non-zero"
    grep -qx "leaves 8902" <<<"$out" || fail "start position depth 3: $out"
    grep -q "^leaves/s " <<<"$out" || fail "no speed line"
    # --divide lists every root move; its counts add up to the total.
    out=$("$perft" "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1" 2 --divide) || fail "divide exited non-zero"
    [ "$(grep -cE '^[a-h][1-8][a-h][1-8]q? [0-9]+$' <<<"$out")" -eq 24 ] || fail "divide should list 24 root moves"
    sum=$(awk '/^[a-h][1-8][a-h][1-8]/ {s += $2} END {print s}' <<<"$out")
    [ "$sum" = 482 ] && grep -qx "leaves 482" <<<"$out" || fail "divide sum $sum"
    # --rules counts every promotion: Kiwipete's published 2039 at depth 2
    # (2035 by the reference generator), divided by root move in either order.
    kiwipete="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
    out=$("$perft" "$kiwipete" 2 --rules) || fail "--rules exited non-zero"
    grep -qx "leaves 2039" <<<"$out" || fail "Kiwipete depth 2 by the rules: $out"
    out=$("$perft" "8/P7/8/8/8/8/7p/K6k w - - 0 1" 2 --rules --divide) || fail "--rules --divide exited non-zero"
    [ "$(grep -cE '^a7a8[qrbn] [0-9]+$' <<<"$out")" -eq 4 ] || fail "--divide --rules should list four promotions: $out"
    # Bad input: a clear message on standard error and exit status 2, never a crash.
    for args in "" "$start" "$start|0" "$start|x" "$start|3|--bogus" "$start|3|--rules|--rules" "$start|3|--divide|--rules|x" "not a fen|3" "8/8/8/8/8/8/8/8 w - - 0 1|3" \
                "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1|3" "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -|2"; do
        IFS='|' read -ra argv <<<"$args"
        err=$("$perft" "${argv[@]}" 2>&1 >/dev/null)
        status=$?
        [ $status -eq 2 ] || fail "perft ${argv[*]}: exit status $status"
        grep -q "^perft: " <<<"$err" || fail "perft ${argv[*]}: no message"
    done
    ;;
bench)
    out=$("$2") || fail "bench exited non-zero"
    grep -qx "total nodes $3" <<<"$out" || fail "bench signature changed: $(grep 'total nodes' <<<"$out"), expected $3"
    ;;
calibrate)
    # The table from match summaries as the match runner writes them: 3 to 1
    # is +190.8 Elo; an anchored level adds it to the anchor, a chained one
    # to the level it was measured against; matches of one pairing add up.
    enter_scratch
    summary() {  # name1 name2 wins draws losses file
        printf 'uci-match: %s (engine1) vs %s (engine2), 10+0.1 (10000 ms + 100 ms), concurrency 6, 60 s\n' "$1" "$2" >"$6"
        printf 'games %d   engine1 wins %d, draws %d, losses %d   score 0/0 = 0%%\n' $(($3 + $4 + $5)) "$3" "$4" "$5" >>"$6"
    }
    summary k1500 sf1500 40 0 10 a.txt
    summary k1500 sf1500 35 0 15 b.txt
    summary k1000 k1500 25 0 75 c.txt
    summary k2000 k1999 1 0 0 d.txt  # chained from a level never anchored: not in the table
    out=$(python3 "$2" --dir . --report | sed -n '/^levels:/,$p') || fail "calibrate exited non-zero"
    grep -qE '^k1500 +1691 +[0-9]+ +100  anchor sf1500$' <<<"$out" || fail "anchored level: $out"
    grep -qE '^k1000 +1500 +[0-9]+ +100  chained from k1500$' <<<"$out" || fail "chained level: $out"
    grep -q '^k2000 ' <<<"$out" && fail "a level chained to nothing anchored: $out"
    ;;
*) fail "unknown check $1" ;;
esac
echo "ok"
