// Fixed-depth searches over a fixed set of positions: prints each position's
// node count, the total (a signature of the search: any change to move
// generation, ordering, evaluation or the search shows up in it) and the speed.
//
//   bench            run the whole set
//   bench --list     print the positions and depths only

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/notation.h"
#include "book/book.h"
#include "game/state.h"
#include "search/search.h"

using namespace korvan;

namespace {

struct BenchPosition {
    const char* name;
    const char* fen;
    int depth;
};

const BenchPosition BENCH_POSITIONS[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 7},
    {"open-game", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 6},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5},
    {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPP1/R4RK1 w - - 0 10", 5},
    {"queens-gambit", "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 3 4", 6},
    {"promotion-race", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5},
    {"rook-endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 9},
    {"pawn-endgame", "8/8/1p1k4/1P6/2PK4/8/8/8 w - - 0 1", 12},
    {"queen-vs-rook", "8/8/8/4k3/8/8/3QK3/7r w - - 0 1", 7},
    {"tactics", "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 5},
};

// Runs one search with its progress lines sent to /dev/null.
unsigned long search_silently(Position& p, int side, int depth, Move& best) {
    std::fflush(stdout);
    const int saved = dup(1);
    const int sink = open("/dev/null", O_WRONLY);
    if (saved >= 0 && sink >= 0) dup2(sink, 1);
    best = search_root(p, side, depth, NO_MOVE);
    std::fflush(stdout);
    if (saved >= 0) dup2(saved, 1), close(saved);
    if (sink >= 0) close(sink);
    return node_count;
}

}  // namespace

int main(int argc, char** argv) {
    const bool list_only = argc > 1 && std::strcmp(argv[1], "--list") == 0;
    init_attack_tables();
    init_step_tables();
    book_file = nullptr;  // searches only: the book is never consulted here
    settings.move_time_budget_ms = 1 << 30;

    unsigned long long total_nodes = 0;
    double total_seconds = 0;
    std::printf("%-15s %5s %12s %8s  %s\n", "position", "depth", "nodes", "move", "seconds");
    for (const BenchPosition& b : BENCH_POSITIONS) {
        if (list_only) {
            std::printf("%-15s %5d  %s\n", b.name, b.depth, b.fen);
            continue;
        }
        char line[LINE_BUFFER_SIZE];
        std::snprintf(line, sizeof line, "setboard %s", b.fen);
        int side = WHITE;
        if (!parse_setboard(line, game.game_position, side)) {
            std::fprintf(stderr, "bench: bad position %s\n", b.name);
            return 1;
        }
        game.side_to_move = side;
        game.game_ply = 0;
        game.last_move = NO_MOVE;
        allocate_transposition_table();
        // The system hands the table out as untouched zero pages; fault them in
        // before the clock starts, so the figures measure the search alone.
        std::memset(static_cast<void*>(tt_table), 0, sizeof(TranspositionEntry) * tt_entries);

        Move best = NO_MOVE;
        const auto start = std::chrono::steady_clock::now();
        const unsigned long nodes = search_silently(game.game_position, side, b.depth, best);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char text[6];
        move_to_text(best, text);
        std::printf("%-15s %5d %12lu %8s  %.3f\n", b.name, b.depth, nodes, text, seconds);
        total_nodes += nodes;
        total_seconds += seconds;
    }
    if (list_only) return 0;
    std::printf("total nodes %llu\n", total_nodes);
    std::printf("time %.3f s\n", total_seconds);
    std::printf("nodes/s %.0f\n", total_seconds > 0 ? double(total_nodes) / total_seconds : 0.0);
    return 0;
}
