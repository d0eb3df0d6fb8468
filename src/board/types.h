// Board and move representation shared by every part of the engine.
#pragma once

#include <cstdint>

// The hot functions of the i386 build come twice, for the i686 baseline and
// for processors with SSE2 (64-bit values in vector registers), and the
// dynamic loader picks one at start-up: the same results either way.
#if defined(__GNUC__) && !defined(__clang__) && defined(__i386__) && !defined(__SSE2__) && defined(__linux__) && \
    !defined(__SANITIZE_ADDRESS__)
#define KORVAN_HOT __attribute__((target_clones("sse2", "default")))
#else
#define KORVAN_HOT
#endif

// The 32-bit build (i386), where a 64-bit word takes two registers and some
// sizes differ; 0 in the 64-bit build.
#if UINTPTR_MAX > 0xFFFFFFFFu
#define KORVAN_32BIT 0
#else
#define KORVAN_32BIT 1
#endif

namespace korvan {

using Bitboard = uint64_t;
using Square = int;          // 0..63, a1 = 0, h1 = 7, a8 = 56, h8 = 63
using Move = uint64_t;       // packed move word, layout below
using PositionKey = uint64_t;
using PieceCode = int;

// Colours double as the indices of the two colour words of a Position.
constexpr int WHITE = 0;
constexpr int BLACK = 1;

// Piece kinds double as the indices of the kind words of a Position.
constexpr PieceCode PAWN = 2;
constexpr PieceCode KNIGHT = 3;
constexpr PieceCode BISHOP = 4;
constexpr PieceCode ROOK = 5;
constexpr PieceCode QUEEN = 6;
constexpr PieceCode KING = 7;
constexpr PieceCode EMPTY = 8;  // also the scratch word, 0 between operations

// The remaining words of a Position.
constexpr int CASTLING = 9;
constexpr int KEY = 10;
constexpr int SCORE = 11;
constexpr int POSITION_WORDS = 12;

constexpr uint64_t CASTLE_WK = 1;
constexpr uint64_t CASTLE_WQ = 2;
constexpr uint64_t CASTLE_BK = 4;
constexpr uint64_t CASTLE_BQ = 8;

// 12 words (colour sets, kind sets, scratch, castling, key, score) followed by
// the kind standing on each square. No side to move, no en passant square:
// both travel with the callers.
struct Position {
    uint64_t words[POSITION_WORDS];
    uint64_t squares[64];
};

constexpr int other_side(int side) { return side == 0 ? 1 : 0; }

// Move word:
//   bits  0-5  from          bits  6-11 to          bits 12-17 capture square
//   bits 18-21 piece         bits 22-25 placed      bits 26-29 captured
//   bits 30-33 castling rights before the move
//   bits 34-63 order score, a signed 16-bit value stored sign-extended
// Bits 0-29 are the move's identity.
constexpr Move NO_MOVE = 0;
constexpr Move MOVE_IDENTITY_MASK = (Move(1) << 30) - 1;
constexpr int MAX_MOVES = 218;
using MoveList = Move[MAX_MOVES];

constexpr Move build_move(Square from, Square to, Square capture_square, PieceCode piece,
                          PieceCode placed, PieceCode captured, uint64_t castling) {
    return Move(from) | (Move(to) << 6) | (Move(capture_square) << 12) | (Move(piece) << 18) |
           (Move(placed) << 22) | (Move(captured) << 26) | (Move(castling & 15) << 30);
}

// build_move and with_order_score in one step, put together from two 32-bit
// halves so that 32-bit targets need no 64-bit shifts.
constexpr Move build_scored_move(Square from, Square to, Square capture_square, PieceCode piece, PieceCode placed,
                                 PieceCode captured, uint64_t castling, int16_t score) {
    const uint32_t low = uint32_t(from) | (uint32_t(to) << 6) | (uint32_t(capture_square) << 12) |
                         (uint32_t(piece) << 18) | (uint32_t(placed) << 22) | (uint32_t(captured) << 26) |
                         (uint32_t(castling & 3) << 30);
    const uint32_t high = uint32_t((castling >> 2) & 3) | (uint32_t(int32_t(score)) << 2);
    return (Move(high) << 32) | low;
}

// Bits 0-29 are read from the low 32-bit half alone, so that 32-bit targets
// shift one register instead of a pair; 64-bit targets read the whole word.
#if !KORVAN_32BIT
constexpr Move move_low(Move m) { return m; }
#else
constexpr uint32_t move_low(Move m) { return uint32_t(m); }
#endif
// How a hot function that is not inlined takes a 64-bit word (a move, a key):
// i386 passes such an argument as two 32-bit pushes, which an SSE2 load of the
// whole word cannot take straight from the store queue, so 32-bit targets pass
// its address; 64-bit targets pass it in a register.
#if !KORVAN_32BIT
using WordArgument = uint64_t;
#else
using WordArgument = const uint64_t&;
#endif

constexpr Square move_from(Move m) { return Square(move_low(m) & 63); }
constexpr Square move_to(Move m) { return Square((move_low(m) >> 6) & 63); }
constexpr Square move_capture_square(Move m) { return Square((move_low(m) >> 12) & 63); }
constexpr PieceCode move_piece(Move m) { return PieceCode((move_low(m) >> 18) & 15); }
constexpr PieceCode move_placed(Move m) { return PieceCode((move_low(m) >> 22) & 15); }
constexpr PieceCode move_captured(Move m) { return PieceCode((move_low(m) >> 26) & 15); }
constexpr uint64_t move_castling(Move m) { return (m >> 30) & 15; }
constexpr int16_t move_order_score(Move m) { return int16_t(uint16_t(m >> 34)); }
constexpr Move move_identity(Move m) { return m & MOVE_IDENTITY_MASK; }
// A capture or a pawn move: no position before it can come again after it.
// NO_MOVE (captured field 0) is neither.
constexpr bool move_is_irreversible(Move m) {
    return move_piece(m) == PAWN || unsigned(move_captured(m) - PAWN) < unsigned(EMPTY - PAWN);
}
constexpr bool same_move(Move a, Move b) { return move_identity(a) == move_identity(b); }

constexpr Move with_order_score(Move m, int16_t score) {
    return (m & ((Move(1) << 34) - 1)) | (Move(int64_t(score)) << 34);
}
constexpr Move with_castling(Move m, uint64_t castling) {
    return (m & ~(Move(15) << 30)) | (Move(castling & 15) << 30);
}
// The same move with another piece placed on its target (a promotion's choice).
constexpr Move with_placed(Move m, PieceCode placed) {
    return (m & ~(Move(15) << 22)) | (Move(placed & 15) << 22);
}

// A pawn move of two ranks: the only source of en passant.
constexpr bool is_double_pawn_push(Move m) {
    return move_piece(m) == PAWN && (move_to(m) - move_from(m) == 16 || move_from(m) - move_to(m) == 16);
}

}  // namespace korvan
