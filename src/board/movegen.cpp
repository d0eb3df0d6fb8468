#include <cstdint>

#include "board/board.h"

namespace korvan {

namespace {

// The pieces of one side, for the legality test of the other side's moves.
struct Attackers {
    Bitboard rooks_queens;    // its straight sliders
    Bitboard bishops_queens;  // its diagonal sliders
    Bitboard knights, pawns, king;
    int pawn_row;             // its pawns' capture row of StepAttackers
};

inline Attackers attackers_of(const Position& p, int attacker) {
    const Bitboard a = p.words[attacker];
    return {a & (p.words[ROOK] | p.words[QUEEN]),
            a & (p.words[BISHOP] | p.words[QUEEN]),
            a & p.words[KNIGHT],
            a & p.words[PAWN],
            a & p.words[KING],
            attacker == WHITE ? STEP_WHITE_CAPTURE : STEP_BLACK_CAPTURE};
}

// Whether the king on king_square is attacked once the move has been played:
// the board after the move is described by its occupancy and by the set of
// enemy pieces still standing (`survivors`, the captured piece removed). This
// is make_move with update_flag 0, the attack test and unmake_move fused into
// one pure test: it gives the same answer without touching the position.
inline bool attacked_after(const Attackers& e, Bitboard survivors, Square king_square, Bitboard occupancy) {
    return (rook_attacks(king_square, occupancy) & e.rooks_queens & survivors) ||
           (bishop_attacks(king_square, occupancy) & e.bishops_queens & survivors) ||
           (StepAttackers[STEP_KNIGHT][king_square] & e.knights & survivors) ||
           (StepAttackers[e.pawn_row][king_square] & e.pawns & survivors) ||
           (StepAttackers[STEP_KING][king_square] & e.king);
}

inline Move scored(Move m, int score) { return with_order_score(m, int16_t(score)); }

// Every square on a rank, file or diagonal through each square.
constexpr struct QueenLineTable {
    Bitboard entry[64];
    constexpr QueenLineTable() : entry() {
        for (int s = 0; s < 64; ++s)
            for (int t = 0; t < 64; ++t) {
                const int df = t % 8 - s % 8, dr = t / 8 - s / 8;
                if (t != s && (df == 0 || dr == 0 || df == dr || df == -dr)) entry[s] |= Bitboard(1) << t;
            }
    }
} QueenLines;

// Stable insertion sort by descending order score.
void insertion_sort(Move* list, int count) {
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

constexpr int COUNTING_RANGE = 256;

}  // namespace

void sort_moves(Move* list, int count) {
    // A stable sort by descending order score, tuned for generated lists: a
    // few captures with high scores and many quiet moves whose scores (placement
    // differences) lie in a narrow band. When every capture outscores every
    // quiet move, the sorted list is the sorted captures followed by the sorted
    // quiet moves; the captures take an insertion sort and the quiet moves a
    // counting sort over their band. Any other list takes the insertion sort.
    if (count <= 8) {
        insertion_sort(list, count);
        return;
    }
    Move captures[MAX_MOVES], quiets[MAX_MOVES];
    int16_t quiet_scores[MAX_MOVES];
    int capture_count = 0, quiet_count = 0;
    int lowest_capture = INT16_MAX, highest_quiet = INT16_MIN, lowest_quiet = INT16_MAX;
    for (int i = 0; i < count; ++i) {
        const Move m = list[i];
        const int score = move_order_score(m);
        if (move_captured(m) != EMPTY) {
            captures[capture_count++] = m;
            if (score < lowest_capture) lowest_capture = score;
        } else {
            quiet_scores[quiet_count] = int16_t(score);
            quiets[quiet_count++] = m;
            if (score > highest_quiet) highest_quiet = score;
            if (score < lowest_quiet) lowest_quiet = score;
        }
    }
    if ((capture_count && quiet_count && lowest_capture <= highest_quiet) ||
        highest_quiet - lowest_quiet >= COUNTING_RANGE) {
        insertion_sort(list, count);
        return;
    }
    insertion_sort(captures, capture_count);
    for (int i = 0; i < capture_count; ++i) list[i] = captures[i];
    if (quiet_count == 0) return;

    // Counting sort of the quiet moves: bucket b holds score highest_quiet - b.
    const int range = highest_quiet - lowest_quiet + 1;
    uint8_t bucket_size[COUNTING_RANGE] = {};
    for (int i = 0; i < quiet_count; ++i) ++bucket_size[highest_quiet - quiet_scores[i]];
    int start[COUNTING_RANGE];
    int total = capture_count;
    for (int b = 0; b < range; ++b) start[b] = total, total += bucket_size[b];
    for (int i = 0; i < quiet_count; ++i) list[start[highest_quiet - quiet_scores[i]]++] = quiets[i];
}

namespace {

// Appends the legal moves of side in generation order, at most `capacity` of
// them, and returns their number; the list is not sorted.
int generate_unsorted(Position& p, Move* list, int side, Move previous_move, int captures_only, int checked,
                      int capacity) {
    const int other = other_side(side);
    const Bitboard own = p.words[side];
    const Bitboard enemy = p.words[other];
    const Bitboard occupancy = own | enemy;
    const Bitboard empty = ~occupancy;
    const Bitboard quiet_targets = captures_only ? 0 : empty;
    const uint64_t castling = p.words[CASTLING] & 15;
    const Bitboard last_rank = side == WHITE ? 0xFF00000000000000ULL : 0xFFULL;
    const Attackers attackers = attackers_of(p, other);
    const Square king_square = bit_scan(own & p.words[KING]);
    // Out of check, a move of any piece but the king can only expose the king
    // along a line through the square it leaves: moves from squares off every
    // line through the king need no test.
    const Bitboard exposing = checked ? ~Bitboard(0) : QueenLines.entry[king_square];
    int count = 0;

    // Pieces by kind, each kind's pieces from the lowest square up, each
    // piece's targets from the lowest square up.
    auto add_targets = [&](PieceCode kind, Square from, Bitboard targets) {
        targets = (targets & quiet_targets) | (targets & enemy);
        const bool needs_test = kind == KING || (exposing & SetMask[from]);
        while (targets) {
            const Square to = pop_lowest(targets);
            const PieceCode captured = PieceCode(p.squares[to]);
            const PieceCode placed = (kind == PAWN && (last_rank & SetMask[to])) ? QUEEN : kind;
            if (needs_test && attacked_after(attackers, ClearMask[to], kind == KING ? to : king_square,
                                             (occupancy & ClearMask[from]) | SetMask[to]))
                continue;
            const int quiet_score = piece_square_value(placed, to, side) - piece_square_value(kind, from, side);
            const int capture_score = 16 * MaterialValue[captured] - MaterialValue[placed];
            const int score = captured == EMPTY ? quiet_score : capture_score;
            // No position of a real game has more than MAX_MOVES legal moves; a
            // made-up one (a board full of queens) is cut off there rather
            // than written past the caller's list.
            if (count == capacity) return;
            list[count++] = build_scored_move(from, to, to, kind, placed, captured, castling, int16_t(score));
        }
    };

    Bitboard pieces = own & p.words[PAWN];
    while (pieces) {
        const Square from = pop_lowest(pieces);
        Bitboard targets;
        if (side == WHITE) {
            targets = StepAttacks[STEP_WHITE_CAPTURE][from] & enemy;
            const Bitboard push = StepAttacks[STEP_WHITE_PUSH][from] & empty;
            targets |= push | ((push << 8) & empty & 0x00000000FF000000ULL);  // double step lands on rank 4
        } else {
            targets = StepAttacks[STEP_BLACK_CAPTURE][from] & enemy;
            const Bitboard push = StepAttacks[STEP_BLACK_PUSH][from] & empty;
            targets |= push | ((push >> 8) & empty & 0x000000FF00000000ULL);  // double step lands on rank 5
        }
        add_targets(PAWN, from, targets);
    }
    if (count == capacity) return count;
    for (pieces = own & p.words[KNIGHT]; pieces;) {
        const Square from = pop_lowest(pieces);
        add_targets(KNIGHT, from, StepAttacks[STEP_KNIGHT][from]);
    }
    if (count == capacity) return count;
    for (pieces = own & p.words[BISHOP]; pieces;) {
        const Square from = pop_lowest(pieces);
        add_targets(BISHOP, from, bishop_attacks(from, occupancy));
    }
    if (count == capacity) return count;
    for (pieces = own & p.words[ROOK]; pieces;) {
        const Square from = pop_lowest(pieces);
        add_targets(ROOK, from, rook_attacks(from, occupancy));
    }
    if (count == capacity) return count;
    for (pieces = own & p.words[QUEEN]; pieces;) {
        const Square from = pop_lowest(pieces);
        add_targets(QUEEN, from, queen_attacks(from, occupancy));
    }
    if (count == capacity) return count;
    for (pieces = own & p.words[KING]; pieces;) {
        const Square from = pop_lowest(pieces);
        add_targets(KING, from, StepAttacks[STEP_KING][from]);
    }

    // En passant, only straight after the enemy's double step, and onto an
    // empty square (a trusted move from the front end may have stepped a pawn
    // over a piece, or backwards).
    if (is_double_pawn_push(previous_move)) {
        const Square pushed = move_to(previous_move);
        const Bitboard fifth_rank = side == WHITE ? 0x000000FF00000000ULL : 0x00000000FF000000ULL;
        Bitboard beside = 0;
        if (pushed % 8 > 0) beside |= SetMask[pushed - 1];
        if (pushed % 8 < 7) beside |= SetMask[pushed + 1];
        Bitboard candidates = beside & fifth_rank & own & p.words[PAWN];
        const Square to = side == WHITE ? pushed + 8 : pushed - 8;  // on the board when there are candidates
        if (candidates && (occupancy & SetMask[to])) candidates = 0;
        while (candidates) {
            const Square from = pop_lowest(candidates);
            const PieceCode captured = PieceCode(p.squares[pushed]);
            const Bitboard after = (occupancy & ClearMask[from] & ClearMask[pushed]) | SetMask[to];
            if (attacked_after(attackers, ClearMask[pushed], king_square, after)) continue;
            if (count == capacity) return count;
            list[count++] = scored(build_move(from, to, pushed, PAWN, PAWN, captured, castling),
                                   16 * MaterialValue[captured] - MaterialValue[PAWN]);
        }
    }

    if (!captures_only) {
        const Square k = king_square;
        const Square home = side == WHITE ? 4 : 60;
        const uint64_t king_side = side == WHITE ? CASTLE_WK : CASTLE_BK;
        const uint64_t queen_side = side == WHITE ? CASTLE_WQ : CASTLE_BQ;
        if (k == home && (castling & (king_side | queen_side)) && !checked) {
            if ((castling & king_side) && p.squares[k + 1] == EMPTY && p.squares[k + 2] == EMPTY &&
                p.squares[k + 3] == ROOK && (own & SetMask[k + 3]) && !square_attacked(p, other, k + 1) &&
                !square_attacked(p, other, k + 2) && !square_attacked(p, other, k + 3)) {
                const int score = piece_square_value(KING, k, side) + piece_square_value(ROOK, k + 3, side) -
                                  piece_square_value(ROOK, k + 1, side) - piece_square_value(KING, k + 2, side);
                if (count < capacity) list[count++] = scored(build_move(k, k + 2, k + 2, KING, KING, EMPTY, castling), score);
            }
            if ((castling & queen_side) && p.squares[k - 1] == EMPTY && p.squares[k - 2] == EMPTY &&
                p.squares[k - 3] == EMPTY && p.squares[k - 4] == ROOK && (own & SetMask[k - 4]) &&
                !square_attacked(p, other, k - 1) && !square_attacked(p, other, k - 2) &&
                !square_attacked(p, other, k - 3) && !square_attacked(p, other, k - 4)) {
                const int score = piece_square_value(KING, k, side) + piece_square_value(ROOK, k - 4, side) -
                                  piece_square_value(ROOK, k - 1, side) - piece_square_value(KING, k - 2, side);
                if (count < capacity) list[count++] = scored(build_move(k, k - 2, k - 2, KING, KING, EMPTY, castling), score);
            }
        }
    }

    return count;
}

}  // namespace

int generate_moves(Position& p, Move* list, int side, Move previous_move, int captures_only) {
    return generate_moves_in_check(p, list, side, previous_move, captures_only, in_check(p, side));
}

int generate_moves_in_check(Position& p, Move* list, int side, Move previous_move, int captures_only, int checked) {
    const int count = generate_unsorted(p, list, side, previous_move, captures_only, checked, MAX_MOVES);
    sort_moves(list, count);
    return count;
}

// The list holds legal moves only, so the side has no legal move exactly when
// its list would be empty: the test stops at the first legal move it finds.
int has_no_legal_move(Position& p, int side, Move previous_move, int enabled) {
    if (!enabled) return 0;
    Move first;
    return generate_unsorted(p, &first, side, previous_move, 0, in_check(p, side), 1) == 0;
}

}  // namespace korvan
