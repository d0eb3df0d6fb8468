/*
 * Runs the bench positions through the engine's ordinary search entry point and measures move,
 * nodes and time. Each run rebuilds the shared game state, the key history below the root and the
 * transposition table before it searches, so nothing in the table carries over from the position
 * before. These are globals, so a run replaces whatever game was set up.
 */
#include "search/bench.h"

#include <chrono>
#include <cstring>

#include "board/notation.h"
#include "game/state.h"
#include "search/search.h"
#include "search/table.h"

namespace korvan {

// The entries with a non-zero last field repeat earlier positions at the same depths, so a pair
// differs only in the length of the key history before the root.
const BenchPosition BENCH_POSITIONS[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8, 19, 0},
    {"open-game", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 7, 18, 0},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 6, 17, 0},
    {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPP1/R4RK1 w - - 0 10", 6, 19, 0},
    {"queens-gambit", "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 3 4", 7, 18, 0},
    {"promotion-race", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 6, 18, 0},
    {"rook-endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 10, 22, 0},
    {"pawn-endgame", "8/8/1p1k4/1P6/2PK4/8/8/8 w - - 0 1", 14, 30, 0},
    {"queen-vs-rook", "8/8/8/4k3/8/8/3QK3/7r w - - 0 1", 8, 20, 0},
    {"tactics", "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 6, 20, 0},
    {"late-middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPP1/R4RK1 w - - 0 10", 6, 19, 200},
    {"late-rook-end", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 10, 22, 400},
    {"late-queen-end", "8/8/8/4k3/8/8/3QK3/7r w - - 0 1", 8, 20, 300},
};
const int BENCH_POSITION_COUNT = int(sizeof BENCH_POSITIONS / sizeof BENCH_POSITIONS[0]);

namespace {

// Keys of a made-up game before the searched position: one fixed stream of
// well-mixed values, none of them a key the search meets.
void fill_key_history(int ply) {
    // A constant seed gives the same keys on every run, which keeps node counts comparable.
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < ply; ++i) {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        // Fills slots 0 to ply - 1: with ply 200 the last is 199, and the reference search writes
        // the root's own key to slot 200. Ply 0 writes nothing.
        KeyHistory[i] = z ^ (z >> 31);
    }
}

}  // namespace

bool bench_search(const BenchPosition& b, int depth, bool modern, BenchSearch& result) {
    int side = WHITE;
    // On failure result keeps its old values, and the history and table are not touched.
    if (!parse_fen(b.fen, game.game_position, side)) return false;
    game.side_to_move = side;
    game.game_ply = b.ply;
    game.last_move = NO_MOVE;
    fill_key_history(b.ply);
    // Must come before the memset, which uses the table's address and entry count.
    allocate_transposition_table();
    // The system hands the table out as untouched zero pages; fault them in
    // before the clock starts, so the figures measure the search alone.
    std::memset(static_cast<void*>(tt_table), 0, sizeof(TableSlot) * tt_entries);

    SearchLimits limits;
    limits.modern = modern;
    limits.depth_limit = depth;
    // A book hit would return before the first iteration, leaving no search to measure.
    limits.use_book = false;
    const auto start = std::chrono::steady_clock::now();
    result.best = search_with_limits(game.game_position, side, NO_MOVE, b.ply, limits).best;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.nodes = searched_nodes();
    return true;
}

}  // namespace korvan
