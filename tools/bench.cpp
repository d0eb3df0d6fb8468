// Fixed-depth searches over a fixed set of positions: prints each position's
// node count, the total (a signature of the search: any change to move
// generation, ordering, evaluation or the search shows up in it) and the speed.
//
//   bench                          run the whole set
//   bench --threads N              run the whole set with N search threads: the
//                                  time to the same depths (the node counts, and
//                                  so the total, vary from run to run then)
//   bench [--threads N] --deeper K each search K plies deeper than the set's
//   bench [...] --modern           the modern search at its own depths, 16 MB table
//   bench [...] --list             print the positions, depths and game plies only
//   bench --compare OLD NEW [RUNS] run two bench programs in turn RUNS times
//                                  (default 7) and print the median ratio of
//                                  NEW's speed to OLD's

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "book/book.h"
#include "game/state.h"
#include "search/bench.h"
#include "search/search.h"

using namespace korvan;

namespace {

struct BenchRun {
    double seconds = 0;
    double nodes_per_second = 0;
    unsigned long long total_nodes = 0;
};

// Runs one bench program and reads its total, time and speed lines.
bool run_bench(const char* program, BenchRun& run) {
    char command[4096];
    if (std::snprintf(command, sizeof command, "'%s'", program) >= int(sizeof command)) return false;
    FILE* out = popen(command, "r");
    if (!out) return false;
    char line[256];
    bool have_time = false, have_total = false;
    while (std::fgets(line, sizeof line, out)) {
        if (std::sscanf(line, "total nodes %llu", &run.total_nodes) == 1) have_total = true;
        if (std::sscanf(line, "time %lf", &run.seconds) == 1) have_time = true;
        std::sscanf(line, "nodes/s %lf", &run.nodes_per_second);
    }
    return pclose(out) == 0 && have_time && have_total && run.seconds > 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs OLD and NEW alternately, so that both see the same machine load on
// average, and prints the median of the per-round speed ratios. Two builds of
// the same workload (equal totals) are compared by time; otherwise by nodes/s.
int compare(const char* old_program, const char* new_program, int runs) {
    std::vector<double> ratios;
    bool same_work = true;
    for (int r = 0; r < runs; ++r) {
        BenchRun a, b;
        if (!run_bench(old_program, a)) return std::fprintf(stderr, "bench: %s failed\n", old_program), 1;
        if (!run_bench(new_program, b)) return std::fprintf(stderr, "bench: %s failed\n", new_program), 1;
        same_work = same_work && a.total_nodes == b.total_nodes;
        const double ratio = a.total_nodes == b.total_nodes ? a.seconds / b.seconds
                                                            : b.nodes_per_second / a.nodes_per_second;
        std::printf("run %d  old %.3f s  new %.3f s  ratio %.3f\n", r + 1, a.seconds, b.seconds, ratio);
        std::fflush(stdout);
        ratios.push_back(ratio);
    }
    if (!same_work) std::printf("the two programs search different totals: ratios are of nodes/s\n");
    std::printf("median speed ratio new/old %.3f\n", median(ratios));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--compare") == 0) {
        const int runs = argc > 4 ? std::atoi(argv[4]) : 7;
        if (argc < 4 || argc > 5 || runs < 1) {
            std::fprintf(stderr, "usage: bench --compare OLD NEW [RUNS]\n");
            return 2;
        }
        return compare(argv[2], argv[3], runs);
    }
    int threads = 1;
    if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
        threads = std::atoi(argv[2]);
        if (threads < 1 || threads > MAX_SEARCH_THREADS) {
            std::fprintf(stderr, "bench: --threads wants 1 to %d\n", MAX_SEARCH_THREADS);
            return 2;
        }
        argc -= 2;
        argv += 2;
    }
    int deeper = 0;
    if (argc > 2 && std::strcmp(argv[1], "--deeper") == 0) {
        deeper = std::atoi(argv[2]);
        if (deeper < 0 || deeper > 20) {
            std::fprintf(stderr, "bench: --deeper wants 0 to 20\n");
            return 2;
        }
        argc -= 2;
        argv += 2;
    }
    const bool modern = argc > 1 && std::strcmp(argv[1], "--modern") == 0;
    if (modern) {
        --argc;
        ++argv;
    }
    set_search_threads(threads);
    const bool list_only = argc > 1 && std::strcmp(argv[1], "--list") == 0;
    book_file = nullptr;  // searches only: the book is never consulted here
    settings.memory_mb = modern ? BENCH_MODERN_MEMORY_MB : BENCH_REFERENCE_MEMORY_MB;

    unsigned long long total_nodes = 0;
    double total_seconds = 0;
    std::printf("%-15s %5s %5s %12s %8s  %s\n", "position", "depth", "ply", "nodes", "move", "seconds");
    for (int i = 0; i < BENCH_POSITION_COUNT; ++i) {
        const BenchPosition& b = BENCH_POSITIONS[i];
        const int depth = (modern ? b.modern_depth : b.reference_depth) + deeper;
        if (list_only) {
            std::printf("%-15s %5d %5d  %s\n", b.name, depth, b.ply, b.fen);
            continue;
        }
        BenchSearch search;
        if (!bench_search(b, depth, modern, search)) {
            std::fprintf(stderr, "bench: bad position %s\n", b.name);
            return 1;
        }
        char text[6];
        move_to_text(search.best, text);
        std::printf("%-15s %5d %5d %12lu %8s  %.3f\n", b.name, depth, b.ply, search.nodes, text, search.seconds);
        total_nodes += search.nodes;
        total_seconds += search.seconds;
    }
    if (list_only) return 0;
    std::printf("total nodes %llu\n", total_nodes);
    std::printf("time %.3f s\n", total_seconds);
    std::printf("nodes/s %.0f\n", total_seconds > 0 ? double(total_nodes) / total_seconds : 0.0);
    return 0;
}
