/*
 * Scores a position by summing signed middlegame and endgame values of its pieces, then blending
 * them into one number for the side to move. The sums come either from the whole board or from the
 * sums before a move, and both routes use the same add step, so they agree. Phase, side and tempo
 * are applied last, outside the sums that are carried along.
 */
#include "eval/tapered.h"

#include "board/board.h"

namespace korvan {

namespace {

// One piece's middlegame and endgame values with material, signed (negative for Black).
struct SignedPair {
    int32_t mg;
    int32_t eg;
};

inline SignedPair piece_pair(PieceCode kind, int colour, Square s) {
    const TaperedPair& m = TaperedTuned.material[kind - PAWN];
    const TaperedPair& q = TaperedTuned.placement[kind - PAWN][tapered_index(s, colour)];
    const int32_t mg = m.mg + q.mg, eg = m.eg + q.eg;
    return colour == WHITE ? SignedPair{mg, eg} : SignedPair{-mg, -eg};
}

inline void add_piece(TaperedScore& s, PieceCode kind, int colour, Square square) {
    const SignedPair v = piece_pair(kind, colour, square);
    s.mg += v.mg;
    s.eg += v.eg;
    // Phase grows for both colours alike, unlike the signed sums above.
    s.phase += TaperedPhaseWeight[kind];
}

inline void remove_piece(TaperedScore& s, PieceCode kind, int colour, Square square) {
    const SignedPair v = piece_pair(kind, colour, square);
    s.mg -= v.mg;
    s.eg -= v.eg;
    s.phase -= TaperedPhaseWeight[kind];
}

}  // namespace

TaperedScore tapered_terms(const Position& p) {
    TaperedScore s;
    for (int colour = WHITE; colour <= BLACK; ++colour)
        for (PieceCode kind = PAWN; kind <= KING; ++kind) {
            Bitboard pieces = p.words[colour] & p.words[kind];
            while (pieces) add_piece(s, kind, colour, pop_lowest(pieces));
        }
    return s;
}

TaperedScore tapered_after_move(const TaperedScore& before, Move m, int side) {
    TaperedScore s = before;
    const Square from = move_from(m), to = move_to(m);
    const PieceCode piece = move_piece(m), captured = move_captured(m);
    // Here the to square is where the side's own rook stands, so the general path below would
    // misplace the king.
    if (is_chess960_castling(m)) {
        remove_piece(s, KING, side, from);
        remove_piece(s, ROOK, side, to);
        add_piece(s, KING, side, chess960_king_target(m));
        add_piece(s, ROOK, side, chess960_rook_target(m));
        return s;
    }
    remove_piece(s, piece, side, from);
    // On a promotion the placed piece differs from the moved one: a pawn of phase weight 0 leaves
    // and a queen adds 4.
    add_piece(s, move_placed(m), side, to);
    if (captured != EMPTY) remove_piece(s, captured, other_side(side), move_capture_square(m));
    if (is_castling(m)) {
        // With the king going from 4 to 6 the rook goes from 7 to 5; from 4 to 2, it goes from 0
        // to 3.
        remove_piece(s, ROOK, side, to > from ? from + 3 : from - 4);
        add_piece(s, ROOK, side, to > from ? to - 1 : to + 1);
    }
    return s;
}

int tapered_blend(const TaperedScore& s, int side) {
    // Without the cap, a phase of 28 would weigh the endgame sum by -4.
    const int32_t phase = s.phase > TAPERED_PHASE_MAX ? TAPERED_PHASE_MAX : s.phase;
    // Division rounds toward zero, so a colour-flipped position scores the exact negative.
    const int32_t white = (s.mg * phase + s.eg * (TAPERED_PHASE_MAX - phase)) / TAPERED_PHASE_MAX;
    // Tempo is added after the sign is turned, so both colours get the same bonus.
    return (side == WHITE ? white : -white) + TaperedTuned.tempo;
}

int evaluate_tapered(const Position& p, int side) { return tapered_blend(tapered_terms(p), side); }

}  // namespace korvan
