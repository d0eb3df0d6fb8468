#include "board/attacks.h"

namespace korvan {

Bitboard SetMask[65];
Bitboard ClearMask[65];
Bitboard StepAttacks[STEP_ROWS][64];
Bitboard StepAttackers[STEP_ROWS][64];
Bitboard RookMask[64];
Bitboard BishopMask[64];
int RookOffset[64];
int BishopOffset[64];
Bitboard RookAttacks[ROOK_TABLE_SIZE];
Bitboard BishopAttacks[BISHOP_TABLE_SIZE];

const Direction ROOK_DIRECTIONS[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
const Direction BISHOP_DIRECTIONS[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

Bitboard ray_attacks(Square s, Bitboard occupancy, const Direction* directions, int direction_count,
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

Bitboard occupancy_subset(int j, Bitboard mask) {
    Bitboard subset = 0;
    for (int i = 0; mask; ++i) {
        const Bitboard lowest = mask & (0 - mask);
        mask &= mask - 1;
        if (j & (1 << i)) subset |= lowest;
    }
    return subset;
}

namespace {

// Fills one slider's masks, offsets and blocks; index(s, subset) is the
// lookup's own index function, so the table and the lookups always agree.
template <typename Index>
void init_slider_tables(const Direction* directions, Bitboard* masks, int* offsets, const int* shifts,
                        Bitboard* attacks, Index index) {
    int offset = 0;
    for (Square s = 0; s < 64; ++s) {
        offsets[s] = offset;
        masks[s] = ray_attacks(s, 0, directions, 4, 1, 6, 1, 6);
        const int n = 1 << (64 - shifts[s]);
        for (int j = 0; j < n; ++j) {
            const Bitboard subset = occupancy_subset(j, masks[s]);
            attacks[offset + index(s, subset)] = ray_attacks(s, subset, directions, 4, 0, 7, 0, 7);
        }
        offset += n;
    }
}

}  // namespace

void init_attack_tables() {
    for (int s = 0; s < 64; ++s) {
        SetMask[s] = Bitboard(1) << s;
        ClearMask[s] = ~SetMask[s];
    }
    SetMask[64] = 0;
    ClearMask[64] = ~Bitboard(0);
    init_slider_tables(ROOK_DIRECTIONS, RookMask, RookOffset, RookShift, RookAttacks, rook_index);
    init_slider_tables(BISHOP_DIRECTIONS, BishopMask, BishopOffset, BishopShift, BishopAttacks, bishop_index);
}

void init_step_tables() {
    static const int step_lists[STEP_ROWS][8] = {
        {},
        {8},
        {7, 9},
        {-8},
        {-7, -9},
        {17, 15, 10, 6, -6, -10, -15, -17},
        {9, 7, -7, -9, 8, 1, -1, -8},
    };
    static const int step_counts[STEP_ROWS] = {0, 1, 2, 1, 2, 8, 8};
    for (int j = 0; j < STEP_ROWS; ++j)
        for (int i = 0; i < 64; ++i) StepAttacks[j][i] = 0, StepAttackers[j][i] = 0;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < STEP_ROWS; ++j) {
            for (int k = 0; k < step_counts[j]; ++k) {
                const int t = i + step_lists[j][k];
                const int file_distance = t % 8 > i % 8 ? t % 8 - i % 8 : i % 8 - t % 8;
                if (t < 0 || t > 63 || file_distance > 2) continue;
                StepAttacks[j][i] |= Bitboard(1) << t;
                StepAttackers[j][t] |= Bitboard(1) << i;
            }
        }
    }
}

}  // namespace korvan
