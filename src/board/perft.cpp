#include "board/board.h"

namespace korvan {

KORVAN_HOT uint64_t perft(Position& p, int side, Move previous_move, int depth) {
    MoveContext context;
    prepare_moves(p, side, previous_move, in_check(p, side), context);
    if (depth <= 1) return uint64_t(count_legal_moves(p, context));
    // The sum does not depend on the order of the moves: no sort.
    MoveList list;
    const int count = generate_unsorted(p, context, list);
    uint64_t leaves = 0;
    for (int i = 0; i < count; ++i) {
        make_move(p, list[i], side, 0, previous_move);
        leaves += perft(p, other_side(side), list[i], depth - 1);
        unmake_move(p, list[i], side, 0, 0);
    }
    return leaves;
}

// The same count over every legal move by the rules (all four promotions,
// castling with only the rook attacked), as the modern search plays them.
uint64_t perft_by_rules(Position& p, int side, Move previous_move, int depth) {
    MoveList list;
    const int count = generate_legal_moves(p, side, previous_move, list);
    if (depth <= 1) return uint64_t(count);
    uint64_t leaves = 0;
    for (int i = 0; i < count; ++i) {
        make_move(p, list[i], side, 0, previous_move);
        leaves += perft_by_rules(p, other_side(side), list[i], depth - 1);
        unmake_move(p, list[i], side, 0, 0);
    }
    return leaves;
}

}  // namespace korvan
