// Fuzz harness: arbitrary bytes as book.bin, probed from a few positions and
// played through the search driver as the game would, a book move included.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"

using namespace korvan_fuzz;

namespace {

// Positions with castling rights, an en passant term, promotions and a
// corner capture behind them, each with the line that leads there.
const struct {
    const char* fen;
    const char* moves[4];
} PROBES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {}},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"e2e4", "d7d5", "e4e5", "f7f5"}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {"a2a4"}},
    {"r3k2r/1P4pp/8/8/8/8/6PP/R3K2R w KQkq - 0 1", {"b7a8q"}},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* book = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::tmpfile();
    if (!book) return 0;
    for (const auto& probe : PROBES) {
        reset_harness();
        book_file = book;
        Position& p = game.game_position;
        if (!parse_fen(probe.fen, p, game.side_to_move)) __builtin_trap();
        for (const char* text : probe.moves) {
            if (!text) break;
            const Move m = parse_move(text, p.squares, game.side_to_move, p.words[CASTLING] & 15);
            make_move(p, m, game.side_to_move, 1, game.last_move);
            game.last_move = m;
            game.side_to_move = other_side(game.side_to_move);
            ++game.game_ply;
        }
        const Position before = p;
        const Move chosen = search_root(p, game.side_to_move, 1, game.last_move);
        // The search leaves the game position as it found it, and whatever the
        // book says, the move played is one of the position's own.
        if (std::memcmp(&before, &p, sizeof p) != 0) __builtin_trap();
        MoveList list;
        const int count = generate_moves(p, list, game.side_to_move, game.last_move, 0);
        bool legal = chosen == NO_MOVE && count == 0;
        for (int i = 0; i < count; ++i) legal = legal || same_move(list[i], chosen);
        if (!legal) __builtin_trap();
    }
    book_file = nullptr;
    std::fclose(book);
    return 0;
}
