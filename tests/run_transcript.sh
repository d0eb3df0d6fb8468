#!/usr/bin/env bash
# Runs the engine on a command file and compares its whole standard output with
# an expected transcript.
#
#   run_transcript.sh ENGINE INPUT EXPECTED [ENGINE_OPTION...]
#
# (options such as --keep-clock are passed to the engine, after the arguments
# in NAME.args when INPUT has that companion file).
#
# Without NAME.args the whole of INPUT is the engine's standard input at once.
# With it (the player mode, which reads its input while it thinks) the lines
# are sent one at a time, as a front end sends them: after a line "ping N" the
# next one waits until "pong N" has arrived; a line "#wait TEXT" is not sent
# but waits until a line that starts with TEXT has arrived; other lines that
# start with "#" are comments and are not sent.
#
# The engine runs in a fresh, empty working directory, so it finds no book.bin
# unless INPUT has a companion NAME.book.bin next to it (NAME.in -> NAME.book.bin),
# which is copied in as book.bin. Before the byte-for-byte comparison only what
# is allowed to vary is masked:
#   - the time column of search progress lines "<depth> <score> <time> <nodes> <move>..."
#     becomes "T", and so does the time of "stat01: <time> ...";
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
args_file="${input%.in}.args"
shift 3
args=()
if [ -f "$args_file" ]; then read -r -a args <"$args_file"; fi

make_scratch
mkdir "$tmp/cwd"
if [ -f "$book" ]; then
    cp "$book" "$tmp/cwd/book.bin"
fi

# Sends INPUT line by line with the waits described above.
feed_lines() {
    local engine_pid to_engine from_engine command reply want
    cd "$tmp/cwd" || return 2
    coproc ENGINE { exec timeout 120 "$engine" "${args[@]}" "$@" 2>"$tmp/stderr"; }
    engine_pid=$ENGINE_PID
    # Copies of the pipes: bash closes the coprocess's own once it has ended,
    # and what it wrote last must still be read.
    exec {to_engine}>&"${ENGINE[1]}" {from_engine}<&"${ENGINE[0]}"
    eval "exec ${ENGINE[1]}>&- ${ENGINE[0]}<&-"
    : >"$tmp/stdout"
    while IFS= read -r command; do
        want=
        if [[ $command == "#wait "* ]]; then
            want=${command#"#wait "}
        elif [[ $command == "#"* ]]; then
            continue
        else
            printf '%s\n' "$command" >&"$to_engine"
            [[ $command =~ ^ping\ (.*)$ ]] && want="pong ${BASH_REMATCH[1]}"
        fi
        [ -z "$want" ] && continue
        while IFS= read -r reply <&"$from_engine"; do
            printf '%s\n' "$reply" >>"$tmp/stdout"
            [[ $reply == "$want"* ]] && break
        done
    done <"$input"
    exec {to_engine}>&-
    cat <&"$from_engine" >>"$tmp/stdout"
    wait "$engine_pid"
}

# The timeout only guards against a hang.
if [ -f "$args_file" ]; then
    (feed_lines "$@")
else
    (cd "$tmp/cwd" && exec timeout 120 "$engine" "$@" <"$input" >"$tmp/stdout" 2>"$tmp/stderr")
fi
status=$?

sed -E \
    -e 's/^(-?[0-9]+ -?[0-9]+ )-?[0-9]+( [0-9]+( [a-h][1-8][a-h][1-8][nbrq]?)+)$/\1T\2/' \
    -e 's/^stat01: [0-9]+ /stat01: T /' \
    -e '/^Korvan /s/\((64|32)-bit\)/(NN-bit)/' \
    "$tmp/stdout" >"$tmp/actual"

transcript_verdict "$input" "$expected" "$status" "$tmp/stderr" "$tmp/actual"
