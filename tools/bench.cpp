// Fixed-depth searches over a fixed set of positions: prints each position's
// node count, the total (a signature of the search: any change to move
// generation, ordering, evaluation or the search shows up in it) and the speed.
//
//   bench                          run the whole set
//   bench --threads N              run the whole set with N search threads: the
//                                  time to the same depths (the node counts, and
//                                  so the total, vary from run to run then)
//   bench [--threads N] --deeper K each search K plies deeper than the set's
//   bench --list                   print the positions, depths and game plies only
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
#include "search/search.h"
#include "search/table.h"

using namespace korvan;

namespace {

// A position searched to a fixed depth. A non-zero ply starts the search that
// many half-moves into a game whose key history is filled with made-up keys of
// earlier positions, so the repetition test walks a long history as it does
// late in a real game.
struct BenchPosition {
    const char* name;
    const char* fen;
    int depth;
    int ply;
};

const BenchPosition BENCH_POSITIONS[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8, 0},
    {"open-game", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 7, 0},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 6, 0},
    {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPP1/R4RK1 w - - 0 10", 6, 0},
    {"queens-gambit", "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 3 4", 7, 0},
    {"promotion-race", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 6, 0},
    {"rook-endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 10, 0},
    {"pawn-endgame", "8/8/1p1k4/1P6/2PK4/8/8/8 w - - 0 1", 14, 0},
    {"queen-vs-rook", "8/8/8/4k3/8/8/3QK3/7r w - - 0 1", 8, 0},
    {"tactics", "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 6, 0},
    {"late-middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPP1/R4RK1 w - - 0 10", 6, 200},
    {"late-rook-end", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 10, 400},
    {"late-queen-end", "8/8/8/4k3/8/8/3QK3/7r w - - 0 1", 8, 300},
};

// Runs one quiet search to the depth, without book or clock.
unsigned long search_quietly(Position& p, int side, int ply, int depth, Move& best) {
    SearchLimits limits;
    limits.depth_limit = depth;
    limits.use_book = false;
    best = search_with_limits(p, side, NO_MOVE, ply, limits).best;
    return searched_nodes();
}

// Keys of a made-up game before the searched position: one fixed stream of
// well-mixed values, none of them a key the search meets.
void fill_key_history(int ply) {
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < ply; ++i) {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        KeyHistory[i] = z ^ (z >> 31);
    }
}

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
    set_search_threads(threads);
    const bool list_only = argc > 1 && std::strcmp(argv[1], "--list") == 0;
    book_file = nullptr;  // searches only: the book is never consulted here

    unsigned long long total_nodes = 0;
    double total_seconds = 0;
    std::printf("%-15s %5s %5s %12s %8s  %s\n", "position", "depth", "ply", "nodes", "move", "seconds");
    for (const BenchPosition& b : BENCH_POSITIONS) {
        if (list_only) {
            std::printf("%-15s %5d %5d  %s\n", b.name, b.depth + deeper, b.ply, b.fen);
            continue;
        }
        int side = WHITE;
        if (!parse_fen(b.fen, game.game_position, side)) {
            std::fprintf(stderr, "bench: bad position %s\n", b.name);
            return 1;
        }
        game.side_to_move = side;
        game.game_ply = b.ply;
        game.last_move = NO_MOVE;
        fill_key_history(b.ply);
        allocate_transposition_table();
        // The system hands the table out as untouched zero pages; fault them in
        // before the clock starts, so the figures measure the search alone.
        std::memset(static_cast<void*>(tt_table), 0, sizeof(TableSlot) * tt_entries);

        Move best = NO_MOVE;
        const auto start = std::chrono::steady_clock::now();
        const unsigned long nodes = search_quietly(game.game_position, side, b.ply, b.depth + deeper, best);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char text[6];
        move_to_text(best, text);
        std::printf("%-15s %5d %5d %12lu %8s  %.3f\n", b.name, b.depth + deeper, b.ply, nodes, text, seconds);
        total_nodes += nodes;
        total_seconds += seconds;
    }
    if (list_only) return 0;
    std::printf("total nodes %llu\n", total_nodes);
    std::printf("time %.3f s\n", total_seconds);
    std::printf("nodes/s %.0f\n", total_seconds > 0 ? double(total_nodes) / total_seconds : 0.0);
    return 0;
}
