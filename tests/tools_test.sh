#!/usr/bin/env bash
# Checks the perft and bench tools as a user runs them.
#   tools_test.sh perft PERFT_BINARY
#   tools_test.sh bench BENCH_BINARY EXPECTED_TOTAL_NODES
#   tools_test.sh engine_bench ENGINE MODERN_TOTAL REFERENCE_TOTAL
#   tools_test.sh calibrate CALIBRATE_SCRIPT
#   tools_test.sh install_deps INSTALL_DEPS_SCRIPT
#   tools_test.sh sprt SPRT_SCRIPT
#   tools_test.sh tuning SELFPLAY_DATA_BINARY TUNE_BINARY WDL_FIT_BINARY
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"

expect_arguments 2 4 "perft PERFT_BINARY | bench BENCH_BINARY EXPECTED_TOTAL_NODES | engine_bench ENGINE MODERN_TOTAL REFERENCE_TOTAL | calibrate CALIBRATE_SCRIPT | install_deps SCRIPT | sprt SPRT_SCRIPT | tuning SELFPLAY_DATA_BINARY TUNE_BINARY" "$@"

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
engine_bench)
    # The engine's own bench, as testers' frameworks run it: the modern
    # search's total on one last line, the same on every run, that OpenBench's
    # two patterns read; the reference search's signature; a usage line and
    # status 2 for bad arguments.
    engine=$2
    enter_scratch
    out=$("$engine" bench 2>positions.txt) || fail "bench exited non-zero"
    [ "$(wc -l <<<"$out")" -eq 1 ] || fail "bench should write one line: $out"
    [[ $out =~ ^$3\ nodes\ [0-9]+\ nps$ ]] || fail "modern bench total changed: $out, expected $3 nodes"
    # OpenBench's client reads the engine's standard output and error as one
    # stream, from the last line up, keeping the first match of each pattern
    # (the positions' lines come first: the total is written after them).
    python3 - "$(cat positions.txt; echo "$out")" "$3" <<'PY' || fail "OpenBench's patterns do not read: $out"
import re, sys
nps = bench = None
for line in sys.argv[1].strip().split('\n')[::-1]:
    line = re.sub(r'[^a-zA-Z0-9 ]+', ' ', line)
    found_nps = re.search(r'(\d+\s+nps)|(nps\s+\d+)|(nodes second\s+\d+)', line, re.IGNORECASE)
    found_bench = re.search(r'(\d+\s+nodes)|(nodes\s+\d+)|(nodes searched\s+\d+)', line, re.IGNORECASE)
    nps = nps or (found_nps and found_nps.group())
    bench = bench or (found_bench and found_bench.group())
sys.exit(not (nps and bench and re.search(r'\d+', bench).group() == sys.argv[2]))
PY
    [ "$(grep -c ' nodes ' positions.txt)" -eq 13 ] || fail "bench should name each of its 13 positions on standard error: $(cat positions.txt)"
    a=$("$engine" bench 16 1 7 2>/dev/null) && b=$("$engine" bench 16 1 7 2>/dev/null) || fail "bench 16 1 7 failed"
    [ "${a%% *}" = "${b%% *}" ] || fail "two runs differ: $a, $b"
    out=$("$engine" bench reference 2>/dev/null) || fail "bench reference exited non-zero"
    [[ $out =~ ^$4\ nodes\ [0-9]+\ nps$ ]] || fail "reference signature changed: $out, expected $4"
    for args in "x" "0" "16|0" "16|1|0" "16|1|5|1" "reference|16|1|5|1" "16x" "reference|reference"; do
        IFS='|' read -ra argv <<<"$args"
        err=$("$engine" bench "${argv[@]}" 2>&1 >/dev/null)
        status=$?
        [ $status -eq 2 ] && grep -q '^usage: korvan bench' <<<"$err" || fail "bench ${argv[*]}: status $status, $err"
    done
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
    # A summary names its opening set: with --openings only that set's count
    # (and those that name none).
    printf 'calibrate: k1500 (engine1) vs sf1500 (engine2), 10+0.1 openings other.epd\n' >e.txt
    printf 'games 100   engine1 wins 0, draws 0, losses 100   forfeits 0\n' >>e.txt
    out=$(python3 "$2" --dir . --report --openings /books/book.pgn | sed -n '/^levels:/,$p') ||
        fail "calibrate exited non-zero"
    grep -qE '^k1500 +1691 +[0-9]+ +100  anchor sf1500$' <<<"$out" || fail "another opening set counted: $out"
    out=$(python3 "$2" --dir . --report --openings other.epd | sed -n '/^levels:/,$p') || fail "calibrate exited non-zero"
    grep -qE '^k1500 +[0-9]+ +[0-9]+ +200  anchor sf1500$' <<<"$out" || fail "its own opening set not counted: $out"
    ;;
