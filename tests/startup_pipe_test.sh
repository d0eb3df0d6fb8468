#!/usr/bin/env bash
# The engine must answer the handshake while its input stays open: after
# "xboard" and "protover 2" the ten feature lines have to arrive before anything
# else is sent (a front end waits for "feature done=1" before going on). Then
# "quit" must end it with exit status 0.
#
#   startup_pipe_test.sh ENGINE
. "$(dirname "${BASH_SOURCE[0]}")/shell_prelude.sh"

expect_arguments 1 1 ENGINE "$@"
absolute_path engine "$1"
enter_scratch

# The outer timeout only guards against a hang.
coproc ENGINE { exec timeout 30 "$engine"; }
# Bash unsets ENGINE and ENGINE_PID as soon as the coprocess ends, which it may
# do before the wait below: keep copies.
engine_pid=$ENGINE_PID
in=${ENGINE[1]}
out=${ENGINE[0]}

read_line() {  # read_line WHAT: one line within 5 seconds into $line
    IFS= read -r -t 5 line <&"$out" || fail "no $1 within 5 seconds"
}

# Banner: an empty line, the name line, a second line, an empty line.
read_line "banner"
[ -z "$line" ] || fail "banner starts with '$line', not an empty line"
read_line "banner"
case "$line" in "Korvan 0164 JA"*) ;; *) fail "banner line '$line'" ;; esac
read_line "banner"
read_line "banner"
[ -z "$line" ] || fail "banner ends with '$line', not an empty line"

echo xboard >&"$in"
echo "protover 2" >&"$in"

# The prompt written before "xboard" was read has no line end of its own.
expected=(
    "> feature done=0"
    'feature myname="Korvan 0164 JA"'
    "feature reuse=1"
    "feature setboard=1"
    "feature memory=1"
    "feature smp=1"
    "feature usermove=1"
    "feature san=0"
    "feature time=1"
    "feature debug=1"
    "feature done=1"
)
for want in "${expected[@]}"; do
    read_line "'$want'"
    [ "$line" = "$want" ] || fail "got '$line', expected '$want'"
done

# Nothing else may follow before the next command (not even a prompt, which
# has no line end: a timed-out read keeps what it got).
line=
if IFS= read -r -t 0.5 line <&"$out" || [ -n "$line" ]; then
    fail "unexpected output after the feature lines: '$line'"
fi

echo quit >&"$in"
exec {in}>&-
wait "$engine_pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after quit (124 means it hung)"
echo "PASS"
