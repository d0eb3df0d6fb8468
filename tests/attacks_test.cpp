// Attack tables: bit helpers, step tables, slider masks and magic lookups.
#include <bit>

#include "reference.h"
#include "test_support.h"

namespace korvan_test {
namespace {

// The processor's count against the De Bruijn decodings, 64- and 32-bit.
TEST(BitHelpers, BitScanFindsTheLowestSquare) {
    for (Square s = 0; s < 64; ++s) {
        EXPECT_EQ(bit_scan(Bitboard(1) << s), s);
        // Higher bits do not disturb it.
        EXPECT_EQ(bit_scan(~Bitboard(0) << s), s);
    }
    EXPECT_EQ(bit_scan(0), 0);
    Bitboard b = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 1000; ++i) {
        b ^= b << 13, b ^= b >> 7, b ^= b << 17;
        const Bitboard sparse = b & (b >> 3) & (b << 5);
        for (const Bitboard x : {b, sparse, b & ~(b - 1)}) {
            ASSERT_EQ(bit_scan(x), reference_bit_scan(x)) << std::hex << x;
            ASSERT_EQ(folded_bit_scan(x), reference_bit_scan(x)) << std::hex << x;
        }
    }
}

TEST(BitHelpers, PopulationCountMatchesTheStandardCount) {
    // Full halves and bits on either side of the halves' seam, then a spread of
    // pseudo-random sets (the 32-bit build adds the halves' partial counts).
    for (const Bitboard b : {Bitboard(0), ~Bitboard(0), Bitboard(0xFFFFFFFFu), ~Bitboard(0xFFFFFFFFu),
                             Bitboard(0x8000000180000000ULL), Bitboard(0x0F0F0F0FF0F0F0F0ULL)})
        EXPECT_EQ(population_count(b), std::popcount(b)) << std::hex << b;
    Bitboard b = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 1000; ++i) {
        b ^= b << 13, b ^= b >> 7, b ^= b << 17;
        ASSERT_EQ(population_count(b), std::popcount(b)) << std::hex << b;
        ASSERT_EQ(population_count(b & (b >> 1)), std::popcount(b & (b >> 1))) << std::hex << b;
    }
}

TEST(BitHelpers, PopLowestWalksUpAndEmptiesTheSet) {
    Bitboard b = (Bitboard(1) << 3) | (Bitboard(1) << 17) | (Bitboard(1) << 63);
    EXPECT_EQ(pop_lowest(b), 3);
    EXPECT_EQ(pop_lowest(b), 17);
    EXPECT_EQ(pop_lowest(b), 63);
    EXPECT_EQ(b, 0u);
}

TEST(BitHelpers, SquareMasksAndTheNoSquareEntry) {
    for (Square s = 0; s < 64; ++s) {
        EXPECT_EQ(SetMask[s], Bitboard(1) << s);
        EXPECT_EQ(ClearMask[s], ~(Bitboard(1) << s));
    }
    EXPECT_EQ(SetMask[64], 0u);
    EXPECT_EQ(ClearMask[64], ~Bitboard(0));
}

struct StepCase {
    int row;
    const char* square;
    std::initializer_list<const char*> targets;
};

