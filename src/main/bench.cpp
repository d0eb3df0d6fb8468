/*
 * Measures search speed over a fixed set of positions, with either the modern or the reference
 * search. All arguments are checked before the table size or thread count is touched, so a usage
 * error changes no engine state. The positions then run one after another with the same settings,
 * and their nodes and seconds add up to the closing totals.
 */
#include "main/bench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/notation.h"
#include "game/state.h"
#include "search/bench.h"
#include "search/search.h"

namespace korvan {

namespace {

int bench_usage() {
    std::fprintf(stderr,
                 "usage: korvan bench [reference] [HASH [THREADS [DEPTH]]]\n"
                 "  the bench set with the modern search (Hash %d MB, 1 thread, each position's own depth);\n"
                 "  reference: the reference search's signature (Hash %d MB); HASH 1 to %d MB, THREADS 1 to %d,\n"
                 "  DEPTH 1 to %d for every position\n",
                 BENCH_MODERN_MEMORY_MB, BENCH_REFERENCE_MEMORY_MB, MAX_MEMORY_MB, MAX_SEARCH_THREADS,
                 DEFAULT_DEPTH_LIMIT);
    return 2;
}

// A whole number from low to high, the whole text of it; false otherwise.
bool read_number(const char* text, int low, int high, int& value) {
    // Empty text leaves end at text, and "12x" leaves it at the x; both are refused. A number too
    // big for long comes back as the nearest long, which the range test refuses. On failure value
    // keeps its default.
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end || n < low || n > high) return false;
    value = int(n);
    return true;
}

}  // namespace

int run_bench_command(int argc, char** argv) {
    // Index of HASH: 1, or 2 after "reference". For "bench reference 16 2", argc is 4 and first 2,
    // so two numbers follow and depth stays 0, meaning each position's own.
    int first = 1;
    const bool modern = !(argc > 1 && std::strcmp(argv[1], "reference") == 0);
    if (!modern) ++first;
    int memory_mb = modern ? BENCH_MODERN_MEMORY_MB : BENCH_REFERENCE_MEMORY_MB, threads = 1, depth = 0;
    if (argc - first > 3) return bench_usage();
    if (argc > first && !read_number(argv[first], MIN_MEMORY_MB, MAX_MEMORY_MB, memory_mb)) return bench_usage();
    if (argc > first + 1 && !read_number(argv[first + 1], 1, MAX_SEARCH_THREADS, threads)) return bench_usage();
    if (argc > first + 2 && !read_number(argv[first + 2], 1, DEFAULT_DEPTH_LIMIT, depth)) return bench_usage();

    settings.memory_mb = memory_mb;
    const int started = set_search_threads(threads);
    if (started != threads) std::fprintf(stderr, "bench: %d threads cannot all be started; searching with %d\n", threads, started);
    unsigned long long total_nodes = 0;
    double total_seconds = 0;
    for (int i = 0; i < BENCH_POSITION_COUNT; ++i) {
        const BenchPosition& b = BENCH_POSITIONS[i];
        const int position_depth = depth ? depth : modern ? b.modern_depth : b.reference_depth;
        BenchSearch search;
        // The comma drops fprintf's result and returns 1, before any totals are printed.
        if (!bench_search(b, position_depth, modern, search)) return std::fprintf(stderr, "bench: bad position %s\n", b.name), 1;
        char text[6];
        move_to_text(search.best, text);
        std::fprintf(stderr, "%-15s depth %2d  %10lu nodes  %-5s  %.3f s\n", b.name, position_depth, search.nodes, text,
                     search.seconds);
        total_nodes += search.nodes;
        total_seconds += search.seconds;
    }
    set_search_threads(1);
    // 3000000 nodes in 1.5 s give 2000000; no measured time gives 0 instead of a division by zero.
    const unsigned long long nps = total_seconds > 0 ? (unsigned long long)(double(total_nodes) / total_seconds) : 0;
    std::printf("%llu nodes %llu nps\n", total_nodes, nps);
    std::fflush(stdout);
    return 0;
}

}  // namespace korvan
