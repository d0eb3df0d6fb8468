#!/usr/bin/env bash
# An analyst's UCI session, live: pondering (the expected reply named with the
# bestmove, ponderhit turning the ponder search into a timed one, a ponderhit
# after the ponder search has finished answered at once, stop during a ponder
# search), commands sent in a burst (one bestmove per go, in order, no line of
# a search after its bestmove), an option set during a search taking effect
# at the next one, and a search of more than a second telling
# its current root move and its running counts. Nothing here depends on the
# machine's speed beyond generous time-outs.
#
#   uci_analysis_live_test.sh ENGINE
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"
expect_arguments 1 1 ENGINE "$@"
absolute_path engine "$1"
enter_scratch

seen=seen.txt
start_engine 120 --uci

echo uci >&"$to"
expect "option name Ponder type check" 5
expect uciok 5
echo "setoption name Ponder value true" >&"$to"
echo "position startpos moves e2e4" >&"$to"
echo "go depth 4" >&"$to"
expect bestmove 10
[[ $line =~ ^bestmove\ [a-h][1-8][a-h][1-8]\ ponder\ [a-h][1-8][a-h][1-8]$ ]] || fail "'$line' names no reply to ponder on"

# The ponder search goes on until ponderhit, then plays within its clock.
echo "position startpos moves e2e4 e7e5" >&"$to"
echo "go ponder wtime 3000 btime 3000" >&"$to"
expect "info depth 3" 10 bestmove
if IFS= read -r -t 1 line <&"$from" && [[ $line == bestmove* ]]; then fail "'$line' before ponderhit"; fi
echo ponderhit >&"$to"
expect bestmove 5

# A ponderhit right behind its go (the opponent answered at once) still gives
# the search its clock.
printf 'go ponder wtime 3000 btime 3000\nponderhit\n' >&"$to"
expect bestmove 5

# A ponder search that has finished (its depth limit) waits, and answers a
# ponderhit at once.
echo "go ponder wtime 3000 btime 3000 depth 2" >&"$to"
expect "info depth 2" 10 bestmove
if IFS= read -r -t 0.5 line <&"$from" && [[ $line == bestmove* ]]; then fail "'$line' before ponderhit"; fi
echo ponderhit >&"$to"
expect bestmove 2

# Stop during a ponder search answers it.
echo "go ponder wtime 3000 btime 3000" >&"$to"
expect "info depth 2" 10 bestmove
echo stop >&"$to"
expect bestmove 5

# A burst: each go gets its own bestmove, in order, and each search's lines
# come before its own bestmove.
: >seen.txt
printf 'position startpos\ngo infinite\nstop\nposition startpos moves d2d4\ngo depth 3\n' >&"$to"
expect bestmove 20
expect bestmove 20
if IFS= read -r -t 1 line <&"$from"; then fail "'$line' after the second bestmove"; fi
# The first search is White's (its lines start from rank 1 or 2), the second
# Black's (rank 7 or 8).
awk '/^bestmove/ { b++ }
     /^info depth/ { for (i = 1; i < NF; i++) if ($i == "pv") first = $(i + 1)
                     rank = substr(first, 2, 1)
                     if ((b == 0 && rank > 2) || (b == 1 && rank < 7)) bad = 1 }
     END { exit bad }' seen.txt || fail "a line of one search on the wrong side of a bestmove"

# A long search tells its current root move and its counts.
# (However slow the machine, a root move starts after the first second.)
: >seen.txt
echo "position startpos" >&"$to"
echo "go infinite" >&"$to"
expect "info currmove" 50 bestmove
[[ $line =~ ^info\ currmove\ [a-h][1-8][a-h][1-8]\ currmovenumber\ [1-9][0-9]*$ ]] || fail "'$line' is no currmove line"
expect "info nodes" 10 bestmove
[[ $line =~ ^info\ nodes\ [0-9]+\ nps\ [0-9]+\ hashfull\ [0-9]+\ time\ [0-9]+$ ]] || fail "'$line' is no line of counts"
echo stop >&"$to"
expect bestmove 5

# An option set during a search waits for it, and holds for the next one.
echo "go infinite" >&"$to"
expect "info depth 2" 10 bestmove
echo "setoption name MultiPV value 2" >&"$to"
echo stop >&"$to"
expect bestmove 5
: >seen.txt
echo "go depth 2" >&"$to"
expect bestmove 10
grep -q '^info depth 2 .* multipv 2 ' seen.txt || fail "MultiPV 2, set during the search before, gave no second line"

echo quit >&"$to"
wait "$engine_pid" || fail "exit status $? after quit"
echo PASS
