#!/usr/bin/env bash
# Runs the engine on a command file and compares its whole standard output with
# an expected transcript.
#
#   run_transcript.sh ENGINE INPUT EXPECTED
#
# The engine runs in a fresh, empty working directory, so it finds no book.bin
# unless INPUT has a companion NAME.book.bin next to it (NAME.in -> NAME.book.bin),
# which is copied in as book.bin. Before the byte-for-byte comparison only what
# is allowed to vary is masked:
#   - the time column of search progress lines "<depth> <score> <time> <nodes> <move>"
#     becomes "T";
#   - the banner's "(64-bit)" or "(32-bit)" becomes "(NN-bit)".
# The run must also end with exit status 0 and write nothing on standard error.
#
# With KORVAN_UPDATE_TRANSCRIPT=1 the masked output is written to EXPECTED
# instead of being compared (check the result by hand before keeping it).
set -u

if [ $# -ne 3 ]; then
    echo "usage: $0 ENGINE INPUT EXPECTED" >&2
    exit 2
fi
engine=$(realpath "$1") || exit 2
input=$(realpath "$2") || exit 2
expected=$(realpath -m "$3") || exit 2
book="${input%.in}.book.bin"

tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/cwd"
if [ -f "$book" ]; then
    cp "$book" "$tmp/cwd/book.bin"
fi

# The timeout only guards against a hang.
(cd "$tmp/cwd" && exec timeout 120 "$engine" <"$input" >"$tmp/stdout" 2>"$tmp/stderr")
status=$?

sed -E \
    -e 's/^(-?[0-9]+ -?[0-9]+ )-?[0-9]+( [0-9]+ [a-h][1-8][a-h][1-8][nbrq]?)$/\1T\2/' \
    -e '/^Korvan /s/\((64|32)-bit\)/(NN-bit)/' \
    "$tmp/stdout" >"$tmp/actual"

failed=0
if [ "$status" -ne 0 ]; then
    echo "FAIL: $(basename "$input"): exit status $status (124 means it timed out)"
    failed=1
fi
if [ -s "$tmp/stderr" ]; then
    echo "FAIL: $(basename "$input"): output on standard error:"
    cat "$tmp/stderr"
    failed=1
fi

if [ "${KORVAN_UPDATE_TRANSCRIPT:-0}" = 1 ]; then
    cp "$tmp/actual" "$expected"
    echo "wrote $expected"
    exit "$failed"
fi

if ! cmp -s "$expected" "$tmp/actual"; then
    echo "FAIL: $(basename "$input"): standard output differs from $(basename "$expected") (- expected, + actual):"
    diff -u --label expected --label actual "$expected" "$tmp/actual"
    failed=1
fi
exit "$failed"
