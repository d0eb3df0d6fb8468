#include "board/board.h"
#include "eval/eval.h"

namespace korvan {

KORVAN_HOT int16_t evaluate(Position& p, const uint64_t* squares, int side, int mate_test, int ply) {
    (void)squares;  // the move test reads the position's own squares
    if (mate_test && has_no_legal_move(p, side, NO_MOVE, 1))
        return int16_t(side == WHITE ? ply - MATE_SCORE : MATE_SCORE - ply);
    return material_score(p);
}

}  // namespace korvan