TEST(StepTables, EdgeSquares) {
    const StepCase cases[] = {
        {STEP_KNIGHT, "a1", {"b3", "c2"}},
        {STEP_KNIGHT, "h1", {"f2", "g3"}},  // no wrap to a3/a2 or b3
        {STEP_KNIGHT, "c1", {"a2", "b3", "d3", "e2"}},
        {STEP_KNIGHT, "h8", {"f7", "g6"}},
        {STEP_KING, "h1", {"g1", "g2", "h2"}},
        {STEP_KING, "a8", {"a7", "b7", "b8"}},
        {STEP_WHITE_CAPTURE, "a2", {"b3"}},
        {STEP_WHITE_CAPTURE, "h2", {"g3"}},
        {STEP_BLACK_CAPTURE, "h7", {"g6"}},
        {STEP_WHITE_PUSH, "e2", {"e3"}},
        {STEP_WHITE_PUSH, "e8", {}},
        {STEP_BLACK_PUSH, "e1", {}},
        {STEP_BLACK_PUSH, "a8", {"a7"}},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(StepAttacks[c.row][sq(c.square)], squares_of(c.targets)) << "row " << c.row << " from " << c.square;
}

TEST(StepTables, PawnAttackersOfASquare) {
    EXPECT_EQ(StepAttackers[STEP_WHITE_CAPTURE][sq("c3")], squares_of({"b2", "d2"}));
    EXPECT_EQ(StepAttackers[STEP_BLACK_CAPTURE][sq("c3")], squares_of({"b4", "d4"}));
    EXPECT_EQ(StepAttackers[STEP_WHITE_CAPTURE][sq("a3")], squares_of({"b2"}));
    EXPECT_EQ(StepAttackers[STEP_WHITE_CAPTURE][sq("e1")], 0u);
}

TEST(StepTables, AttackersAreTheReverseOfAttacksAndCountsMatchTheBoard) {
    // Known totals over the whole board: no step is lost or wraps around an edge.
    const int expected_total[STEP_ROWS] = {0, 56, 98, 56, 98, 336, 420};
    for (int row = 0; row < STEP_ROWS; ++row) {
        int total = 0;
        for (Square from = 0; from < 64; ++from) {
            total += population_count(StepAttacks[row][from]);
            for (Square to = 0; to < 64; ++to)
                EXPECT_EQ((StepAttacks[row][from] >> to) & 1, (StepAttackers[row][to] >> from) & 1)
                    << "row " << row << " from " << from << " to " << to;
        }
        EXPECT_EQ(total, expected_total[row]) << "row " << row;
    }
    for (Square s = 0; s < 64; ++s) {
        EXPECT_EQ(StepAttacks[STEP_KNIGHT][s], StepAttackers[STEP_KNIGHT][s]);
        EXPECT_EQ(StepAttacks[STEP_KING][s], StepAttackers[STEP_KING][s]);
    }
}

// The tables the compiler worked out are, field by field, those the run-time
// construction fills (the reference): with every rook and bishop entry that a
// lookup can reach, and the unreachable ones (zero there) too.
TEST(AttackTables, EqualTheRunTimeConstruction) {
    const std::unique_ptr<AttackTables> reference = reference_attack_tables();
    const AttackTables& r = *reference;
    for (int s = 0; s < 65; ++s) {
        EXPECT_EQ(SetMask[s], r.set_mask[s]) << s;
        EXPECT_EQ(ClearMask[s], r.clear_mask[s]) << s;
    }
    for (int j = 0; j < STEP_ROWS; ++j) {
        for (int s = 0; s < 64; ++s) {
            EXPECT_EQ(StepAttacks[j][s], r.step_attacks[j][s]) << j << " " << s;
            EXPECT_EQ(StepAttackers[j][s], r.step_attackers[j][s]) << j << " " << s;
        }
    }
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(RookMask[s], r.rook_mask[s]) << s;
        EXPECT_EQ(BishopMask[s], r.bishop_mask[s]) << s;
        EXPECT_EQ(RookOffset[s], r.rook_offset[s]) << s;
        EXPECT_EQ(BishopOffset[s], r.bishop_offset[s]) << s;
    }
    int rook_differences = 0, bishop_differences = 0;
    for (int i = 0; i < ROOK_TABLE_SIZE; ++i) rook_differences += RookAttacks[i] != r.rook_attacks[i];
    for (int i = 0; i < BISHOP_TABLE_SIZE; ++i) bishop_differences += BishopAttacks[i] != r.bishop_attacks[i];
    EXPECT_EQ(rook_differences, 0);
    EXPECT_EQ(bishop_differences, 0);
    // The whole object, padding aside: the fields above are all it holds.
    EXPECT_EQ(sizeof(AttackTables), sizeof(Bitboard) * (2 * 65 + 2 * STEP_ROWS * 64 + 2 * 64 + ROOK_TABLE_SIZE +
                                                        BISHOP_TABLE_SIZE) + sizeof(int) * 2 * 64);
}

