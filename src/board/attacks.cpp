// The attack tables, worked out by the compiler: the program carries them as
// constant data, so that nothing is left to fill at start-up.
#include "board/attacks.h"

namespace korvan {

namespace {

// Every square from s in one direction to the board's edge.
constexpr Bitboard ray_to_edge(Square s, const Direction& direction) {
    return ray_attacks(s, 0, &direction, 1, 0, 7, 0, 7);
}

// A slider's attack sets from each square along its four rays to the edge.
// On a ray that meets a piece, the squares beyond the first one (the lowest
// for a ray that climbs the square numbers, the highest for one that falls)
// are the ray from that piece on, which is taken away: the same set as the
// square-by-square walk of ray_attacks, in a few steps instead of one per
// square (the compiler's budget for constant evaluation is limited).
struct SliderRays {
    Bitboard ray[4][64];
    bool climbing[4];
};

constexpr SliderRays slider_rays(const Direction* directions) {
    SliderRays rays{};
    for (int d = 0; d < 4; ++d) {
        rays.climbing[d] = 8 * directions[d].rank_step + directions[d].file_step > 0;
        for (Square s = 0; s < 64; ++s) rays.ray[d][s] = ray_to_edge(s, directions[d]);
    }
    return rays;
}

constexpr Bitboard slider_attacks(const SliderRays& rays, Square s, Bitboard occupancy) {
    Bitboard result = 0;
    for (int d = 0; d < 4; ++d) {
        Bitboard ray = rays.ray[d][s];
        if (const Bitboard blockers = ray & occupancy) {
            const Square first = rays.climbing[d] ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
            ray ^= rays.ray[d][first];
        }
        result |= ray;
    }
    return result;
}

// The lookup's own index of a subset of square s's mask, so that the table
// and the lookups always agree.
constexpr int slider_index(Bitboard subset, uint64_t magic, const uint32_t folded_magic[2], int shift) {
#if KORVAN_FOLDED_MAGICS
    (void)magic;
    return folded_magic_index(subset, folded_magic, shift);
#else
    (void)folded_magic;
    return magic_index(subset, magic, shift);
#endif
}

// One slider's masks, offsets and blocks: every subset of each square's mask
// (enumerated by the carry-rippler, which visits each once) writes its attack
// set at its index.
constexpr void build_slider_tables(const Direction* directions, const uint64_t* magics,
                                   const uint32_t (*folded_magics)[2], const int* shifts, Bitboard* masks,
                                   int* offsets, Bitboard* attacks) {
    const SliderRays rays = slider_rays(directions);
    int offset = 0;
    for (Square s = 0; s < 64; ++s) {
        offsets[s] = offset;
        const Bitboard mask = ray_attacks(s, 0, directions, 4, 1, 6, 1, 6);
        masks[s] = mask;
        Bitboard subset = 0;
        do {
            attacks[offset + slider_index(subset, magics[s], folded_magics[s], shifts[s])] =
                slider_attacks(rays, s, subset);
            subset = (subset - mask) & mask;
        } while (subset);
        offset += 1 << (64 - shifts[s]);
    }
}

// For every square i and every row j, the steps of list j that stay on the
// board (at most two files away: every knight step, no step that wraps
// around the a- or h-file), in StepAttacks from i and in StepAttackers to
// the target.
constexpr void build_step_tables(AttackTables& t) {
    constexpr int step_lists[STEP_ROWS][8] = {
        {},
        {8},
        {7, 9},
        {-8},
        {-7, -9},
        {17, 15, 10, 6, -6, -10, -15, -17},
        {9, 7, -7, -9, 8, 1, -1, -8},
    };
    constexpr int step_counts[STEP_ROWS] = {0, 1, 2, 1, 2, 8, 8};
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < STEP_ROWS; ++j) {
            for (int k = 0; k < step_counts[j]; ++k) {
                const int t_square = i + step_lists[j][k];
                const int file_distance = t_square % 8 > i % 8 ? t_square % 8 - i % 8 : i % 8 - t_square % 8;
                if (t_square < 0 || t_square > 63 || file_distance > 2) continue;
                t.step_attacks[j][i] |= Bitboard(1) << t_square;
                t.step_attackers[j][t_square] |= Bitboard(1) << i;
            }
        }
    }
}

constexpr AttackTables build_attack_tables() {
    AttackTables t{};
    for (int s = 0; s < 64; ++s) {
        t.set_mask[s] = Bitboard(1) << s;
        t.clear_mask[s] = ~t.set_mask[s];
    }
    t.set_mask[64] = 0;
    t.clear_mask[64] = ~Bitboard(0);
    build_slider_tables(ROOK_DIRECTIONS, RookMagic, RookMagicFolded, RookShift, t.rook_mask, t.rook_offset,
                        t.rook_attacks);
    build_slider_tables(BISHOP_DIRECTIONS, BishopMagic, BishopMagicFolded, BishopShift, t.bishop_mask,
                        t.bishop_offset, t.bishop_attacks);
    build_step_tables(t);
    return t;
}

}  // namespace

alignas(64) constexpr AttackTables ATTACK_TABLES = build_attack_tables();

}  // namespace korvan
