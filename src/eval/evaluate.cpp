#include "board/board.h"
#include "eval/eval.h"

namespace korvan {

int16_t evaluate(Position& p, const uint64_t* squares, int side, int mate_test, int ply) {
    (void)squares;  // the move test reads the position's own squares
    if (mate_test && has_no_legal_move(p, side, NO_MOVE, 1))
        return int16_t(side == WHITE ? ply - MATE_SCORE : MATE_SCORE - ply);
    int16_t sum = 0;
    for (int colour = WHITE; colour <= BLACK; ++colour) {
        for (PieceCode kind = PAWN; kind <= KING; ++kind) {
            Bitboard pieces = p.words[colour] & p.words[kind];
            while (pieces) sum = int16_t(sum + piece_value(p, colour, kind, pop_lowest(pieces)));
        }
    }
    return sum;
}

}  // namespace korvan
