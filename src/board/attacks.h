// Precomputed attack sets: square masks, pawn/knight/king steps and
// magic-indexed rook and bishop attacks. Built when the engine is compiled
// (attacks.cpp) and read-only: nothing is filled at start-up.
#pragma once

#include <bit>

#include "board/magics.h"
#include "board/types.h"

namespace korvan {

constexpr int STEP_NONE = 0;
constexpr int STEP_WHITE_PUSH = 1;
constexpr int STEP_WHITE_CAPTURE = 2;
constexpr int STEP_BLACK_PUSH = 3;
constexpr int STEP_BLACK_CAPTURE = 4;
constexpr int STEP_KNIGHT = 5;
constexpr int STEP_KING = 6;
constexpr int STEP_ROWS = 7;

constexpr int ROOK_TABLE_SIZE = 102400;
constexpr int BISHOP_TABLE_SIZE = 5248;

// Every table in one constant object, laid out as the tables always were.
struct AttackTables {
    Bitboard set_mask[65];
    Bitboard clear_mask[65];
    Bitboard step_attacks[STEP_ROWS][64];
    Bitboard step_attackers[STEP_ROWS][64];
    Bitboard rook_mask[64];
    Bitboard bishop_mask[64];
    int rook_offset[64];
    int bishop_offset[64];
    Bitboard rook_attacks[ROOK_TABLE_SIZE];
    Bitboard bishop_attacks[BISHOP_TABLE_SIZE];
};
extern const AttackTables ATTACK_TABLES;

// The tables under their own names: each is a fixed address, read as directly
// as a separate array would be.
inline constexpr const Bitboard (&SetMask)[65] = ATTACK_TABLES.set_mask;
inline constexpr const Bitboard (&ClearMask)[65] = ATTACK_TABLES.clear_mask;
inline constexpr const Bitboard (&StepAttacks)[STEP_ROWS][64] = ATTACK_TABLES.step_attacks;
inline constexpr const Bitboard (&StepAttackers)[STEP_ROWS][64] = ATTACK_TABLES.step_attackers;
inline constexpr const Bitboard (&RookMask)[64] = ATTACK_TABLES.rook_mask;
inline constexpr const Bitboard (&BishopMask)[64] = ATTACK_TABLES.bishop_mask;
inline constexpr const int (&RookOffset)[64] = ATTACK_TABLES.rook_offset;
inline constexpr const int (&BishopOffset)[64] = ATTACK_TABLES.bishop_offset;
inline constexpr const Bitboard (&RookAttacks)[ROOK_TABLE_SIZE] = ATTACK_TABLES.rook_attacks;
inline constexpr const Bitboard (&BishopAttacks)[BISHOP_TABLE_SIZE] = ATTACK_TABLES.bishop_attacks;

// 32-bit targets index the same blocks with two 32-bit multipliers per square
// (RookMagicFolded, BishopMagicFolded: the low and the high half of the masked
// occupancy, each multiplied, the products combined): a 64-bit multiply costs
// three there. Both sets are constant data (magics.h); each build uses the one
// that suits its processor.
#define KORVAN_FOLDED_MAGICS KORVAN_32BIT

// Index of a masked occupancy within its square's block, for a shift of
// 64 minus the block's number of bits.
constexpr int magic_index(Bitboard masked, uint64_t magic, int shift) { return int((masked * magic) >> shift); }
// The folded index from the occupancy, its mask and a shift already less 32.
constexpr int folded_index(Bitboard occupancy, Bitboard mask, const uint32_t magic[2], int folded_shift) {
    const Bitboard masked = occupancy & mask;
    return int((uint32_t(masked) * magic[0] ^ uint32_t(masked >> 32) * magic[1]) >> folded_shift);
}
constexpr int folded_magic_index(Bitboard masked, const uint32_t magic[2], int shift) {
    return folded_index(masked, ~Bitboard(0), magic, shift - 32);
}

constexpr int RookShift[64] = {
    52, 53, 53, 53, 53, 53, 53, 52,  //
    53, 54, 54, 54, 54, 54, 54, 53,  //
    53, 54, 54, 54, 54, 54, 54, 53,  //
    53, 54, 54, 54, 54, 54, 54, 53,  //
    53, 54, 54, 54, 54, 54, 54, 53,  //
    53, 54, 54, 54, 54, 54, 54, 53,  //
    53, 54, 54, 54, 54, 54, 54, 53,  //
    52, 53, 53, 53, 53, 53, 53, 52,
};

constexpr int BishopShift[64] = {
    58, 59, 59, 59, 59, 59, 59, 58,  //
    59, 59, 59, 59, 59, 59, 59, 59,  //
    59, 59, 57, 57, 57, 57, 59, 59,  //
    59, 59, 57, 55, 55, 57, 59, 59,  //
    59, 59, 57, 55, 55, 57, 59, 59,  //
    59, 59, 57, 57, 57, 57, 59, 59,  //
    59, 59, 59, 59, 59, 59, 59, 59,  //
    58, 59, 59, 59, 59, 59, 59, 58,
};

// The shifts less 32, for the folded indices.
constexpr struct FoldedShiftTable {
    uint8_t rook[64];
    uint8_t bishop[64];
    constexpr FoldedShiftTable() : rook(), bishop() {
        for (int s = 0; s < 64; ++s) rook[s] = uint8_t(RookShift[s] - 32), bishop[s] = uint8_t(BishopShift[s] - 32);
    }
} FoldedShifts;

// Square of the lowest set bit of a non-empty set: the processor's own count.
inline Square lowest_square(Bitboard b) {
#if defined(__GNUC__) && !KORVAN_32BIT
    return __builtin_ctzll(b);
#elif defined(__GNUC__)
    // The 32-bit count on the half that holds the bit.
    const uint32_t low = uint32_t(b);
    return low ? __builtin_ctz(low) : 32 + __builtin_ctz(uint32_t(b >> 32));
#else
    return std::countr_zero(b);
#endif
}

// Square of the lowest set bit; 0 (a1) for an empty set.
inline Square bit_scan(Bitboard b) { return b ? lowest_square(b) : 0; }

inline Square pop_lowest(Bitboard& b) {
    const Square s = lowest_square(b);
    b &= b - 1;
    return s;
}

inline int rook_index(Square s, Bitboard occupancy) {
#if KORVAN_FOLDED_MAGICS
    return folded_index(occupancy, RookMask[s], RookMagicFolded[s], FoldedShifts.rook[s]);
#else
    return magic_index(occupancy & RookMask[s], RookMagic[s], RookShift[s]);
#endif
}

inline int bishop_index(Square s, Bitboard occupancy) {
#if KORVAN_FOLDED_MAGICS
    return folded_index(occupancy, BishopMask[s], BishopMagicFolded[s], FoldedShifts.bishop[s]);
#else
    return magic_index(occupancy & BishopMask[s], BishopMagic[s], BishopShift[s]);
#endif
}

inline Bitboard rook_attacks(Square s, Bitboard occupancy) { return RookAttacks[RookOffset[s] + rook_index(s, occupancy)]; }

inline Bitboard bishop_attacks(Square s, Bitboard occupancy) {
    return BishopAttacks[BishopOffset[s] + bishop_index(s, occupancy)];
}

// Always inlined, so that the SSE2 copies of the i386 build carry it too.
[[gnu::always_inline]] inline Bitboard queen_attacks(Square s, Bitboard occupancy) {
    return rook_attacks(s, occupancy) | bishop_attacks(s, occupancy);
}

// The slow reference walk that defines the tables: every square along each
// direction (file step, rank step) up to and including the first occupied one,
// within the given file and rank bounds.
struct Direction {
    int file_step;
    int rank_step;
};
inline constexpr Direction ROOK_DIRECTIONS[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
inline constexpr Direction BISHOP_DIRECTIONS[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

constexpr Bitboard ray_attacks(Square s, Bitboard occupancy, const Direction* directions, int direction_count,
                               int low_file, int high_file, int low_rank, int high_rank) {
    Bitboard result = 0;
    for (int d = 0; d < direction_count; ++d) {
        const int df = directions[d].file_step;
        const int dr = directions[d].rank_step;
        int file = s % 8 + df;
        int rank = s / 8 + dr;
        while ((df == 0 || (file >= low_file && file <= high_file)) &&
               (dr == 0 || (rank >= low_rank && rank <= high_rank))) {
            const Bitboard bit = Bitboard(1) << (8 * rank + file);
            result |= bit;
            if (occupancy & bit) break;
            file += df;
            rank += dr;
        }
    }
    return result;
}

// Subset j of a mask: the i-th set bit (from the lowest) is kept when bit i of j is 1.
constexpr Bitboard occupancy_subset(int j, Bitboard mask) {
    Bitboard subset = 0;
    for (int i = 0; mask; ++i) {
        const Bitboard lowest = mask & (0 - mask);
        mask &= mask - 1;
        if (j & (1 << i)) subset |= lowest;
    }
    return subset;
}

// Number of set bits.
inline int population_count(Bitboard b) {
#if KORVAN_FOLDED_MAGICS
    // Two 32-bit halves: a 64-bit multiply costs three on 32-bit targets.
    uint32_t low = uint32_t(b), high = uint32_t(b >> 32);
    low = low - ((low >> 1) & 0x55555555u);
    high = high - ((high >> 1) & 0x55555555u);
    low = (low & 0x33333333u) + ((low >> 2) & 0x33333333u);
    high = (high & 0x33333333u) + ((high >> 2) & 0x33333333u);
    // Each 4-bit field now counts at most 4 bits of its half: the two halves'
    // counts add up without a carry between fields.
    uint32_t sum = low + high;
    sum = (sum & 0x0f0f0f0fu) + ((sum >> 4) & 0x0f0f0f0fu);
    return int((sum * 0x01010101u) >> 24);
#else
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return int((b * 0x0101010101010101ULL) >> 56);
#endif
}

}  // namespace korvan
