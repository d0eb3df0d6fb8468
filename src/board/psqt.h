// Piece values: material, piece-square tables and the doubled-pawn term, the
// terms make/unmake keep in the position's running score and move ordering
// reads. Every value is in centipawns from White's point of view.
#pragma once

#include "board/attacks.h"
#include "board/types.h"

namespace korvan {

constexpr int16_t DOUBLED_PAWN_PENALTY = 10;

// Indexed by PieceCode; codes 0, 1 and EMPTY are worth nothing.
constexpr int16_t MaterialValue[9] = {0, 0, 100, 400, 400, 600, 1200, 0, 0};

// Tables are read with a table index: the square for Black, square ^ 63 for White.
constexpr int16_t SquareBonus[64] = {
    0, 0, 5,  5,  5,  5,  0, 0,  //
    5, 0, 5,  5,  5,  5,  0, 5,  //
    0, 0, 10, 5,  5,  10, 0, 0,  //
    0, 5, 5,  10, 10, 5,  5, 0,  //
    0, 5, 5,  10, 10, 5,  5, 0,  //
    0, 0, 10, 5,  5,  10, 0, 0,  //
    0, 0, 5,  5,  5,  5,  0, 0,  //
    0, 0, 5,  5,  5,  5,  0, 0,
};

// Indexed by PieceCode, then table index. Rows 0, 1 and EMPTY are all zero.
constexpr int16_t PieceSquareTable[9][64] = {
    {},
    {},
    {
        // PAWN
        0,  0,  0,  0,  0,  0,  0,  0,   //
        50, 50, 50, 50, 50, 50, 50, 50,  //
        30, 30, 30, 30, 30, 30, 30, 30,  //
        5,  5,  5,  10, 10, 5,  5,  5,   //
        3,  3,  3,  8,  8,  3,  3,  3,   //
        2,  2,  2,  2,  2,  2,  2,  2,   //
        0,  0,  0,  -5, -5, 0,  0,  0,   //
        0,  0,  0,  0,  0,  0,  0,  0,
    },
    {
        // KNIGHT
        -50, -40, -30, -30, -30, -30, -40, -50,  //
        -40, -20, 0,   0,   0,   0,   -20, -40,  //
        -30, 0,   10,  15,  15,  10,  0,   -30,  //
        -30, 5,   15,  20,  20,  15,  5,   -30,  //
        -30, 0,   15,  20,  20,  15,  0,   -30,  //
        -30, 5,   10,  15,  15,  10,  5,   -30,  //
        -40, -20, 0,   5,   5,   0,   -20, -40,  //
        -50, -40, -30, -30, -30, -30, -40, -50,
    },
    {
        // BISHOP
        -20, -10, -10, -10, -10, -10, -10, -20,  //
        -10, 0,   0,   0,   0,   0,   0,   -10,  //
        -10, 0,   5,   10,  10,  5,   0,   -10,  //
        -10, 5,   5,   10,  10,  5,   5,   -10,  //
        -10, 0,   10,  10,  10,  10,  0,   -10,  //
        -10, 10,  10,  10,  10,  10,  10,  -10,  //
        -10, 5,   0,   0,   0,   0,   5,   -10,  //
        -20, -10, -10, -10, -10, -10, -10, -20,
    },
    {
        // ROOK
        0,  0,  0,  0,  0,  0,  0,  0,   //
        5,  10, 10, 10, 10, 10, 10, 5,   //
        -5, 0,  0,  0,  0,  0,  0,  -5,  //
        -5, 0,  0,  0,  0,  0,  0,  -5,  //
        -5, 0,  0,  0,  0,  0,  0,  -5,  //
        -5, 0,  0,  0,  0,  0,  0,  -5,  //
        -5, 0,  0,  0,  0,  0,  0,  -5,  //
        0,  0,  0,  5,  5,  0,  0,  0,
    },
    {
        // QUEEN
        -20, -10, -10, -5, -5, -10, -10, -20,  //
        -10, 0,   0,   0,  0,  0,   0,   -10,  //
        -10, 0,   5,   5,  5,  5,   0,   -10,  //
        -5,  0,   5,   5,  5,  5,   0,   -5,   //
        0,   0,   5,   5,  5,  5,   0,   -5,   //
        -10, 5,   5,   5,  5,  5,   0,   -10,  //
        -10, 0,   5,   0,  0,  0,   0,   -10,  //
        -20, -10, -10, -5, -5, -10, -10, -20,
    },
    {},  // KING: placement comes from SquareBonus alone
    {},
};

constexpr int table_index(Square s, int colour) { return colour == WHITE ? s ^ 63 : s; }

// The two tables above read for each colour, kind and square: placement alone,
// and the signed value with material (0 for EMPTY).
constexpr struct ValueTables {
    int16_t placement[2][9][64];
    int16_t value[2][9][64];
    constexpr ValueTables() : placement(), value() {
        for (int colour = WHITE; colour <= BLACK; ++colour)
            for (int kind = 0; kind < 9; ++kind)
                for (int s = 0; s < 64; ++s) {
                    const int i = table_index(s, colour);
                    placement[colour][kind][s] = int16_t(PieceSquareTable[kind][i] + SquareBonus[i]);
                    const int16_t v = int16_t(MaterialValue[kind] + PieceSquareTable[kind][i] + SquareBonus[i]);
                    value[colour][kind][s] = kind == EMPTY ? 0 : colour == WHITE ? v : int16_t(-v);
                }
    }
} PieceTables;

// Placement of a kind on a square for a colour, without material or sign.
inline int16_t piece_square_value(PieceCode kind, Square s, int colour) { return PieceTables.placement[colour][kind][s]; }

// Signed contribution of one piece (negative for Black). Reads the pawn words
// for the doubled-pawn test as they stand now. A pawn on its own first rank has
// no square behind it and pays nothing.
inline int16_t piece_value(const Position& p, int colour, PieceCode kind, Square s) {
    int16_t value = PieceTables.value[colour][kind][s];
    if (kind == PAWN) {
        if (colour == WHITE) {
            if (s >= 8 && (p.words[WHITE] & p.words[PAWN] & SetMask[s - 8])) value = int16_t(value - DOUBLED_PAWN_PENALTY);
        } else if (s < 56 && (p.words[BLACK] & p.words[PAWN] & SetMask[s + 8])) {
            value = int16_t(value + DOUBLED_PAWN_PENALTY);
        }
    }
    return value;
}

// The running score worked out from scratch: the sum of every piece's value.
inline int16_t material_score(const Position& p) {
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
