#!/usr/bin/env bash
# Runs the engine on a command file and compares its whole standard output with
# an expected transcript.
#
#   run_transcript.sh ENGINE INPUT EXPECTED [ENGINE_OPTION...]
#
# (options such as --keep-clock are passed to the engine).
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
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"
. "$(dirname "${BASH_SOURCE[0]}")/transcript_verdict.sh"

expect_arguments 3 "" "ENGINE INPUT EXPECTED [ENGINE_OPTION...]" "$@"
absolute_path engine "$1"
absolute_path input "$2"
absolute_path expected -m "$3"
book="${input%.in}.book.bin"
shift 3

make_scratch
mkdir "$tmp/cwd"
if [ -f "$book" ]; then
    cp "$book" "$tmp/cwd/book.bin"
fi

# The timeout only guards against a hang.
(cd "$tmp/cwd" && exec timeout 120 "$engine" "$@" <"$input" >"$tmp/stdout" 2>"$tmp/stderr")
status=$?

sed -E \
    -e 's/^(-?[0-9]+ -?[0-9]+ )-?[0-9]+( [0-9]+ [a-h][1-8][a-h][1-8][nbrq]?)$/\1T\2/' \
    -e '/^Korvan /s/\((64|32)-bit\)/(NN-bit)/' \
    "$tmp/stdout" >"$tmp/actual"

transcript_verdict "$input" "$expected" "$status" "$tmp/stderr" "$tmp/actual"
