# shellcheck shell=bash
# Sourced first by every shell test: the opening they share, as functions a
# test calls as far as it needs them. Unset variables are errors from here on.
#
#   expect_arguments MIN MAX USAGE "$@"
#       Unless MIN to MAX arguments follow (an empty MAX: no upper bound),
#       prints "usage: TEST USAGE" on standard error and exits with status 2.
#   absolute_path NAME [REALPATH_OPTION...] PATH
#       Sets the variable NAME to PATH as realpath resolves it, or exits with
#       status 2 when realpath cannot.
#   make_scratch
#       Sets tmp to a new temporary folder, removed with everything in it when
#       the test exits; exits with status 2 when none can be made.
#   enter_scratch
#       make_scratch, then makes the folder the working directory.
#   start_engine SECONDS ARGUMENT...
#       Starts ENGINE (the variable engine) with the arguments as a coprocess
#       that a timeout of SECONDS ends: its pid in engine_pid, its input on the
#       descriptor in to, its output on the one in from. With limit_kb set, its
#       address space is limited to that many KB and its stack to 8 MB.
#   expect WANT SECONDS [FORBIDDEN]
#       Reads the engine's lines until one starts with WANT (it is left in
#       line), within SECONDS; fails on a line that starts with FORBIDDEN, if
#       given, and when none comes. With seen set, every line read is also
#       appended to the file it names.
#   fail MESSAGE...
#       Prints "FAIL: MESSAGE" on standard output (on standard error when
#       fail_output is 2), ends the engine whose process id is in engine_pid,
#       if there is one, and exits with status 1.
set -u

expect_arguments() {
    local min=$1 max=$2 usage=$3
    shift 3
    if [ $# -lt "$min" ] || { [ -n "$max" ] && [ $# -gt "$max" ]; }; then
        echo "usage: $0 $usage" >&2
        exit 2
    fi
}

absolute_path() {
    local name=$1 path
    shift
    path=$(realpath "$@") || exit 2
    printf -v "$name" '%s' "$path"
}

make_scratch() {
    tmp=$(mktemp -d) || exit 2
    trap 'rm -rf "$tmp"' EXIT
}

enter_scratch() {
    make_scratch
    cd "$tmp" || exit 2
}

start_engine() {
    local seconds=$1
    shift
    if [ -n "${limit_kb:-}" ]; then
        coproc ENGINE { ulimit -S -s 8192 && ulimit -v "$limit_kb" && exec timeout "$seconds" "$engine" "$@"; }
    else
        coproc ENGINE { exec timeout "$seconds" "$engine" "$@"; }
    fi
    engine_pid=$ENGINE_PID
    to=${ENGINE[1]}
    from=${ENGINE[0]}
}

expect() {
    local want=$1 seconds=$2 forbidden=${3:-}
    while IFS= read -r -t "$seconds" line <&"$from"; do
        [ -n "${seen:-}" ] && printf '%s\n' "$line" >>"$seen"
        [[ $line == "$want"* ]] && return 0
        [[ -n $forbidden && $line == "$forbidden"* ]] && fail "'$line' before '$want'"
    done
    fail "no '$want' within $seconds seconds"
}

fail() {
    echo "FAIL: $*" >&"${fail_output:-1}"
    if [ -n "${engine_pid:-}" ]; then kill "$engine_pid" 2>/dev/null; fi
    exit 1
}