install_deps)
    # With a package missing, as root and as another user: every apt-get run
    # must see DEBIAN_FRONTEND=noninteractive, though sudo, as Debian sets it
    # up (env_reset), hands on nothing of the caller's environment. Stand-ins
    # for id, sudo, dpkg and apt-get log what they are asked.
    absolute_path script "$2"
    enter_scratch
    mkdir bin
    stub() { printf '#!/usr/bin/env bash\n%s\n' "$2" >"bin/$1" && chmod +x "bin/$1"; }
    stub id '[ "$1" = -u ] && echo "$FAKE_UID"'
    stub sudo 'exec env -i PATH="$PATH" "$@"'
    stub dpkg 'case "$1" in -s) exit 1 ;; --print-architecture) echo amd64 ;; --print-foreign-architectures) ;; esac'
    stub apt-get "echo \"apt-get \$1 DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-unset}\" >>'$tmp/log'"
    want=$'apt-get update DEBIAN_FRONTEND=noninteractive\napt-get install DEBIAN_FRONTEND=noninteractive'
    for uid in 0 1000; do
        : >log
        FAKE_UID=$uid PATH="$tmp/bin:$PATH" bash "$script" >/dev/null || fail "install-deps exited non-zero"
        [ "$(cat log)" = "$want" ] || fail "apt-get runs as user $uid: $(cat log)"
    done
    ;;
sprt)
    # The strength test's log row from a stand-in for fastchess, which records
    # its arguments and prints two summaries as fastchess does (one after a
    # game pair, then the last one, with a principal-variation warning and the
    # SPRT's verdict), and a games file with one loss on time. No game is played.
    sprt=$(realpath "$2") || exit 2
    enter_scratch
    dir=$PWD
    mkdir bin
    cat >bin/fastchess <<'END'
