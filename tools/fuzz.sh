#!/usr/bin/env bash
# Runs the libFuzzer harnesses built in BUILD_DIR (cmake -DKORVAN_FUZZ=ON, as
# `make fuzz` does), each for FUZZ_SECONDS seconds (default 60), starting from
# the kept corpus in tests/fuzz/corpus/NAME.
#
#   tools/fuzz.sh BUILD_DIR [HARNESS...]     harnesses: command_loop book fen_moves uci_session
#
# New inputs go to BUILD_DIR/corpus/NAME, never into the kept corpus; a crash,
# leak or timeout is saved as a file that reproduces it under
# BUILD_DIR/crashes/NAME/ (run the harness on that file to see it again). Once
# mended, copy the file into tests/fuzz/corpus/NAME so `make test` replays it.
# Each harness's last status line shows the coverage reached (cov: edges,
# ft: features) and the corpus size. Exit status 1 if any harness failed.
set -u
if [ $# -lt 1 ]; then
    echo "usage: $0 BUILD_DIR [HARNESS...]" >&2
    exit 2
fi
build=$(realpath "$1") || exit 2
shift
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(command_loop book fen_moves uci_session)

status=0
for name in "${harnesses[@]}"; do
    program=$build/fuzz_$name
    kept=$root/tests/fuzz/corpus/$name
    work=$build/corpus/$name
    crashes=$build/crashes/$name
    log=$build/logs/$name.log
    if [ ! -x "$program" ] || [ ! -d "$kept" ]; then
        echo "$name: no harness $program or corpus $kept" >&2
        status=1
        continue
    fi
    mkdir -p "$work" "$crashes" "$(dirname "$log")"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -malloc_limit_mb=4096
             -print_final_stats=1 -artifact_prefix="$crashes/")
    [ -f "$root/tests/fuzz/$name.dict" ] && options+=(-dict="$root/tests/fuzz/$name.dict")
    echo "$name: fuzzing for ${seconds}s (log $log)"
    if "$program" "${options[@]}" "$work" "$kept" >"$log" 2>&1; then
        grep -E '^#[0-9]+' "$log" | tail -1
        grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log"
    else
        echo "$name: FAILED, reproducer(s) in $crashes:"
        ls -1 "$crashes"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -5
        status=1
    fi
done
exit $status
