#include <cstdint>
#include <initializer_list>

#include "board/board.h"

namespace korvan {

namespace {

// Whether the king on king_square is attacked once the move has been played:
// the board after the move is described by its occupancy and by the set of
// enemy pieces still standing (`survivors`, the captured piece removed). This
// is make_move with update_flag 0, the attack test and unmake_move fused into
// one pure test: it gives the same answer without touching the position.
// The steppers are tested first, and a slider's attack set is looked up only
// when one of them stands on a line through the king's square.
[[gnu::always_inline]] inline bool attacked_after(const MoveContext& e, Bitboard survivors, Square king_square, Bitboard occupancy) {
    if ((StepAttackers[STEP_KNIGHT][king_square] & e.knights & survivors) ||
        (StepAttackers[e.pawn_row][king_square] & e.pawns & survivors) ||
        (StepAttackers[STEP_KING][king_square] & e.king))
        return true;
    const Bitboard rooks = e.rooks_queens & survivors & EmptyBoardLines.rook[king_square];
    if (rooks && (rook_attacks(king_square, occupancy) & rooks)) return true;
    const Bitboard bishops = e.bishops_queens & survivors & EmptyBoardLines.bishop[king_square];
    return bishops && (bishop_attacks(king_square, occupancy) & bishops);
}

inline Move scored(Move m, int score) { return with_order_score(m, int16_t(score)); }

// The squares strictly between two squares on one line (none otherwise).
constexpr struct LineTable {
    Bitboard between[64][64];
    constexpr LineTable() : between() {
        for (int s = 0; s < 64; ++s)
            for (int t = 0; t < 64; ++t) {
                const int df = t % 8 - s % 8, dr = t / 8 - s / 8;
                if (t == s || !(df == 0 || dr == 0 || df == dr || df == -dr)) continue;
                const int step = (dr > 0 ? 8 : dr < 0 ? -8 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
                for (int x = s + step; x != t; x += step) between[s][t] |= Bitboard(1) << x;
            }
    }
} Lines;

// The bound QUIET_SCORE_LIMIT rests on: no placement difference reaches it.
constexpr bool quiet_scores_within_limit() {
    int highest = -100000, lowest = 100000;
    for (int kind = PAWN; kind <= KING; ++kind)
        for (int i = 0; i < 64; ++i) {
            const int v = PieceSquareTable[kind][i] + SquareBonus[i];
            if (v > highest) highest = v;
            if (v < lowest) lowest = v;
        }
    // Castling scores two such differences (the king's and the rook's).
    return 2 * (highest - lowest) < QUIET_SCORE_LIMIT;
}
static_assert(quiet_scores_within_limit(), "a quiet move could outscore a capture");
static_assert(16 * MaterialValue[PAWN] - MaterialValue[QUEEN] > QUIET_SCORE_LIMIT,
              "the lowest capture of a piece other than a king must outscore every quiet move");

// Stable insertion sort by descending order score.
KORVAN_HOT void insertion_sort(Move* list, int count) {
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

KORVAN_HOT void sort_moves(Move* list, int count) {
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

enum Stage { STAGE_ALL, STAGE_CAPTURES, STAGE_QUIETS, STAGE_COUNT, STAGE_ANY };

// The targets of a piece of a kind other than the pawn, before any filter.
template <PieceCode Kind>
[[gnu::always_inline]] inline Bitboard piece_targets(Square from, Bitboard occupancy) {
    if constexpr (Kind == KNIGHT) return StepAttacks[STEP_KNIGHT][from];
    else if constexpr (Kind == BISHOP) return bishop_attacks(from, occupancy);
    else if constexpr (Kind == ROOK) return rook_attacks(from, occupancy);
    else if constexpr (Kind == QUEEN) return queen_attacks(from, occupancy);
    else return StepAttacks[STEP_KING][from];
}

// The lines a slider of the kind reaches on an empty board.
template <PieceCode Kind>
[[gnu::always_inline]] inline Bitboard slider_lines(Square from) {
    if constexpr (Kind == BISHOP) return EmptyBoardLines.bishop[from];
    else if constexpr (Kind == ROOK) return EmptyBoardLines.rook[from];
    else return EmptyBoardLines.rook[from] | EmptyBoardLines.bishop[from];
}

// One pass of the generator over a position for one stage: what its steps
// read, and the list they append to. Each step returns false once the list is
// full (for STAGE_ANY, once it has found a move), and the pass ends there.
// The steps are inlined into generate_stage, one copy per stage. Rules: the
// moves by the rules of chess, every promotion and castling whatever attacks
// the rook (only for the stages that build lists).
template <int Stage, bool Rules = false>
struct StagePass {
    static constexpr bool COUNTING = Stage == STAGE_COUNT || Stage == STAGE_ANY;

    const Position& p;
    const MoveContext& c;
    Move* list;
    const int capacity;
    const Bitboard origins;
    const int side = c.side;
    const Bitboard own = c.own, enemy = c.enemy, occupancy = c.occupancy;
    const Bitboard empty = ~occupancy;
    const Bitboard allowed = Stage == STAGE_CAPTURES ? enemy : Stage == STAGE_QUIETS ? empty : ~own;
    const uint64_t castling = c.castling;
    const Bitboard last_rank = side == WHITE ? 0xFF00000000000000ULL : 0xFFULL;
    const Square king_square = c.king_square;
    int count = 0;

    // Appends the move of a piece of the kind from `from` to `to`, a legal
    // move of the stage, with its order score.
    [[gnu::always_inline]] inline void append(PieceCode kind, Square from, Square to) {
        const PieceCode captured = Stage == STAGE_QUIETS ? EMPTY : PieceCode(p.squares[to]);
        const PieceCode placed = (kind == PAWN && (last_rank & SetMask[to])) ? QUEEN : kind;
        const int score = captured == EMPTY
                              ? piece_square_value(placed, to, side) - piece_square_value(kind, from, side)
                              : 16 * MaterialValue[captured] - MaterialValue[placed];
        list[count++] = build_scored_move(from, to, to, kind, placed, captured, castling, int16_t(score));
    }

    // append for a pawn's move to the last rank under the rules: the queen,
    // then the under-promotions (rook, bishop, knight), each its own move;
    // false when the list has no room for all four.
    [[gnu::always_inline]] inline bool append_promotions(Square from, Square to) {
        if (count + 4 > capacity) return false;
        const PieceCode captured = Stage == STAGE_QUIETS ? EMPTY : PieceCode(p.squares[to]);
        const int base = captured == EMPTY ? -piece_square_value(PAWN, from, side) : 16 * MaterialValue[captured];
        for (const PieceCode placed : {QUEEN, ROOK, BISHOP, KNIGHT}) {
            const int score = captured == EMPTY ? base + piece_square_value(placed, to, side) : base - MaterialValue[placed];
            list[count++] = build_scored_move(from, to, to, PAWN, placed, captured, castling, int16_t(score));
        }
        return true;
    }

    // The legal moves of one piece to those of its targets the stage allows.
    [[gnu::always_inline]] inline bool add_targets(PieceCode kind, Square from, Bitboard targets) {
        targets &= kind == KING ? allowed : allowed & c.evasions;
        const bool needs_test = kind == KING || (c.tested & SetMask[from]);
        if (COUNTING && !needs_test) {
            // Out of check, a piece that pins nothing to its king can go to
            // every target.
            count += population_count(targets);
            return Stage != STAGE_ANY || count == 0;
        }
        while (targets) {
            const Square to = pop_lowest(targets);
            if (needs_test && attacked_after(c, ClearMask[to], kind == KING ? to : king_square,
                                             (occupancy & ClearMask[from]) | SetMask[to]))
                continue;
            if (Stage == STAGE_COUNT) {
                ++count;
                continue;
            }
            if (Stage == STAGE_ANY) return ++count, false;
            // No position of a real game has more than MAX_MOVES legal moves; a
            // made-up one (a board full of queens) is cut off there rather
            // than written past the caller's list.
            if constexpr (Rules) {
                if (kind == PAWN && (last_rank & SetMask[to])) {
                    if (!append_promotions(from, to)) return false;
                    continue;
                }
            }
            if (count == capacity) return false;
            append(kind, from, to);
        }
        return true;
    }

    // A pawn's captures, push and double step, as far as the stage has them.
    [[gnu::always_inline]] inline Bitboard pawn_targets(Square from) const {
        Bitboard targets = 0;
        if (side == WHITE) {
            if (Stage != STAGE_QUIETS) targets = StepAttacks[STEP_WHITE_CAPTURE][from] & enemy;
            if (Stage != STAGE_CAPTURES) {
                const Bitboard push = StepAttacks[STEP_WHITE_PUSH][from] & empty;
                targets |= push | ((push << 8) & empty & 0x00000000FF000000ULL);  // double step lands on rank 4
            }
        } else {
            if (Stage != STAGE_QUIETS) targets = StepAttacks[STEP_BLACK_CAPTURE][from] & enemy;
            if (Stage != STAGE_CAPTURES) {
                const Bitboard push = StepAttacks[STEP_BLACK_PUSH][from] & empty;
                targets |= push | ((push >> 8) & empty & 0x000000FF00000000ULL);  // double step lands on rank 5
            }
        }
        return targets;
    }

    // The moves of every pawn of the side.
    [[gnu::always_inline]] inline bool pawn_moves() {
        Bitboard pieces = own & p.words[PAWN] & origins;
        if (Stage == STAGE_CAPTURES) {
            // Only the pawns with an enemy piece diagonally ahead.
            constexpr Bitboard FILE_A = 0x0101010101010101ULL, FILE_H = 0x8080808080808080ULL;
            pieces &= side == WHITE ? ((enemy & ~FILE_H) >> 7) | ((enemy & ~FILE_A) >> 9)
                                    : ((enemy & ~FILE_H) << 9) | ((enemy & ~FILE_A) << 7);
        }
        while (pieces) {
            const Square from = pop_lowest(pieces);
            if (!add_targets(PAWN, from, pawn_targets(from))) return false;
        }
        return true;
    }

    // The moves of every piece of one kind other than the pawn.
    template <PieceCode Kind>
    [[gnu::always_inline]] inline bool piece_moves() {
        constexpr bool SLIDER = Kind == BISHOP || Kind == ROOK || Kind == QUEEN;
        for (Bitboard pieces = own & p.words[Kind] & origins; pieces;) {
            const Square from = pop_lowest(pieces);
            // A slider with no enemy piece on its lines has no capture.
            if constexpr (Stage == STAGE_CAPTURES && SLIDER)
                if (!(slider_lines<Kind>(from) & enemy)) continue;
            if (!add_targets(Kind, from, piece_targets<Kind>(from, occupancy))) return false;
        }
        return true;
    }

    // En passant, only straight after the enemy's double step, and onto an
    // empty square (a trusted move from the front end may have stepped a pawn
    // over a piece, or backwards).
    [[gnu::always_inline]] inline bool en_passant_moves() {
        if (is_double_pawn_push(c.previous_move)) {
            const Square pushed = move_to(c.previous_move);
            const Bitboard fifth_rank = side == WHITE ? 0x000000FF00000000ULL : 0x00000000FF000000ULL;
            Bitboard beside = 0;
            if (pushed % 8 > 0) beside |= SetMask[pushed - 1];
            if (pushed % 8 < 7) beside |= SetMask[pushed + 1];
            Bitboard candidates = beside & fifth_rank & own & p.words[PAWN] & origins;
            const Square to = side == WHITE ? pushed + 8 : pushed - 8;  // on the board when there are candidates
            if (candidates && (occupancy & SetMask[to])) candidates = 0;
            while (candidates) {
                const Square from = pop_lowest(candidates);
                const PieceCode captured = PieceCode(p.squares[pushed]);
                const Bitboard after = (occupancy & ClearMask[from] & ClearMask[pushed]) | SetMask[to];
                if (attacked_after(c, ClearMask[pushed], king_square, after)) continue;
                if (COUNTING) {
                    ++count;
                    continue;
                }
                if (count == capacity) return false;
                list[count++] = scored(build_move(from, to, pushed, PAWN, PAWN, captured, castling),
                                       16 * MaterialValue[captured] - MaterialValue[PAWN]);
            }
        }
        return true;
    }

    // Appends the castling of the king from k to `to`, its rook going from
    // rook_from to rook_to: scored by the old placement minus the new one.
    [[gnu::always_inline]] inline void add_castling(Square k, Square to, Square rook_from, Square rook_to) {
        const int score = piece_square_value(KING, k, side) + piece_square_value(ROOK, rook_from, side) -
                          piece_square_value(ROOK, rook_to, side) - piece_square_value(KING, to, side);
        if (COUNTING) ++count;
        else if (count < capacity) list[count++] = scored(build_move(k, to, to, KING, KING, EMPTY, castling), score);
    }

    // Chess960 castling by the rules, the king's side first: the king on its
    // square and out of check, its rook on its own, every square either of
    // them passes or lands on empty but for the two of them, and no square the
    // king passes or lands on attacked once king and rook have left theirs
    // (the rook may be what shields one).
    void chess960_castling_moves() {
        const CastlingRooks& rooks = castling_setup.rooks;
        const Square k = king_square;
        if (k != rooks.king[side] || !(origins & SetMask[k]) || c.checked) return;
        for (int right = 2 * side; right < 2 * side + 2; ++right) {
            const Square r = rooks.rook[right];
            if (!(castling & (uint64_t(1) << right)) || !(own & p.words[ROOK] & SetMask[r])) continue;
            const Move m = build_chess960_castling(k, r, castling);
            const Square king_to = chess960_king_target(m), rook_to = chess960_rook_target(m);
            const Bitboard king_path = Lines.between[k][king_to] | SetMask[king_to];
            const Bitboard passed = king_path | Lines.between[r][rook_to] | SetMask[rook_to];
            const Bitboard others = occupancy & ClearMask[k] & ClearMask[r];
            if (passed & others) continue;
            bool attacked = false;
            for (Bitboard path = king_path & ClearMask[k]; path && !attacked;)
                attacked = attacked_after(c, ~Bitboard(0), pop_lowest(path), others);
            if (attacked) continue;
            if (COUNTING) ++count;
            else if (count < capacity)
                list[count++] = scored(m, piece_square_value(KING, k, side) + piece_square_value(ROOK, r, side) -
                                              piece_square_value(ROOK, rook_to, side) -
                                              piece_square_value(KING, king_to, side));
        }
    }

    // Castling, king side first: the king on its home square and out of
    // check, the squares between it and the rook empty, and neither the
    // squares the king crosses nor the rook's own square attacked. Under the
    // rules only the squares the king crosses and reaches count.
    [[gnu::always_inline]] inline void castling_moves() {
        if (castling_setup.shuffled) [[unlikely]]
            return chess960_castling_moves();
        const Square k = king_square;
        const Square home = side == WHITE ? 4 : 60;
        if (k == home && (origins & SetMask[k]) && !c.checked) {
            const int other = other_side(side);
            const uint64_t king_side = side == WHITE ? CASTLE_WK : CASTLE_BK;
            const uint64_t queen_side = side == WHITE ? CASTLE_WQ : CASTLE_BQ;
            if ((castling & king_side) && p.squares[k + 1] == EMPTY && p.squares[k + 2] == EMPTY &&
                p.squares[k + 3] == ROOK && (own & SetMask[k + 3]) && !square_attacked(p, other, k + 1) &&
                !square_attacked(p, other, k + 2) && (Rules || !square_attacked(p, other, k + 3)))
                add_castling(k, k + 2, k + 3, k + 1);
            if ((castling & queen_side) && p.squares[k - 1] == EMPTY && p.squares[k - 2] == EMPTY &&
                p.squares[k - 3] == EMPTY && p.squares[k - 4] == ROOK && (own & SetMask[k - 4]) &&
                !square_attacked(p, other, k - 1) && !square_attacked(p, other, k - 2) &&
                (Rules || (!square_attacked(p, other, k - 3) && !square_attacked(p, other, k - 4))))
                add_castling(k, k - 2, k - 4, k - 1);
        }
    }

    // Every step in generation order; STAGE_ANY tries the king's moves first.
    [[gnu::always_inline]] inline void run() {
        if (Stage == STAGE_ANY && !piece_moves<KING>()) return;
        if (!pawn_moves() || !piece_moves<KNIGHT>() || !piece_moves<BISHOP>() || !piece_moves<ROOK>() ||
            !piece_moves<QUEEN>())
            return;
        if (Stage != STAGE_ANY && !piece_moves<KING>()) return;
        if (Stage != STAGE_QUIETS && !en_passant_moves()) return;
        if (Stage != STAGE_CAPTURES) castling_moves();
    }
};

// Appends the legal moves of the stage in generation order, at most `capacity`
// of them, from the origins given, and returns their number; the list is not
// sorted. STAGE_COUNT counts the moves of STAGE_ALL without building them;
// STAGE_ANY stops counting at the first, trying the king's moves first.
//
// Generation order: pieces by kind, each kind's pieces from the lowest square
// up, each piece's targets from the lowest square up; then en passant; then
// castling, king side first. A stage keeps that order among its own moves.
template <int Stage, bool Rules = false>
KORVAN_HOT int generate_stage(const Position& p, const MoveContext& c, Move* list, int capacity, Bitboard origins) {
    static_assert(!Rules || !StagePass<Stage>::COUNTING, "the rules' stages build lists");
    StagePass<Stage, Rules> pass{p, c, list, capacity, origins};
    pass.run();
    return pass.count;
}

}  // namespace

KORVAN_HOT void prepare_moves(const Position& p, int side, WordArgument previous_move, int checked, MoveContext& c) {
    const int other = other_side(side);
    const Bitboard a = p.words[other];
    c.own = p.words[side];
    c.enemy = a;
    c.occupancy = c.own | a;
    c.rooks_queens = a & (p.words[ROOK] | p.words[QUEEN]);
    c.bishops_queens = a & (p.words[BISHOP] | p.words[QUEEN]);
    c.knights = a & p.words[KNIGHT];
    c.pawns = a & p.words[PAWN];
    c.king = a & p.words[KING];
    c.pawn_row = other == WHITE ? STEP_WHITE_CAPTURE : STEP_BLACK_CAPTURE;
    c.king_square = bit_scan(c.own & p.words[KING]);
    c.side = side;
    c.checked = checked;
    c.castling = p.words[CASTLING] & 15;
    c.previous_move = previous_move;
    const Square k = c.king_square;
    c.evasions = ~Bitboard(0);
    if (checked) {
        // A move of any piece but the king that neither takes the only checker
        // nor steps between it and the king leaves the check standing; against
        // two checkers only the king can move. (En passant, whose captured pawn
        // stands off its target square, is tested in full.)
        const Bitboard checkers = (rook_attacks(k, c.occupancy) & c.rooks_queens) |
                                  (bishop_attacks(k, c.occupancy) & c.bishops_queens) |
                                  (StepAttackers[STEP_KNIGHT][k] & c.knights) |
                                  (StepAttackers[c.pawn_row][k] & c.pawns) | (StepAttackers[STEP_KING][k] & c.king);
        if (!checkers) {
            // Said to be in check, yet nothing attacks the king's square:
            // test every move, trusting nothing.
            c.tested = ~Bitboard(0);
            return;
        }
        c.evasions = checkers & (checkers - 1) ? 0 : checkers | Lines.between[k][lowest_square(checkers)];
    }
    // Otherwise a move of any piece but the king can expose the king only
    // when the piece leaves a line on which it alone stood between the king
    // and an enemy slider of that line's kind; a move that answers the check
    // leaves it standing only in that way too.
    Bitboard snipers = (EmptyBoardLines.rook[k] & c.rooks_queens) | (EmptyBoardLines.bishop[k] & c.bishops_queens);
    Bitboard pinned = 0;
    while (snipers) {
        const Bitboard between = Lines.between[k][pop_lowest(snipers)] & c.occupancy;
        if (between && !(between & (between - 1))) pinned |= between & c.own;
    }
    c.tested = pinned;
}

KORVAN_HOT bool stages_fit(const Position& p, const MoveContext& c) {
    // Most moves each kind can have: pawn 4 (a push, a double step, two
    // captures), knight 8, bishop 13, rook 14, queen 27, king 8, plus two
    // castlings and two en passant captures. Cheap bounds first: 7 pieces
    // never reach the limit, nor does 27 for each piece but the pawns.
    const Bitboard own = c.own;
    const int pieces = population_count(own);
    if (pieces <= 7) return true;
    const int pawns = population_count(own & p.words[PAWN]);
    if (27 * (pieces - pawns) + 4 * pawns + 4 <= MAX_MOVES) return true;
    const int most = 4 * pawns + 8 * population_count(own & (p.words[KNIGHT] | p.words[KING])) +
                     13 * population_count(own & p.words[BISHOP]) + 14 * population_count(own & p.words[ROOK]) +
                     27 * population_count(own & p.words[QUEEN]) + 4;
    return most <= MAX_MOVES;
}

KORVAN_HOT int generate_captures(const Position& p, const MoveContext& c, Move* list) {
    const int count = generate_stage<STAGE_CAPTURES>(p, c, list, MAX_MOVES, ~Bitboard(0));
    insertion_sort(list, count);
    return count;
}

// sort_moves for a list of quiet moves alone: a counting sort over the band
// of their scores, the insertion sort for short lists and wide bands.
KORVAN_HOT void sort_quiets(Move* list, int count) {
    if (count <= 8) {
        insertion_sort(list, count);
        return;
    }
    int16_t scores[MAX_MOVES];
    int highest = INT16_MIN, lowest = INT16_MAX;
    for (int i = 0; i < count; ++i) {
        const int score = move_order_score(list[i]);
        scores[i] = int16_t(score);
        if (score > highest) highest = score;
        if (score < lowest) lowest = score;
    }
    const int range = highest - lowest + 1;
    if (range > COUNTING_RANGE) {
        insertion_sort(list, count);
        return;
    }
    // Bucket b holds score highest - b.
    uint8_t bucket_size[COUNTING_RANGE];
    for (int b = 0; b < range; ++b) bucket_size[b] = 0;
    for (int i = 0; i < count; ++i) ++bucket_size[highest - scores[i]];
    int start[COUNTING_RANGE];
    for (int b = 0, total = 0; b < range; ++b) start[b] = total, total += bucket_size[b];
    Move moves[MAX_MOVES];
    for (int i = 0; i < count; ++i) moves[i] = list[i];
    for (int i = 0; i < count; ++i) list[start[highest - scores[i]]++] = moves[i];
}

KORVAN_HOT int generate_quiets_unsorted(const Position& p, const MoveContext& c, Move* list) {
    return generate_stage<STAGE_QUIETS>(p, c, list, MAX_MOVES, ~Bitboard(0));
}

KORVAN_HOT int generate_unsorted(const Position& p, const MoveContext& c, Move* list) {
    return generate_stage<STAGE_ALL>(p, c, list, MAX_MOVES, ~Bitboard(0));
}

KORVAN_HOT int count_legal_moves(const Position& p, const MoveContext& c) {
    const int count = generate_stage<STAGE_COUNT>(p, c, nullptr, MAX_MOVES, ~Bitboard(0));
    return count < MAX_MOVES ? count : MAX_MOVES;  // the length of a full list
}

KORVAN_HOT Move find_legal_move(const Position& p, const MoveContext& c, Move wanted) {
    const Move identity = move_identity(wanted);
    const Square from = move_from(wanted);
    if (identity == 0 || !(c.own & SetMask[from]) || p.squares[from] != uint64_t(move_piece(wanted))) return NO_MOVE;
    // The moves of the one piece on the wanted move's origin: at most 27 (a queen).
    Move list[32];
    const int count = move_captured(wanted) == EMPTY
                          ? generate_stage<STAGE_QUIETS>(p, c, list, 32, SetMask[from])
                          : generate_stage<STAGE_CAPTURES>(p, c, list, 32, SetMask[from]);
    for (int i = 0; i < count; ++i)
        if (move_identity(list[i]) == identity) return list[i];
    return NO_MOVE;
}

int generate_moves(Position& p, Move* list, int side, Move previous_move, int captures_only) {
    return generate_moves_in_check(p, list, side, previous_move, captures_only, in_check(p, side));
}

KORVAN_HOT int generate_moves_in_check(Position& p, Move* list, int side, Move previous_move, int captures_only, int checked) {
    MoveContext c;
    prepare_moves(p, side, previous_move, checked, c);
    const int count = captures_only ? generate_stage<STAGE_CAPTURES>(p, c, list, MAX_MOVES, ~Bitboard(0))
                                    : generate_stage<STAGE_ALL>(p, c, list, MAX_MOVES, ~Bitboard(0));
    sort_moves(list, count);
    return count;
}

// The list holds legal moves only, so the side has no legal move exactly when
// its list would be empty: the test stops at the first legal move it finds.
KORVAN_HOT int has_no_legal_move(Position& p, int side, Move previous_move, int enabled) {
    if (!enabled) return 0;
    MoveContext c;
    prepare_moves(p, side, previous_move, in_check(p, side), c);
    return generate_stage<STAGE_ANY>(p, c, nullptr, 1, ~Bitboard(0)) == 0;
}

// ---- By the rules of chess ----------------------------------------------------

int generate_rules_captures(const Position& p, const MoveContext& c, Move* list) {
    return generate_stage<STAGE_CAPTURES, true>(p, c, list, MAX_MOVES, ~Bitboard(0));
}

int generate_rules_quiets(const Position& p, const MoveContext& c, Move* list) {
    return generate_stage<STAGE_QUIETS, true>(p, c, list, MAX_MOVES, ~Bitboard(0));
}

int generate_rules_moves(const Position& p, const MoveContext& c, Move* list) {
    return generate_stage<STAGE_ALL, true>(p, c, list, MAX_MOVES, ~Bitboard(0));
}

int generate_legal_moves(const Position& p, int side, Move previous_move, Move* list) {
    MoveContext c;
    prepare_moves(p, side, previous_move, in_check(p, side), c);
    return generate_rules_moves(p, c, list);
}

Move find_rules_move(const Position& p, const MoveContext& c, Move wanted) {
    const Move identity = move_identity(wanted);
    const Square from = move_from(wanted);
    if (identity == 0 || !(c.own & SetMask[from]) || p.squares[from] != uint64_t(move_piece(wanted))) return NO_MOVE;
    // The moves of the one piece on the wanted move's origin: at most 27 (a
    // queen; a pawn has 12 at most, three targets with four promotions each).
    Move list[32];
    const int count = move_captured(wanted) == EMPTY
                          ? generate_stage<STAGE_QUIETS, true>(p, c, list, 32, SetMask[from])
                          : generate_stage<STAGE_CAPTURES, true>(p, c, list, 32, SetMask[from]);
    for (int i = 0; i < count; ++i)
        if (move_identity(list[i]) == identity) return list[i];
    return NO_MOVE;
}

}  // namespace korvan