#!/usr/bin/env bash
[ "$1" = --version ] && { echo "fastchess stand-in"; exit 0; }
printf '%s\n' "$@" >"$FAKE_ARGS"
for arg; do case $arg in file=*games.pgn) pgn=${arg#file=} ;; esac; done
printf '[White "new"]\n[Black "old"]\n[Result "0-1"]\n[Termination "time forfeit"]\n\n1. e4 0-1\n\n' >"$pgn"
summary() {
    printf -- '-----\nResults of new vs old (10+0.1, 1t, 16MB, book.pgn):\n'
    printf 'Elo: %s +/- %s, nElo: %s +/- %s\nLOS: 90.00 %%, DrawRatio: 40.00 %%\n' "$1" "$2" "$3" "$4"
    printf 'Games: %s, Wins: %s, Losses: %s, Draws: %s, Points: 1.0 (50.00 %%)\n' "$5" "$6" "$7" "$8"
    printf 'Ptnml(0-2): [%s], WL/DD Ratio: 1.00\nLLR: %s (1.0%%) (-2.94, 2.94) [0.00, 10.00]\n-----\n' "$9" "${10}"
}
summary 0.00 0.00 0.00 0.00 2 1 1 0 "0, 0, 1, 0, 0" 0.01
printf 'Warning; PV continues after fifty-move rule - move e2e1 from new\nMoves; e2e4 e7e5\n'
summary 35.09 12.50 50.12 17.80 1200 400 280 520 "20, 120, 260, 150, 50" 2.95
echo 'SPRT ([0.00, 10.00]) completed - H1 was accepted'
END
    chmod +x bin/fastchess
    # Two engines that list different options: of Hash, Threads, Ponder and
    # OwnBook each gets those it lists; an option asked for is always set.
    engine() {  # FILE OPTION_NAME...
        {
            printf '#!/usr/bin/env bash\nwhile read -r line; do case $line in\nuci) '
            for option in "${@:2}"; do printf 'echo "option name %s type check default false"; ' "$option"; done
            printf 'echo uciok ;;\nisready) echo readyok ;;\nquit) exit 0 ;;\nesac; done\n'
        } >"$1"
        chmod +x "$1"
    }
    engine new Hash Threads OwnBook Ponder
    engine old Threads "Skill Level"
    printf '| header |\n' >log.md
    export FAKE_ARGS=$dir/args
    run() {
        PATH=$dir/bin:$PATH "$sprt" --engine1 ./new --engine2 "$dir/old" --option2 "Skill Level=3" \
            --openings "$dir/book.pgn" --cpus 2-5 --concurrency 2 --dir "$dir/run" --log log.md --note "a note"
    }
    err=$(run 2>&1) && fail "sprt.sh ran without its opening set"
    grep -q "no opening set" <<<"$err" || fail "no message for a missing opening set: $err"
    : >book.pgn
    out=$(run) || fail "sprt.sh exited non-zero: $out"
    args=$(tr '\n' ' ' <args)
    for want in "cmd=$dir/run/engine1 name=new proto=uci dir=$dir/run option.Hash=16 option.Threads=1 option.Ponder=false option.OwnBook=false -engine " \
        " name=old proto=uci dir=$dir/run option.Threads=1 option.Skill Level=3 -each tc=10+0.1 " \
        " -openings file=$dir/book.pgn format=pgn order=random -srand 1 -rounds 20000 -repeat -concurrency 2 " \
        " -sprt elo0=0 elo1=10 alpha=0.05 beta=0.05 model=normalized"; do
        grep -qF -- "$want" <<<"$args" || fail "fastchess was not given '$want': $args"
    done
    grep -qF "pin-engine.sh 2-5 $dir/run/locks $dir/new" run/engine1 || fail "engine1 not pinned: $(cat run/engine1)"
    row=" new vs old (Skill Level=3) | 10+0.1, book.pgn, Hash 16, 2× pinned 2-5 | 1200 | 400-520-280 \
| [20, 120, 260, 150, 50] | 35.09 ± 12.50 | 50.12 ± 17.80 | [0, 10] normalized | 2.95 | H1 accepted \
| new: time forfeit 1 | a note |"
    [ "$(sed -n 2p log.md | cut -d'|' -f3-)" = "$row" ] || fail "log row: $(sed -n 2p log.md), expected $row"
    grep -q "principal variations: 1 " <<<"$out" || fail "warnings not counted: $out"
    # Without fastchess on the PATH: a message and exit status 1, no row.
    err=$(PATH=/usr/bin:/bin "$sprt" --engine1 ./new --engine2 ./old --openings book.pgn 2>&1)
    status=$?
    [ $status -eq 1 ] && grep -q "fastchess is not on the PATH" <<<"$err" || fail "without fastchess ($status): $err"
    [ "$(wc -l <log.md)" -eq 2 ] || fail "a row was logged without fastchess"
    ;;
tuning)
    # A few short self-play games, then the tuner on their positions: every
    # line a FEN and a result, the error lower after the tuning, the weights
    # written as a source file that names its data.
    enter_scratch
    "$2" --games 3 --nodes 2000 --seed 7 >data.txt 2>log.txt || fail "selfplay_data exited non-zero"
    grep -q "^selfplay_data: 3 games, " log.txt || fail "selfplay_data summary: $(cat log.txt)"
    [ -s data.txt ] || fail "selfplay_data wrote no position"
    bad=$(grep -cvE '^[1-8pnbrqkPNBRQK/]+ [wb] [KQkq-]+ - 0 1 (1\.0|0\.5|0\.0)$' data.txt)
    [ "$bad" -eq 0 ] || fail "$bad malformed lines: $(head -3 data.txt)"
    "$2" --games 0 >/dev/null 2>&1 && fail "selfplay_data took --games 0"
    "$2" --games 2 --nodes 2000 --seed 8 --modern >>data.txt 2>log.txt || fail "selfplay_data --modern exited non-zero"
    grep -q "^selfplay_data: 2 games, " log.txt || fail "selfplay_data --modern summary: $(cat log.txt)"
    out=$("$3" data.txt --epochs 50 --write weights.cpp --write-terms terms.cpp --about "made here") ||
        fail "tune exited non-zero: $out"
    before=$(sed -n 's/^error before //p' <<<"$out")
    after=$(sed -n 's/^error after //p' <<<"$out")
    [ -n "$before" ] && [ -n "$after" ] || fail "no error lines: $out"
    awk -v b="$before" -v a="$after" 'BEGIN { exit !(a < b) }' || fail "error $before before, $after after"
    grep -q "^// from data.txt: $(wc -l <data.txt) quiet positions" weights.cpp || fail "weights name no data: $(head -3 weights.cpp)"
    grep -q "^const TaperedWeights TaperedTuned = {" weights.cpp || fail "no weights in the file"
    grep -q "^// from data.txt: $(wc -l <data.txt) quiet positions" terms.cpp || fail "terms name no data: $(head -3 terms.cpp)"
    grep -q "^// made here$" terms.cpp || fail "terms lack the --about line: $(head -6 terms.cpp)"
    [ "$(grep -cE '^ +\{ *-?[0-9]+, *-?[0-9]+\},' terms.cpp)" -gt 0 ] || fail "no term weights in the file"
    "$3" missing.txt >/dev/null 2>&1 && fail "tune read a missing file"
    # The win/draw/loss fit on the same positions: the parameters as
    # engine/wdl.cpp writes them, the likelihood, both tables.
    out=$("$4" data.txt) || fail "wdl_fit exited non-zero: $out"
    grep -q "^positions $(wc -l <data.txt)$" <<<"$out" || fail "wdl_fit read another count: $out"
    grep -qE '^const WdlModel WDL_MODEL\{\{(-?[0-9.]+, ){3}-?[0-9.]+\}, \{(-?[0-9.]+, ){3}-?[0-9.]+\}\};$' <<<"$out" || fail "no parameters: $out"
    grep -qE "^log-likelihood per position -?[0-9.]+$" <<<"$out" && grep -q "^by score" <<<"$out" && grep -q "^by material" <<<"$out" || fail "no fit: $out"
    "$4" missing.txt >/dev/null 2>&1 && fail "wdl_fit read a missing file"
    ;;
*) fail "unknown check $1" ;;
esac
echo "ok"
