/*
 * Builds a position's key from scratch by XORing together one random word per piece and the
 * castling, en passant and turn terms, so their order does not matter.
 */
#include "board/board.h"

namespace korvan {

PositionKey compute_key(const Position& p, int side, Move previous_move) {
    PositionKey k = 0;
    for (int colour = WHITE; colour <= BLACK; ++colour) {
        for (PieceCode kind = PAWN; kind <= KING; ++kind) {
            Bitboard pieces = p.words[colour] & p.words[kind];
            while (pieces) k ^= random_piece(kind, colour, pop_lowest(pieces));
        }
    }
    k ^= castling_key(p.words[CASTLING]);
    k ^= en_passant_key(p, side, previous_move);
    if (side == WHITE) k ^= Random64[RANDOM_TURN];
    return k;
}

}  // namespace korvan
