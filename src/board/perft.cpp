#include "board/board.h"

namespace korvan {

uint64_t perft(Position& p, int side, Move previous_move, int depth) {
    MoveList list;
    const int count = generate_moves(p, list, side, previous_move, 0);
    if (depth <= 1) return uint64_t(count);
    uint64_t leaves = 0;
    for (int i = 0; i < count; ++i) {
        make_move(p, list[i], side, 0, previous_move);
        leaves += perft(p, other_side(side), list[i], depth - 1);
        unmake_move(p, list[i], side, 0, 0);
    }
    return leaves;
}

}  // namespace korvan
