// The tapered evaluation: a middlegame and an endgame value for each piece
// (material and placement), blended by the game phase counted from the pieces
// on the board, and a bonus for the side to move. Its weights
// (tapered_weights.cpp) are fitted to game results by tools/tune. Every
// term belongs to one piece on one square, so a move changes the score by
// what its own word says: a search may keep the score along its line with
// tapered_after_move instead of counting it afresh at each node.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace korvan {

// Phase weights of the pieces, indexed by PieceCode: a full set of pieces
// (no pawns or kings) counts TAPERED_PHASE_MAX, bare kings 0. A board with
// more (promotions) blends as a full set.
constexpr int TaperedPhaseWeight[9] = {0, 0, 0, 1, 1, 2, 4, 0, 0};
constexpr int TAPERED_PHASE_MAX = 24;

// A middlegame and an endgame value in centipawns.
struct TaperedPair {
    int16_t mg;
    int16_t eg;
};

// The weights: material by kind, placement by kind and table index (the board
// as White sees it, a8 first: square ^ 56 for White, the square itself for
// Black), and the side to move's bonus. Indexed by PieceCode - PAWN.
constexpr int TAPERED_KINDS = 6;
struct TaperedWeights {
    TaperedPair material[TAPERED_KINDS];
    TaperedPair placement[TAPERED_KINDS][64];
    int16_t tempo;
};

// The weights the build compiles (tapered_weights.cpp).
extern const TaperedWeights TaperedTuned;

constexpr int tapered_index(Square s, int colour) { return colour == WHITE ? s ^ 56 : s; }

// The running sums of the evaluation, from White's view: middlegame and
// endgame sums, and the phase count (not capped).
struct TaperedScore {
    int32_t mg = 0;
    int32_t eg = 0;
    int32_t phase = 0;
    bool operator==(const TaperedScore&) const = default;
};

// The sums of a position worked out from its pieces.
TaperedScore tapered_terms(const Position& p);

// The sums after side plays m (a generated move word, castling included) on
// the position whose sums are s; the position itself is not needed.
TaperedScore tapered_after_move(const TaperedScore& s, Move m, int side);

// The blended score of the sums from side's view, the bonus to move included.
int tapered_blend(const TaperedScore& s, int side);

// The evaluation of p from side's view (side to move), worked out from scratch.
int evaluate_tapered(const Position& p, int side);

}  // namespace korvan
