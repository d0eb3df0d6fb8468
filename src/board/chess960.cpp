// Castling from shuffled start positions (Chess960): the game's squares, and
// the king's and rook's moves of a castling, made, taken back and keyed.
#include "board/board.h"

namespace korvan {

CastlingSetup castling_setup;

void set_castling_rooks(const CastlingRooks& rooks) {
    CastlingSetup setup;
    setup.rooks = rooks;
    for (int right = 0; right < 4; ++right) {
        const int colour = right / 2;
        setup.lost[rooks.rook[right]] |= uint64_t(1) << right;
        setup.lost[rooks.king[colour]] |= uint64_t(3) << (2 * colour);
        setup.shuffled = setup.shuffled || rooks.rook[right] != ORDINARY_CASTLING_ROOKS.rook[right] ||
                         rooks.king[colour] != ORDINARY_CASTLING_ROOKS.king[colour];
    }
    castling_setup = setup;
}

PositionKey chess960_castling_key(Move m, int side) {
    return random_piece(KING, side, move_from(m)) ^ random_piece(KING, side, chess960_king_target(m)) ^
           random_piece(ROOK, side, move_to(m)) ^ random_piece(ROOK, side, chess960_rook_target(m));
}

namespace {

// Lifts side's king and rook off their squares and sets them down on the
// others (a king or rook may stay where it is, or land where the other stood).
void move_king_and_rook(Position& p, int side, Square king_from, Square rook_from, Square king_to, Square rook_to,
                        int update_flag) {
    ScoreUpdate score{p};
    if (update_flag) {
        score.sub(piece_value(p, side, KING, king_from));
        score.sub(piece_value(p, side, ROOK, rook_from));
    }
    p.words[side] &= ClearMask[king_from] & ClearMask[rook_from];
    p.words[KING] &= ClearMask[king_from];
    p.words[ROOK] &= ClearMask[rook_from];
    p.squares[king_from] = EMPTY;
    p.squares[rook_from] = EMPTY;
    p.words[side] |= SetMask[king_to] | SetMask[rook_to];
    p.words[KING] |= SetMask[king_to];
    p.words[ROOK] |= SetMask[rook_to];
    p.squares[king_to] = KING;
    p.squares[rook_to] = ROOK;
    if (update_flag) {
        score.add(piece_value(p, side, KING, king_to));
        score.add(piece_value(p, side, ROOK, rook_to));
        score.finish();
    }
    p.words[EMPTY] = 0;
}

}  // namespace

void make_chess960_castling(Position& p, Move m, int side, int update_flag, PositionKey new_key) {
    if (update_flag) p.words[KEY] = new_key;
    move_king_and_rook(p, side, move_from(m), move_to(m), chess960_king_target(m), chess960_rook_target(m), update_flag);
    p.words[CASTLING] = rights_after(p.words[CASTLING], KING, side, move_from(m), EMPTY, move_to(m));
}

void unmake_chess960_castling(Position& p, Move m, int side, int update_flag, PositionKey saved_key) {
    move_king_and_rook(p, side, chess960_king_target(m), chess960_rook_target(m), move_from(m), move_to(m), update_flag);
    p.words[CASTLING] = move_castling(m);
    if (update_flag) p.words[KEY] = saved_key;
}

}  // namespace korvan
