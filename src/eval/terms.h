// The terms the modern search's evaluation adds to the tapered tables
// (tapered.h): pawn structure (passed, isolated and doubled pawns), mobility
// by piece, king safety (pawn shelter, attackers on the king's ring), the
// bishop pair and rooks on open files. Each term is a middlegame and an
// endgame weight times a count, White's count less Black's, so the score is
// linear in the weights and tools/tune fits them with the tables
// (terms_weights.cpp). One walk over the position (term_counts) gives the
// counts to the engine and to the tuner alike. The terms are worked out
// afresh at each node: they depend on more than the moved piece.
#pragma once

#include <cstdint>

#include "board/attacks.h"
#include "eval/tapered.h"

namespace korvan {

// ---- The terms, each an index into the weights -----------------------------------
// Tables by a count (rank, number of squares, attack units) take one weight
// per value of the count, a count of 1 for the value met.
constexpr int TERM_PASSED = 0;              // by the pawn's rank seen from its side (1..6)
constexpr int TERM_PASSED_FREE = 8;         // the same, nothing before it on its way to queen
constexpr int TERM_PASSED_OWN_KING = 16;    // by rank, times the own king's distance from the square before it
constexpr int TERM_PASSED_ENEMY_KING = 24;  // by rank, times the enemy king's distance from it
constexpr int TERM_ISOLATED = 32;           // a pawn with no pawn of its side on the files beside it
constexpr int TERM_DOUBLED = 33;            // a pawn with a pawn of its side before it on its file
constexpr int TERM_KNIGHT_MOBILITY = 34;    // by squares reached: not the side's own, nor guarded by enemy pawns (0..8)
constexpr int TERM_BISHOP_MOBILITY = 43;    // 0..13
constexpr int TERM_ROOK_MOBILITY = 57;      // 0..14
constexpr int TERM_QUEEN_MOBILITY = 72;     // 0..27
constexpr int TERM_SHELTER_NEAR = 100;      // a pawn one rank before a king on its first two ranks, on its file or beside
constexpr int TERM_SHELTER_FAR = 101;       // the same two ranks before it
constexpr int TERM_SHELTER_OPEN = 102;      // a file of those three with no pawn of the king's side
constexpr int TERM_KING_ATTACK = 103;       // by the attack units on the enemy king's ring (0..15)
constexpr int TERM_BISHOP_PAIR = 119;
constexpr int TERM_ROOK_OPEN = 120;         // a rook on a file without pawns
constexpr int TERM_ROOK_HALF_OPEN = 121;    // a rook on a file with enemy pawns only
constexpr int TERM_COUNT = 122;

constexpr int KING_ATTACK_UNITS_MAX = 15;
// Attack units of a piece that reaches the enemy king's ring, by PieceCode.
constexpr int KingAttackUnits[9] = {0, 0, 0, 2, 2, 3, 5, 0, 0};

// The weights the build compiles (terms_weights.cpp), by term index.
struct TermWeights {
    TaperedPair term[TERM_COUNT];
};
extern const TermWeights TermsTuned;

// ---- Masks ------------------------------------------------------------------------

constexpr Bitboard FILE_A_MASK = 0x0101010101010101ULL;
constexpr Bitboard FILE_H_MASK = FILE_A_MASK << 7;

struct PawnMasks {
    Bitboard front[2][64];  // the squares before a pawn of a colour on its file
    constexpr PawnMasks() : front() {
        for (int s = 0; s < 64; ++s)
            for (int r = 0; r < 8; ++r) {
                const Bitboard square = (FILE_A_MASK << (s % 8)) & (Bitboard(0xff) << (8 * r));
                if (r > s / 8) front[WHITE][s] |= square;
                if (r < s / 8) front[BLACK][s] |= square;
            }
    }
};
inline constexpr PawnMasks PAWN_MASKS{};

constexpr int square_distance(Square a, Square b) {
    const int df = a % 8 > b % 8 ? a % 8 - b % 8 : b % 8 - a % 8;
    const int dr = a / 8 > b / 8 ? a / 8 - b / 8 : b / 8 - a / 8;
    return df > dr ? df : dr;
}

// Every square a set reaches going up (north) or down (south) its files, itself included.
inline Bitboard north_fill(Bitboard b) {
    b |= b << 8;
    b |= b << 16;
    return b | b << 32;
}
inline Bitboard south_fill(Bitboard b) {
    b |= b >> 8;
    b |= b >> 16;
    return b | b >> 32;
}
// The whole files a set has a square on.
inline Bitboard file_fill(Bitboard b) { return north_fill(south_fill(b)); }

inline Bitboard pawn_attacks_of(Bitboard pawns, int colour) {
    return colour == WHITE ? ((pawns << 7) & ~FILE_H_MASK) | ((pawns << 9) & ~FILE_A_MASK)
                           : ((pawns >> 9) & ~FILE_H_MASK) | ((pawns >> 7) & ~FILE_A_MASK);
}

// ---- The walk ----------------------------------------------------------------------

// Gives sink.add(term, count) for each term a side has, count signed: + for
// White, - for Black. Inlined into the engine's and the tuner's sinks.
template <class Sink>
[[gnu::always_inline]] inline void term_counts(const Position& p, Sink& sink) {
    const Bitboard occupied = p.words[WHITE] | p.words[BLACK];
    const Bitboard all_pawns = p.words[PAWN];
    for (int colour = WHITE; colour <= BLACK; ++colour) {
        const int sign = colour == WHITE ? 1 : -1;
        const int enemy = other_side(colour);
        const Bitboard own = p.words[colour], pawns = all_pawns & own, enemy_pawns = all_pawns & p.words[enemy];
        // bit_scan: a1 for a side without a king, which a search may meet past a move it did not test.
        const Square king = bit_scan(p.words[KING] & own), enemy_king = bit_scan(p.words[KING] & p.words[enemy]);

        // Pawn structure, all pawns at once: the passed ones then one by one.
        const Bitboard own_files = file_fill(pawns);
        const Bitboard isolated = pawns & ~((own_files << 1) & ~FILE_A_MASK) & ~((own_files >> 1) & ~FILE_H_MASK);
        const Bitboard behind_own = colour == WHITE ? south_fill(pawns >> 8) : north_fill(pawns << 8);
        const Bitboard enemy_span = colour == WHITE ? south_fill(enemy_pawns >> 8) : north_fill(enemy_pawns << 8);
        const Bitboard stopped = enemy_span | ((enemy_span << 1) & ~FILE_A_MASK) | ((enemy_span >> 1) & ~FILE_H_MASK);
        sink.add(TERM_ISOLATED, sign * population_count(isolated));
        sink.add(TERM_DOUBLED, sign * population_count(pawns & behind_own));
        for (Bitboard b = pawns & ~stopped & ~behind_own; b;) {
            const Square s = pop_lowest(b);
            const int rank = colour == WHITE ? s / 8 : 7 - s / 8;
            const Square stop = colour == WHITE ? s + 8 : s - 8;
            sink.add(TERM_PASSED + rank, sign);
            if (!(occupied & PAWN_MASKS.front[colour][s])) sink.add(TERM_PASSED_FREE + rank, sign);
            sink.add(TERM_PASSED_OWN_KING + rank, sign * square_distance(king, stop));
            sink.add(TERM_PASSED_ENEMY_KING + rank, sign * square_distance(enemy_king, stop));
        }

        // Mobility, and the attack units on the enemy king's ring.
        const Bitboard reachable = ~own & ~pawn_attacks_of(enemy_pawns, enemy);
        const Bitboard ring = StepAttacks[STEP_KING][enemy_king] | SetMask[enemy_king];
        int units = 0;
        for (Bitboard b = own & p.words[KNIGHT]; b;) {
            const Bitboard a = StepAttacks[STEP_KNIGHT][pop_lowest(b)];
            sink.add(TERM_KNIGHT_MOBILITY + population_count(a & reachable), sign);
            if (a & ring) units += KingAttackUnits[KNIGHT];
        }
        for (Bitboard b = own & p.words[BISHOP]; b;) {
            const Bitboard a = bishop_attacks(pop_lowest(b), occupied);
            sink.add(TERM_BISHOP_MOBILITY + population_count(a & reachable), sign);
            if (a & ring) units += KingAttackUnits[BISHOP];
        }
        for (Bitboard b = own & p.words[ROOK]; b;) {
            const Square s = pop_lowest(b);
            const Bitboard a = rook_attacks(s, occupied);
            sink.add(TERM_ROOK_MOBILITY + population_count(a & reachable), sign);
            if (a & ring) units += KingAttackUnits[ROOK];
            const Bitboard file = FILE_A_MASK << (s % 8);
            if (!(pawns & file)) sink.add(enemy_pawns & file ? TERM_ROOK_HALF_OPEN : TERM_ROOK_OPEN, sign);
        }
        for (Bitboard b = own & p.words[QUEEN]; b;) {
            const Bitboard a = queen_attacks(pop_lowest(b), occupied);
            sink.add(TERM_QUEEN_MOBILITY + population_count(a & reachable), sign);
            if (a & ring) units += KingAttackUnits[QUEEN];
        }
        sink.add(TERM_KING_ATTACK + (units > KING_ATTACK_UNITS_MAX ? KING_ATTACK_UNITS_MAX : units), sign);

        // The own king's pawn shelter, while it stands on its first two ranks.
        const int king_rank = colour == WHITE ? king / 8 : 7 - king / 8;
        if (king_rank <= 1) {
            const int king_file = king % 8;
            for (int f = king_file > 0 ? king_file - 1 : 0; f <= (king_file < 7 ? king_file + 1 : 7); ++f) {
                const Bitboard file = FILE_A_MASK << f;
                const int near_rank = colour == WHITE ? king_rank + 1 : 6 - king_rank;
                const int far_rank = colour == WHITE ? king_rank + 2 : 5 - king_rank;
                if (!(pawns & file)) sink.add(TERM_SHELTER_OPEN, sign);
                else if (pawns & file & (Bitboard(0xff) << (8 * near_rank))) sink.add(TERM_SHELTER_NEAR, sign);
                else if (pawns & file & (Bitboard(0xff) << (8 * far_rank))) sink.add(TERM_SHELTER_FAR, sign);
            }
        }

        const Bitboard bishops = own & p.words[BISHOP];
        if (bishops & (bishops - 1)) sink.add(TERM_BISHOP_PAIR, sign);
    }
}

// The middlegame and endgame sums of the terms of p, from White's view.
TaperedScore term_sums(const Position& p);

// The modern search's evaluation of p from side's view: the tapered sums
// kept for it (tapered_terms of p) and the terms, blended by the phase.
int evaluate_full(const Position& p, const TaperedScore& tables, int side);

// evaluate_full through a small table of the calling thread's, by the
// position's key (which holds the side to move): a search meets many a node
// again (transpositions, searches again at a wider window or a greater
// depth), and then takes the score it gave before.
int evaluate_full_cached(const Position& p, const TaperedScore& tables, int side);

// The same, everything worked out from scratch.
inline int evaluate_full(const Position& p, int side) { return evaluate_full(p, tapered_terms(p), side); }

}  // namespace korvan
