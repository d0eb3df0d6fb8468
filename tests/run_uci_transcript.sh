#!/usr/bin/env bash
# Runs the engine on a UCI command file the way a UCI front end talks to it and
# compares its whole standard output with an expected transcript.
#
#   run_uci_transcript.sh ENGINE INPUT EXPECTED
#
# Lines are sent one at a time; after a "go" (other than "go infinite") the
# next line waits until the engine's "bestmove" has arrived, as a front end
# would wait, so a following "quit" does not cut the search short. The engine
# runs in a fresh, empty working directory (a companion NAME.book.bin is copied
# in as book.bin) with the arguments in NAME.args, if there is one. Before the
# comparison the fields that depend on the machine's speed are masked:
# "time N" becomes "time T", "nps N" becomes "nps X", "hashfull N" (which
# depends on the table's size, not the same in both widths) becomes
# "hashfull H", the Threads option's maximum (the machine's processors)
# "max P", the table that a Hash setting gives (not the same in both
# widths either; the unit tests check it) "TABLE", and the banner's or the
# id line's "(64-bit)"/"(32-bit)" becomes "(NN-bit)". The run must end with
# exit status 0 and write nothing on standard error.
#
# With KORVAN_UPDATE_TRANSCRIPT=1 the masked output is written to EXPECTED.
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"
. "$(dirname "${BASH_SOURCE[0]}")/transcript_verdict.sh"

expect_arguments 3 3 "ENGINE INPUT EXPECTED" "$@"
absolute_path engine "$1"
absolute_path input "$2"
absolute_path expected -m "$3"
book="${input%.in}.book.bin"
args=()
if [ -f "${input%.in}.args" ]; then read -r -a args <"${input%.in}.args"; fi

make_scratch
mkdir "$tmp/cwd"
if [ -f "$book" ]; then cp "$book" "$tmp/cwd/book.bin"; fi

cd "$tmp/cwd" || exit 2
# The timeout only guards against a hang.
coproc ENGINE { exec timeout 120 "$engine" "${args[@]}" 2>"$tmp/stderr"; }
engine_pid=$ENGINE_PID
# Copies of the pipes: bash closes the coprocess's own once it has ended,
# which could lose the engine's last lines.
exec {to_engine}>&"${ENGINE[1]}" {from_engine}<&"${ENGINE[0]}"
eval "exec ${ENGINE[1]}>&- ${ENGINE[0]}<&-"

: >"$tmp/stdout"
while IFS= read -r command; do
    printf '%s\n' "$command" >&"$to_engine"
    if [[ $command =~ ^[[:space:]]*go([[:space:]]|$) && ! $command =~ infinite ]]; then
        while IFS= read -r reply <&"$from_engine"; do
            printf '%s\n' "$reply" >>"$tmp/stdout"
            [[ $reply == bestmove* ]] && break
        done
    fi
done <"$input"
exec {to_engine}>&-
cat <&"$from_engine" >>"$tmp/stdout"
wait "$engine_pid"
status=$?

sed -E \
    -e 's/ time [0-9]+/ time T/' \
    -e 's/ nps [0-9]+/ nps X/' \
    -e 's/ hashfull [0-9]+/ hashfull H/' \
    -e 's/^(info string Hash [0-9]+ MB gives ).*/\1TABLE/' \
    -e '/^option name Threads /s/ max [0-9]+$/ max P/' \
    -e '/^(Korvan |id name )/s/\((64|32)-bit\)/(NN-bit)/' \
    "$tmp/stdout" >"$tmp/actual"

transcript_verdict "$input" "$expected" "$status" "$tmp/stderr" "$tmp/actual"
