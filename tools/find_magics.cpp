// Finds magic multipliers for the engine's fixed rook and bishop shifts and
// prints them as the source of src/board/magics.h; with --verify it checks
// the multipliers compiled into the engine instead.
//
//   find_magics            print a fresh set (deterministic: fixed seed)
//   find_magics --verify   exit 0 when every compiled multiplier is sound
//
// Two sets are made: one 64-bit multiplier per square (64-bit targets) and a
// pair of 32-bit multipliers per square, folded over the two halves of the
// occupancy (32-bit targets).

#include <cstdio>
#include <cstring>
#include <vector>

#include "board/attacks.h"

using namespace korvan;

namespace {

uint64_t rng_state = 0x9e3779b97f4a7c15ULL;

uint64_t next_random() {  // xorshift64*
    rng_state ^= rng_state >> 12;
    rng_state ^= rng_state << 25;
    rng_state ^= rng_state >> 27;
    return rng_state * 2685821657736338717ULL;
}

uint64_t sparse_random() { return next_random() & next_random() & next_random(); }

// A candidate for a square: one 64-bit multiplier, or a folded pair.
struct Candidate {
    uint64_t magic;
    uint32_t folded[2];
    bool is_folded;
    int index(Bitboard subset, int shift) const {
        return is_folded ? folded_magic_index(subset, folded, shift) : magic_index(subset, magic, shift);
    }
};

// True when the candidate maps all subsets of the mask without a harmful collision.
bool works(Square s, const Candidate& c, const Direction* directions, int shift) {
    const Bitboard mask = ray_attacks(s, 0, directions, 4, 1, 6, 1, 6);
    const int n = 1 << (64 - shift);
    std::vector<Bitboard> used(size_t(n), ~Bitboard(0));
    for (int j = 0; j < n; ++j) {
        const Bitboard subset = occupancy_subset(j, mask);
        const Bitboard attack = ray_attacks(s, subset, directions, 4, 0, 7, 0, 7);
        const size_t index = size_t(c.index(subset, shift));
        if (used[index] == ~Bitboard(0))
            used[index] = attack;
        else if (used[index] != attack)
            return false;
    }
    return true;
}

Candidate find(Square s, const Direction* directions, int shift, bool folded) {
    const Bitboard mask = ray_attacks(s, 0, directions, 4, 1, 6, 1, 6);
    for (;;) {
        Candidate c{};
        c.is_folded = folded;
        if (folded) {
            c.folded[0] = uint32_t(sparse_random());
            c.folded[1] = uint32_t(sparse_random());
        } else {
            c.magic = sparse_random();
            if (population_count((mask * c.magic) & 0xFF00000000000000ULL) < 6) continue;
        }
        if (works(s, c, directions, shift)) return c;
    }
}

void print_table(const char* name, const Direction* directions, const int* shifts) {
    std::printf("inline constexpr uint64_t %s[64] = {\n", name);
    for (Square s = 0; s < 64; ++s)
        std::printf("    0x%016llxULL,%s", (unsigned long long)find(s, directions, shifts[s], false).magic,
                    s % 2 ? "\n" : "");
    std::printf("};\n");
}

void print_folded_table(const char* name, const Direction* directions, const int* shifts) {
    std::printf("inline constexpr uint32_t %s[64][2] = {\n", name);
    for (Square s = 0; s < 64; ++s) {
        const Candidate c = find(s, directions, shifts[s], true);
        std::printf("    {0x%08xu, 0x%08xu},%s", c.folded[0], c.folded[1], s % 2 ? "\n" : "");
    }
    std::printf("};\n");
}

int verify() {
    int bad = 0;
    for (Square s = 0; s < 64; ++s) {
        const Candidate checks[4] = {
            {RookMagic[s], {0, 0}, false},
            {BishopMagic[s], {0, 0}, false},
            {0, {RookMagicFolded[s][0], RookMagicFolded[s][1]}, true},
            {0, {BishopMagicFolded[s][0], BishopMagicFolded[s][1]}, true},
        };
        for (int k = 0; k < 4; ++k) {
            const bool rook = k % 2 == 0;
            if (!works(s, checks[k], rook ? ROOK_DIRECTIONS : BISHOP_DIRECTIONS, rook ? RookShift[s] : BishopShift[s])) {
                ++bad;
                std::printf("%s%s multiplier of square %d fails\n", checks[k].is_folded ? "folded " : "",
                            rook ? "rook" : "bishop", s);
            }
        }
    }
    std::printf("%s\n", bad ? "magic multipliers FAILED" : "all 256 magic multipliers verified");
    return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--verify") == 0) return verify();
    std::printf("// Magic multipliers for the fixed rook and bishop shifts, found by\n");
    std::printf("// tools/find_magics (run it with --verify to check them). Constant data the\n");
    std::printf("// attack tables are built from when the engine is compiled.\n");
    std::printf("#pragma once\n\n#include <cstdint>\n\nnamespace korvan {\n\n");
    print_table("RookMagic", ROOK_DIRECTIONS, RookShift);
    std::printf("\n");
    print_table("BishopMagic", BISHOP_DIRECTIONS, BishopShift);
    std::printf("\n");
    print_folded_table("RookMagicFolded", ROOK_DIRECTIONS, RookShift);
    std::printf("\n");
    print_folded_table("BishopMagicFolded", BISHOP_DIRECTIONS, BishopShift);
    std::printf("\n}  // namespace korvan\n");
    return 0;
}
