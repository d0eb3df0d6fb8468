# Sourced by the transcript runners: judges one run of the engine.
#
#   transcript_verdict INPUT EXPECTED STATUS STDERR_FILE ACTUAL_FILE
#
# Fails on a non-zero exit status or any output on standard error, then
# compares the masked output ACTUAL_FILE with EXPECTED byte for byte (or, with
# KORVAN_UPDATE_TRANSCRIPT=1, writes it to EXPECTED). Exits with the verdict.
transcript_verdict() {
    local input=$1 expected=$2 status=$3 stderr=$4 actual=$5 failed=0
    if [ "$status" -ne 0 ]; then
        echo "FAIL: $(basename "$input"): exit status $status (124 means it timed out)"
        failed=1
    fi
    if [ -s "$stderr" ]; then
        echo "FAIL: $(basename "$input"): output on standard error:"
        cat "$stderr"
        failed=1
    fi
    if [ "${KORVAN_UPDATE_TRANSCRIPT:-0}" = 1 ]; then
        cp "$actual" "$expected"
        echo "wrote $expected"
        exit "$failed"
    fi
    if ! cmp -s "$expected" "$actual"; then
        echo "FAIL: $(basename "$input"): standard output differs from $(basename "$expected") (- expected, + actual):"
        diff -u --label expected --label actual "$expected" "$actual"
        failed=1
    fi
    exit "$failed"
}
