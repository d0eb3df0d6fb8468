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

fail() {
    echo "FAIL: $*" >&"${fail_output:-1}"
    if [ -n "${engine_pid:-}" ]; then kill "$engine_pid" 2>/dev/null; fi
    exit 1
}
