#!/usr/bin/env bash
# The book in a live UCI session, with a Polyglot book as book.bin in the
# working directory: analysis never answers from it ("go infinite" until
# "stop", "go movetime" as ChessX analyses, each with its own lines and no
# book move), a ponder search under a clock plays as the move it stands for
# (the book's, given at "ponderhit"), and a go on a position not set up as
# given waits for "stop" all the same and then names no move. Nothing here
# depends on the machine's speed beyond generous time-outs.
#
#   uci_book_live_test.sh ENGINE BOOK
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"
expect_arguments 2 2 "ENGINE BOOK" "$@"
absolute_path engine "$1"
absolute_path book "$2"
enter_scratch
cp "$book" book.bin || exit 2

seen=seen.txt
start_engine 60 --uci
echo uci >&"$to"
expect uciok 5
echo "position startpos moves e2e4" >&"$to"

# An analysis with no end searches, and answers at "stop" with its own move.
: >seen.txt
echo "go infinite" >&"$to"
expect "info depth 3" 10 bestmove
echo stop >&"$to"
expect bestmove 5
grep -q '^info string book move' seen.txt && fail "go infinite played from the book"

# A fixed movetime without a clock is analysis too.
: >seen.txt
echo "go movetime 300" >&"$to"
expect bestmove 10
grep -q '^info depth 1 ' seen.txt || fail "go movetime wrote no info depth line"
grep -q '^info string book move' seen.txt && fail "go movetime played from the book"

# A ponder search under a clock takes the book's move, and waits for ponderhit.
echo "go ponder wtime 3000 btime 3000" >&"$to"
expect "info string book move" 5 bestmove
book_move=${line#info string book move }
while IFS= read -r -t 0.5 line <&"$from"; do [[ $line == bestmove* ]] && fail "'$line' before ponderhit"; done
echo ponderhit >&"$to"
expect bestmove 5
[[ $line == "bestmove $book_move" ]] || fail "'$line' after the ponder search's book move $book_move"

# A position cut short by an illegal move: no search, and no move even after "stop".
: >seen.txt
echo "position startpos moves e2e4 e7e6 e1h1" >&"$to"
for go in "go infinite" "go ponder wtime 3000 btime 3000"; do
    echo "$go" >&"$to"
    while IFS= read -r -t 0.5 line <&"$from"; do
        printf '%s\n' "$line" >>seen.txt
        [[ $line == bestmove* ]] && fail "'$line' before stop ($go)"
    done
    echo stop >&"$to"
    expect bestmove 5
    [[ $line == "bestmove 0000" ]] || fail "'$line' for a position not set up as given ($go)"
done
grep -q '^info depth' seen.txt && fail "a search of a position not set up as given"

echo quit >&"$to"
wait "$engine_pid" || fail "exit status $? after quit"
echo PASS
