// Board floor, the bottom of the engine: position and move words, attack
// tables, the Polyglot key, make/unmake with the attack tests, and legal move
// generation; piece values in psqt.h, move text and FEN in notation.h. Files
// here include only board/ and the standard library.
#pragma once

#include "board/attacks.h"
#include "board/psqt.h"
#include "board/random64.h"
#include "board/types.h"

namespace korvan {

// ---- Position key -------------------------------------------------------


// Polyglot's index of a coloured piece: black pawn 0, white pawn 1, ... white king 11.
constexpr int polyglot_kind(PieceCode kind, int colour) { return 2 * (kind - PAWN) + (colour == WHITE ? 1 : 0); }

inline PositionKey random_piece(PieceCode kind, int colour, Square s) {
    return Random64[64 * polyglot_kind(kind, colour) + s];
}

// The castling part of the key for each set of rights (bit value 1 -> entry 0 ... 8 -> entry 3).
constexpr struct CastlingKeyTable {
    PositionKey entry[16];
    constexpr CastlingKeyTable() : entry() {
        for (int rights = 0; rights < 16; ++rights)
            for (int bit = 0; bit < 4; ++bit)
                if (rights & (1 << bit)) entry[rights] ^= Random64[RANDOM_CASTLE + bit];
    }
} CastlingKeys;

inline PositionKey castling_key(uint64_t rights) { return CastlingKeys.entry[rights & 15]; }

// The en passant term for side to move once a pawn has made its double step to
// pushed: present when a pawn of the side to move stands directly beside it.
inline PositionKey en_passant_term(const Position& p, int side, Square pushed) {
    Bitboard beside = 0;
    if (pushed % 8 > 0) beside |= SetMask[pushed - 1];
    if (pushed % 8 < 7) beside |= SetMask[pushed + 1];
    if (beside & p.words[side] & p.words[PAWN]) return Random64[RANDOM_EN_PASSANT + pushed % 8];
    return 0;
}

// The en passant term for side to move after previous_move.
inline PositionKey en_passant_key(const Position& p, int side, Move previous_move) {
    return is_double_pawn_push(previous_move) ? en_passant_term(p, side, move_to(previous_move)) : 0;
}

PositionKey compute_key(const Position& p, int side, Move previous_move);

// ---- Attack tests ---------------------------------------------------------

// The squares a rook and a bishop reach from each square on an empty board.
inline constexpr struct EmptyBoardLineTable {
    Bitboard rook[64];
    Bitboard bishop[64];
    constexpr EmptyBoardLineTable() : rook(), bishop() {
        for (int s = 0; s < 64; ++s)
            for (int t = 0; t < 64; ++t) {
                const int df = t % 8 - s % 8, dr = t / 8 - s / 8;
                if (t == s) continue;
                if (df == 0 || dr == 0) rook[s] |= Bitboard(1) << t;
                else if (df == dr || df == -dr) bishop[s] |= Bitboard(1) << t;
            }
    }
} EmptyBoardLines;

// The steppers are tested first, and a slider's attack set is looked up only
// when one of them stands on a line through the square.
inline int square_attacked(const Position& p, int attacker, Square s) {
    const Bitboard a = p.words[attacker];
    if (a & p.words[KNIGHT] & StepAttackers[STEP_KNIGHT][s]) return 1;
    if (a & p.words[PAWN] & StepAttackers[attacker == WHITE ? STEP_WHITE_CAPTURE : STEP_BLACK_CAPTURE][s]) return 1;
    if (a & p.words[KING] & StepAttackers[STEP_KING][s]) return 1;
    const Bitboard occupancy = p.words[WHITE] | p.words[BLACK];
    const Bitboard rooks = a & (p.words[ROOK] | p.words[QUEEN]) & EmptyBoardLines.rook[s];
    if (rooks && (rook_attacks(s, occupancy) & rooks)) return 1;
    const Bitboard bishops = a & (p.words[BISHOP] | p.words[QUEEN]) & EmptyBoardLines.bishop[s];
    return bishops && (bishop_attacks(s, occupancy) & bishops);
}

inline int in_check(const Position& p, int side) {
    return square_attacked(p, other_side(side), bit_scan(p.words[side] & p.words[KING]));
}

// ---- Castling of shuffled start positions (Chess960) ---------------------------

// Where the kings and the castling rooks start: in the ordinary game e1 and
// e8 and the corners. A Chess960 game sets its own; when any differs from the
// ordinary ones, castling is a move of the king onto its own rook's square
// (is_chess960_castling), generated, made and keyed by the squares below.
struct CastlingRooks {
    Square king[2];  // by colour
    Square rook[4];  // by castling right, in the order of the bits: WK, WQ, BK, BQ
};
constexpr CastlingRooks ORDINARY_CASTLING_ROOKS{{4, 60}, {7, 0, 63, 56}};

// The game's castling squares, process-wide: the default xboard mode never
// changes them; the faces that play Chess960 set them with each position,
// outside any search.
struct CastlingSetup {
    bool shuffled = false;  // some square is not the ordinary one
    CastlingRooks rooks = ORDINARY_CASTLING_ROOKS;
    uint64_t lost[64] = {};  // the rights a move from the square or a capture on it takes away
};
extern CastlingSetup castling_setup;
void set_castling_rooks(const CastlingRooks& rooks);

// A Chess960 castling: from the king's square to its rook's, the rook placed
// there (the king takes its own rook, as UCI writes it), made only with
// shuffled castling squares (the default mode's trusted move text may name a
// king that turns into a rook, which it takes as it always has). The king
// ends on the g or c file, the rook on the f or d file of their rank.
inline bool is_chess960_castling(Move m) {
    return move_piece(m) == KING && move_placed(m) == ROOK && castling_setup.shuffled;
}
constexpr Square chess960_king_target(Move m) { return (move_to(m) & 56) + (move_to(m) > move_from(m) ? 6 : 2); }
constexpr Square chess960_rook_target(Move m) { return (move_to(m) & 56) + (move_to(m) > move_from(m) ? 5 : 3); }
constexpr Move build_chess960_castling(Square king, Square rook, uint64_t castling) {
    return build_move(king, rook, rook, KING, ROOK, EMPTY, castling);
}

// The key's terms a Chess960 castling of side changes, the rights aside.
PositionKey chess960_castling_key(Move m, int side);
// make_move's and unmake_move's bodies for a Chess960 castling.
void make_chess960_castling(Position& p, Move m, int side, int update_flag, PositionKey new_key);
void unmake_chess960_castling(Position& p, Move m, int side, int update_flag, PositionKey saved_key);

// ---- Make and unmake --------------------------------------------------------

// Castling is a king move of two files. Only a king on its home square (e1 or
// e8) can castle, so a two-file king step from anywhere else (move text from a
// set-up position) is a plain king move and never moves a rook off the board.
// A Chess960 castling may look like one (e1 to its rook on c1): it is told
// apart first.
inline bool is_castling(Move m) {
    const Square from = move_from(m);
    return move_piece(m) == KING && (from == 4 || from == 60) &&
           (move_to(m) - from == 2 || from - move_to(m) == 2);
}

inline void add_score(Position& p, int16_t value) { p.words[SCORE] += uint64_t(int64_t(value)); }
inline void sub_score(Position& p, int16_t value) { p.words[SCORE] -= uint64_t(int64_t(value)); }

// The score terms of one make or unmake. A 64-bit target adds each term to
// the word as it comes; a 32-bit one, where each such add takes a register
// pair, sums the terms in one register and adds the sum at the end: the word
// ends the same either way, since the sum of a few 16-bit values never leaves
// the range of an int. Each term is read on the board as it stands when it
// comes.
struct ScoreUpdate {
    Position& p;
    int sum = 0;
    static constexpr bool ONE_STEP = KORVAN_32BIT;
    [[gnu::always_inline]] void add(int16_t value) {
        if constexpr (ONE_STEP) sum += value;
        else add_score(p, value);
    }
    [[gnu::always_inline]] void sub(int16_t value) {
        if constexpr (ONE_STEP) sum -= value;
        else sub_score(p, value);
    }
    [[gnu::always_inline]] void finish() {
        if constexpr (ONE_STEP) p.words[SCORE] += uint64_t(int64_t(sum));
    }
};

// The castling right that belongs to a corner square (a1, h1, a8, h8), else 0.
constexpr uint64_t corner_right(Square s) {
    return s == 0 ? CASTLE_WQ : s == 7 ? CASTLE_WK : s == 56 ? CASTLE_BQ : s == 63 ? CASTLE_BK : 0;
}

// Castling rights left after a move: a rook leaving its corner or the king
// leaving its home square gives up its side's rights, and a capture on a corner
// takes that corner's right (the rook is gone, or was never there). With
// shuffled castling squares, the same of the game's squares.
inline uint64_t rights_after(uint64_t rights, PieceCode piece, int side, Square from, PieceCode captured,
                             Square capture_square) {
    if (castling_setup.shuffled) [[unlikely]]
        return rights & ~castling_setup.lost[from] & ~(captured != EMPTY ? castling_setup.lost[capture_square] : 0);
    if (captured != EMPTY) rights &= ~corner_right(capture_square);
    if (piece == ROOK) {
        if (side == WHITE) return from == 0 ? rights & ~CASTLE_WQ : from == 7 ? rights & ~CASTLE_WK : rights;
        return from == 56 ? rights & ~CASTLE_BQ : from == 63 ? rights & ~CASTLE_BK : rights;
    }
    if (piece == KING) {
        if (side == WHITE && from == 4) return rights & ~(CASTLE_WK | CASTLE_WQ);
        if (side != WHITE && from == 60) return rights & ~(CASTLE_BK | CASTLE_BQ);
    }
    return rights;
}

// The terms of the key after a move that every move of the position changes
// alike: the castling rights taken out, the turn, and the en passant term of
// previous_move. A node works them out once for all its moves.
[[gnu::always_inline]] inline PositionKey key_shared_by_moves(const Position& p, int side, Move previous_move) {
    return p.words[KEY] ^ castling_key(p.words[CASTLING]) ^ Random64[RANDOM_TURN] ^
           en_passant_key(p, side, previous_move);
}

// key_after_move from the position's key_shared_by_moves.
[[gnu::always_inline]] inline PositionKey key_after_move_from(PositionKey shared, const Position& p, Move m, int side) {
    const Square from = move_from(m), to = move_to(m);
    const PieceCode piece = move_piece(m), placed = move_placed(m), captured = move_captured(m);
    const int other = other_side(side);
    PositionKey key = shared;
    if (is_chess960_castling(m)) [[unlikely]]
        return key ^ chess960_castling_key(m, side) ^ castling_key(rights_after(p.words[CASTLING], KING, side, from, EMPTY, to));
    if (is_castling(m)) {
        const Square rook_from = to > from ? from + 3 : from - 4;
        const Square rook_to = to > from ? to - 1 : to + 1;
        key ^= random_piece(ROOK, side, rook_from) ^ random_piece(ROOK, side, rook_to);
    }
    key ^= random_piece(piece, side, from) ^ random_piece(placed, side, to);
    if (captured != EMPTY) key ^= random_piece(captured, other, move_capture_square(m));
    key ^= castling_key(rights_after(p.words[CASTLING], piece, side, from, captured, move_capture_square(m)));
    // The squares beside a double step's target are untouched by the move, so
    // the new en passant term reads the same on the board before it.
    key ^= en_passant_key(p, other, m);
    return key;
}

// The key of the position after side plays m, worked out on the board before
// the move: make_move keeps KEY with it, and the searches use it to fetch a
// child's table slot before they reach the child.
[[gnu::always_inline]] inline PositionKey key_after_move(const Position& p, Move m, int side, Move previous_move) {
    return key_after_move_from(key_shared_by_moves(p, side, previous_move), p, m, side);
}

// Moves side's rook between two squares, with its score when update_flag is
// set: the rook's half of castling, forward in make and backward in unmake.
[[gnu::always_inline]] inline void shift_rook(Position& p, int side, Square from, Square to, int update_flag,
                                              ScoreUpdate& score) {
    if (update_flag) score.sub(piece_value(p, side, ROOK, from));
    p.words[side] = (p.words[side] & ClearMask[from]) | SetMask[to];
    p.words[ROOK] = (p.words[ROOK] & ClearMask[from]) | SetMask[to];
    p.squares[from] = EMPTY;
    p.squares[to] = ROOK;
    if (update_flag) score.add(piece_value(p, side, ROOK, to));
}

// make_move's body; new_key (the key after the move) is stored when update_flag is 1.
[[gnu::always_inline]] inline void apply_move(Position& p, Move m, int side, int update_flag, PositionKey new_key) {
    const Square from = move_from(m), to = move_to(m), capture_square = move_capture_square(m);
    const PieceCode piece = move_piece(m), placed = move_placed(m), captured = move_captured(m);
    const int other = other_side(side);
    if (is_chess960_castling(m)) [[unlikely]]
        return make_chess960_castling(p, m, side, update_flag, new_key);

    ScoreUpdate score{p};
    if (update_flag) {
        p.words[KEY] = new_key;
        score.sub(piece_value(p, side, piece, from));
    }
    if (is_castling(m)) {
        const Square rook_from = to > from ? from + 3 : from - 4;
        const Square rook_to = to > from ? to - 1 : to + 1;
        shift_rook(p, side, rook_from, rook_to, update_flag, score);
    }
    if (captured != EMPTY) {
        p.words[other] &= ClearMask[capture_square];
        p.words[captured] &= ClearMask[capture_square];
        p.squares[capture_square] = EMPTY;
    }
    p.words[side] |= SetMask[to];
    p.words[placed] |= SetMask[to];
    p.squares[to] = uint64_t(placed);
    p.words[side] &= ClearMask[from];
    p.words[piece] &= ClearMask[from];
    p.squares[from] = EMPTY;
    p.words[CASTLING] = rights_after(p.words[CASTLING], piece, side, from, captured, capture_square);

    if (update_flag) {
        score.add(piece_value(p, side, placed, to));
        if (captured != EMPTY) score.sub(piece_value(p, other, captured, capture_square));
        score.finish();
    }
    p.words[EMPTY] = 0;
}

// Plays m for side in place. With update_flag 1, KEY and SCORE follow the move;
// with 0 only the pieces, the squares and the castling rights change.
[[gnu::always_inline]] inline void make_move(Position& p, Move m, int side, int update_flag, Move previous_move) {
    apply_move(p, m, side, update_flag, update_flag ? key_after_move(p, m, side, previous_move) : 0);
}

// make_move with update_flag 1 for a caller that has already worked out the
// key after the move (key_after_move), as the searches do to prefetch.
[[gnu::always_inline]] inline void make_move_keyed(Position& p, Move m, int side, PositionKey new_key) {
    apply_move(p, m, side, 1, new_key);
}

// Takes back m (the same word given to make_move, castling field included).
[[gnu::always_inline]] inline void unmake_move(Position& p, Move m, int side, int update_flag, PositionKey saved_key) {
    const Square from = move_from(m), to = move_to(m), capture_square = move_capture_square(m);
    const PieceCode piece = move_piece(m), placed = move_placed(m), captured = move_captured(m);
    const int other = other_side(side);
    if (is_chess960_castling(m)) [[unlikely]]
        return unmake_chess960_castling(p, m, side, update_flag, saved_key);

    ScoreUpdate score{p};
    if (update_flag) score.sub(piece_value(p, side, placed, to));
    if (is_castling(m)) {
        const Square rook_from = to > from ? from + 3 : from - 4;
        const Square rook_to = to > from ? to - 1 : to + 1;
        shift_rook(p, side, rook_to, rook_from, update_flag, score);
    }
    p.words[side] &= ClearMask[to];
    p.words[placed] &= ClearMask[to];
    p.squares[to] = EMPTY;
    if (captured != EMPTY) {
        p.words[other] |= SetMask[capture_square];
        p.words[captured] |= SetMask[capture_square];
        p.squares[capture_square] = uint64_t(captured);
    }
    p.words[side] |= SetMask[from];
    p.words[piece] |= SetMask[from];
    p.squares[from] = uint64_t(piece);
    p.words[CASTLING] = move_castling(m);
    if (update_flag) {
        if (captured != EMPTY) score.add(piece_value(p, other, captured, capture_square));
        score.add(piece_value(p, side, piece, from));
        score.finish();
        p.words[KEY] = saved_key;
    }
    p.words[EMPTY] = 0;
}

// unmake_move with update_flag 1 for a caller that kept the key and the score
// from before make_move: make_move's score terms cancel exactly on the way
// back (each piece's value is read on the same board both ways), so the saved
// score is the one unmake_move would work out.
[[gnu::always_inline]] inline void unmake_move_saved(Position& p, Move m, int side, PositionKey saved_key,
                                                     uint64_t saved_score) {
    unmake_move(p, m, side, 0, 0);
    p.words[KEY] = saved_key;
    p.words[SCORE] = saved_score;
}

// ---- Move generation --------------------------------------------------------

// Fills list with the legal moves of side (captures only when captures_only is
// 1), sorted by descending order score, generation order kept among equals.
// Returns the number of moves. The position is unchanged on return.
int generate_moves(Position& p, Move* list, int side, Move previous_move, int captures_only);
// The same, for a caller that already knows whether side is in check.
int generate_moves_in_check(Position& p, Move* list, int side, Move previous_move, int captures_only, int checked);

// Stable sort of a move list by descending order score; allocates nothing.
void sort_moves(Move* list, int count);

int has_no_legal_move(Position& p, int side, Move previous_move, int enabled);

// What generation needs to know about one position and side, worked out once
// and valid while the position stays as it is: the searches generate a node's
// moves in stages from it.
struct MoveContext {
    Bitboard own, enemy, occupancy;
    // Origins whose moves take the exposure test: the pieces that alone stand
    // between the king and an enemy slider on its line (every square when the
    // check could not be read off the board). The king's own moves are always
    // tested.
    Bitboard tested;
    // Targets open to the pieces other than the king: every square out of
    // check; in check by one piece, its square and the squares between it and
    // the king; in double check none.
    Bitboard evasions;
    Bitboard rooks_queens, bishops_queens, knights, pawns, king;  // the enemy's pieces
    Square king_square;
    int side;
    int checked;
    int pawn_row;  // the enemy pawns' capture row of StepAttackers
    uint64_t castling;
    Move previous_move;
};

void prepare_moves(const Position& p, int side, WordArgument previous_move, int checked, MoveContext& context);

// Capture order scores (16 x victim - capturer) are at least 400 unless the
// victim is a king; quiet moves and castling score placement differences,
// which stay within QUIET_SCORE_LIMIT (checked against the tables where they
// are defined). So, in a position without a king capture, the sorted list is
// the sorted captures followed by the sorted quiet moves.
constexpr int QUIET_SCORE_LIMIT = 300;

// Whether the staged lists together are the whole list: no more legal moves
// than a list holds (a made-up board full of queens may have more, and its
// full list is cut off in generation order).
bool stages_fit(const Position& p, const MoveContext& context);

// The captures (en passant included), sorted as generate_moves sorts them.
int generate_captures(const Position& p, const MoveContext& context, Move* list);
// The quiet moves (castling and promotions without capture included) in
// generation order, and their sort (stable, by descending order score), for a
// caller that may need only the first.
int generate_quiets_unsorted(const Position& p, const MoveContext& context, Move* list);
void sort_quiets(Move* list, int count);
// Every legal move in generation order, unsorted.
int generate_unsorted(const Position& p, const MoveContext& context, Move* list);
// The length of the list generate_unsorted would fill, without filling it.
int count_legal_moves(const Position& p, const MoveContext& context);
// The legal move whose identity is wanted's, as the generator builds it (its
// castling field and order score), or NO_MOVE when the position has none.
Move find_legal_move(const Position& p, const MoveContext& context, Move wanted);

// Leaves of the legal move tree of the given depth (at least 1), the last ply
// counted by the length of its move lists.
uint64_t perft(Position& p, int side, Move previous_move, int depth);

// ---- Move generation by the rules of chess ------------------------------------

// The generator above promotes to a queen only and castles only when the rook's
// square (and, queen side, the b-file square) is not attacked either. These
// lists hold every legal move by the rules: each promotion four times (queen,
// rook, bishop, knight, in that order), castling whenever the king is out of
// check and neither crosses nor reaches an attacked square. Each is in
// generation order, unsorted, with the order scores generate_moves gives.
// The captures (en passant and promotions with capture included):
int generate_rules_captures(const Position& p, const MoveContext& context, Move* list);
// The moves that capture nothing (promotions and castling included):
int generate_rules_quiets(const Position& p, const MoveContext& context, Move* list);
// All of them:
int generate_rules_moves(const Position& p, const MoveContext& context, Move* list);
// All of them, with the context worked out here.
int generate_legal_moves(const Position& p, int side, Move previous_move, Move* list);
// The legal move whose identity is wanted's, by the rules, or NO_MOVE.
Move find_rules_move(const Position& p, const MoveContext& context, Move wanted);
// perft by the rules.
uint64_t perft_by_rules(Position& p, int side, Move previous_move, int depth);

}  // namespace korvan
