#include "board/board.h"

namespace korvan {

namespace {

// Plays the move without key or score work and tests the mover's king.
inline bool leaves_king_safe(Position& p, Move m, int side) {
    make_move(p, m, side, 0, NO_MOVE);
    const Square king = bit_scan(p.words[side] & p.words[KING]);
    const bool safe = !square_attacked(p, other_side(side), king);
    unmake_move(p, m, side, 0, 0);
    return safe;
}

inline Move scored(Move m, int score) { return with_order_score(m, int16_t(score)); }

}  // namespace

void sort_moves(Move* list, int count) {
    // Insertion sort: stable, allocation-free and quick on lists of this size.
    for (int i = 1; i < count; ++i) {
        const Move m = list[i];
        const int16_t score = move_order_score(m);
        int j = i;
        while (j > 0 && move_order_score(list[j - 1]) < score) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = m;
    }
}

int generate_moves(Position& p, Move* list, int side, Move previous_move, int captures_only) {
    const int other = other_side(side);
    const Bitboard own = p.words[side];
    const Bitboard enemy = p.words[other];
    const Bitboard occupancy = own | enemy;
    const Bitboard empty = ~occupancy;
    const Bitboard quiet_targets = captures_only ? 0 : empty;
    const uint64_t castling = p.words[CASTLING] & 15;
    const Bitboard last_rank = side == WHITE ? 0xFF00000000000000ULL : 0xFFULL;
    int count = 0;

    for (PieceCode kind = PAWN; kind <= KING; ++kind) {
        Bitboard pieces = own & p.words[kind];
        while (pieces) {
            const Square from = pop_lowest(pieces);
            Bitboard targets;
            switch (kind) {
                case PAWN:
                    if (side == WHITE) {
                        targets = StepAttacks[STEP_WHITE_CAPTURE][from] & enemy;
                        if (!captures_only) {
                            targets |= StepAttacks[STEP_WHITE_PUSH][from] & empty;
                            if (from >= 8 && from < 16 && (empty & SetMask[from + 8]) && (empty & SetMask[from + 16]))
                                targets |= SetMask[from + 16];
                        }
                    } else {
                        targets = StepAttacks[STEP_BLACK_CAPTURE][from] & enemy;
                        if (!captures_only) {
                            targets |= StepAttacks[STEP_BLACK_PUSH][from] & empty;
                            if (from >= 48 && from < 56 && (empty & SetMask[from - 8]) && (empty & SetMask[from - 16]))
                                targets |= SetMask[from - 16];
                        }
                    }
                    break;
                case KNIGHT: targets = StepAttacks[STEP_KNIGHT][from]; break;
                case BISHOP: targets = bishop_attacks(from, occupancy); break;
                case ROOK: targets = rook_attacks(from, occupancy); break;
                case QUEEN: targets = queen_attacks(from, occupancy); break;
                default: targets = StepAttacks[STEP_KING][from]; break;
            }
            targets = (targets & quiet_targets) | (targets & enemy);
            while (targets) {
                const Square to = pop_lowest(targets);
                const PieceCode captured = PieceCode(p.squares[to]);
                const PieceCode placed = (kind == PAWN && (last_rank & SetMask[to])) ? QUEEN : kind;
                Move m = build_move(from, to, to, kind, placed, captured, castling);
                if (captured == EMPTY)
                    m = scored(m, piece_square_value(placed, to, side) - piece_square_value(kind, from, side));
                else
                    m = scored(m, 16 * MaterialValue[captured] - MaterialValue[placed]);
                if (leaves_king_safe(p, m, side)) list[count++] = m;
            }
        }
    }

    // En passant, only straight after the enemy's double step.
    if (is_double_pawn_push(previous_move)) {
        const Square pushed = move_to(previous_move);
        const Bitboard fifth_rank = side == WHITE ? 0x000000FF00000000ULL : 0x00000000FF000000ULL;
        Bitboard beside = 0;
        if (pushed % 8 > 0) beside |= SetMask[pushed - 1];
        if (pushed % 8 < 7) beside |= SetMask[pushed + 1];
        Bitboard candidates = beside & fifth_rank & own & p.words[PAWN];
        const Square to = side == WHITE ? pushed + 8 : pushed - 8;
        while (candidates) {
            const Square from = pop_lowest(candidates);
            const PieceCode captured = PieceCode(p.squares[pushed]);
            const Move m = scored(build_move(from, to, pushed, PAWN, PAWN, captured, castling),
                                  16 * MaterialValue[captured] - MaterialValue[PAWN]);
            if (leaves_king_safe(p, m, side)) list[count++] = m;
        }
    }

    if (!captures_only) {
        const Square k = bit_scan(own & p.words[KING]);
        const Square home = side == WHITE ? 4 : 60;
        const uint64_t king_side = side == WHITE ? CASTLE_WK : CASTLE_BK;
        const uint64_t queen_side = side == WHITE ? CASTLE_WQ : CASTLE_BQ;
        if (k == home && (castling & (king_side | queen_side)) && !square_attacked(p, other, k)) {
            if ((castling & king_side) && p.squares[k + 1] == EMPTY && p.squares[k + 2] == EMPTY &&
                p.squares[k + 3] == ROOK && (own & SetMask[k + 3]) && !square_attacked(p, other, k + 1) &&
                !square_attacked(p, other, k + 2) && !square_attacked(p, other, k + 3)) {
                const int score = piece_square_value(KING, k, side) + piece_square_value(ROOK, k + 3, side) -
                                  piece_square_value(ROOK, k + 1, side) - piece_square_value(KING, k + 2, side);
                list[count++] = scored(build_move(k, k + 2, k + 2, KING, KING, EMPTY, castling), score);
            }
            if ((castling & queen_side) && p.squares[k - 1] == EMPTY && p.squares[k - 2] == EMPTY &&
                p.squares[k - 3] == EMPTY && p.squares[k - 4] == ROOK && (own & SetMask[k - 4]) &&
                !square_attacked(p, other, k - 1) && !square_attacked(p, other, k - 2) &&
                !square_attacked(p, other, k - 3) && !square_attacked(p, other, k - 4)) {
                const int score = piece_square_value(KING, k, side) + piece_square_value(ROOK, k - 4, side) -
                                  piece_square_value(ROOK, k - 1, side) - piece_square_value(KING, k - 2, side);
                list[count++] = scored(build_move(k, k - 2, k - 2, KING, KING, EMPTY, castling), score);
            }
        }
    }

    sort_moves(list, count);
    return count;
}

int has_no_legal_move(Position& p, int side, Move previous_move, int enabled) {
    if (!enabled) return 0;
    MoveList list;
    const int count = generate_moves(p, list, side, previous_move, 0);
    if (count == 0) return 1;
    for (int i = 0; i < count; ++i)
        if (leaves_king_safe(p, list[i], side)) return 0;
    return 1;
}

}  // namespace korvan