TEST(SliderMasks, EdgeCasesAndSizes) {
    EXPECT_EQ(RookMask[sq("a1")], squares_of({"a2", "a3", "a4", "a5", "a6", "a7", "b1", "c1", "d1", "e1", "f1", "g1"}));
    EXPECT_EQ(population_count(RookMask[sq("d4")]), 10);
    EXPECT_EQ(BishopMask[sq("a1")], squares_of({"b2", "c3", "d4", "e5", "f6", "g7"}));
    const Bitboard edges = 0xFF818181818181FFULL;
    for (Square s = 0; s < 64; ++s) {
        // Every block has exactly as many entries as the mask has subsets.
        EXPECT_EQ(population_count(RookMask[s]), 64 - RookShift[s]) << s;
        EXPECT_EQ(population_count(BishopMask[s]), 64 - BishopShift[s]) << s;
        EXPECT_EQ(BishopMask[s] & edges, 0u) << s;
        EXPECT_EQ((RookMask[s] | BishopMask[s]) & SetMask[s], 0u) << s;
    }
    EXPECT_EQ(RookOffset[0], 0);
    EXPECT_EQ(RookOffset[1], 4096);
    EXPECT_EQ(RookOffset[2], 6144);
    EXPECT_EQ(RookOffset[63], 98304);
    EXPECT_EQ(BishopOffset[1], 64);
    EXPECT_EQ(BishopOffset[2], 96);
    EXPECT_EQ(BishopOffset[63], 5184);
}

// Every occupancy subset of every mask must look up the attack set of the
// reference walk; squares outside the mask must not change the lookup.
void check_every_subset(const char* name, const Bitboard* masks, const Direction* directions,
                        Bitboard (*lookup)(Square, Bitboard)) {
    int wrong = 0;
    for (Square s = 0; s < 64; ++s) {
        const Bitboard mask = masks[s];
        const int subsets = 1 << population_count(mask);
        for (int j = 0; j < subsets; ++j) {
            const Bitboard occupancy = occupancy_subset(j, mask);
            const Bitboard expected = ray_attacks(s, occupancy, directions, 4, 0, 7, 0, 7);
            const Bitboard outside = ~mask & ClearMask[s];
            if (lookup(s, occupancy) != expected || lookup(s, occupancy | outside) != expected) {
                if (++wrong <= 5)
                    ADD_FAILURE() << name << " on square " << s << ", occupancy 0x" << std::hex << occupancy;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << name;
}

TEST(SliderLookup, RookMatchesTheRayWalkForEveryOccupancy) {
    check_every_subset("rook", RookMask, ROOK_DIRECTIONS, rook_attacks);
}

TEST(SliderLookup, BishopMatchesTheRayWalkForEveryOccupancy) {
    check_every_subset("bishop", BishopMask, BISHOP_DIRECTIONS, bishop_attacks);
}

TEST(SliderLookup, HandCheckedSets) {
    EXPECT_EQ(rook_attacks(sq("a1"), 0),
              squares_of({"a2", "a3", "a4", "a5", "a6", "a7", "a8", "b1", "c1", "d1", "e1", "f1", "g1", "h1"}));
    EXPECT_EQ(rook_attacks(sq("a1"), squares_of({"a4"})) & 0x0101010101010101ULL, squares_of({"a2", "a3", "a4"}));
    // The first blocker is included whatever its colour; squares behind it are not.
    EXPECT_EQ(rook_attacks(sq("d4"), squares_of({"d6", "d7", "f4", "b4", "d2"})),
              squares_of({"d5", "d6", "e4", "f4", "c4", "b4", "d3", "d2"}));
    const Bitboard d4_bishop = bishop_attacks(sq("d4"), squares_of({"f6"}));
    EXPECT_TRUE(d4_bishop & SetMask[sq("e5")]);
    EXPECT_TRUE(d4_bishop & SetMask[sq("f6")]);
    EXPECT_FALSE(d4_bishop & SetMask[sq("g7")]);
    EXPECT_EQ(population_count(bishop_attacks(sq("d4"), 0)), 13);
    EXPECT_EQ(bishop_attacks(sq("h8"), 0), squares_of({"g7", "f6", "e5", "d4", "c3", "b2", "a1"}));
    EXPECT_EQ(queen_attacks(sq("e4"), 0), rook_attacks(sq("e4"), 0) | bishop_attacks(sq("e4"), 0));
    EXPECT_EQ(population_count(queen_attacks(sq("e4"), 0)), 27);
}

}  // namespace
}  // namespace korvan_test
