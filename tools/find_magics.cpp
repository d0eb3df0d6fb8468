// Finds magic multipliers for the engine's fixed rook and bishop shifts and
// prints them as the source of src/board/magics.cpp; with --verify it checks
// the multipliers compiled into the engine instead.
//
//   find_magics            print a fresh set (deterministic: fixed seed)
//   find_magics --verify   exit 0 when every compiled multiplier is sound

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

// True when the multiplier maps all subsets of the mask without a harmful collision.
bool magic_works(Square s, uint64_t magic, const Direction* directions, int shift) {
    const Bitboard mask = ray_attacks(s, 0, directions, 4, 1, 6, 1, 6);
    const int n = 1 << (64 - shift);
    std::vector<Bitboard> used(size_t(n), ~Bitboard(0));
    for (int j = 0; j < n; ++j) {
        const Bitboard subset = occupancy_subset(j, mask);
        const Bitboard attack = ray_attacks(s, subset, directions, 4, 0, 7, 0, 7);
        const size_t index = size_t((subset * magic) >> shift);
        if (used[index] == ~Bitboard(0))
            used[index] = attack;
        else if (used[index] != attack)
            return false;
    }
    return true;
}

uint64_t find_magic(Square s, const Direction* directions, int shift) {
    const Bitboard mask = ray_attacks(s, 0, directions, 4, 1, 6, 1, 6);
    for (;;) {
        const uint64_t magic = sparse_random();
        if (population_count((mask * magic) & 0xFF00000000000000ULL) < 6) continue;
        if (magic_works(s, magic, directions, shift)) return magic;
    }
}

void print_table(const char* name, const Direction* directions, const int* shifts) {
    std::printf("const uint64_t %s[64] = {\n", name);
    for (Square s = 0; s < 64; ++s)
        std::printf("    0x%016llxULL,%s", (unsigned long long)find_magic(s, directions, shifts[s]),
                    s % 2 ? "\n" : "");
    std::printf("};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--verify") == 0) {
        int bad = 0;
        for (Square s = 0; s < 64; ++s) {
            if (!magic_works(s, RookMagic[s], ROOK_DIRECTIONS, RookShift[s])) ++bad, std::printf("rook %d\n", s);
            if (!magic_works(s, BishopMagic[s], BISHOP_DIRECTIONS, BishopShift[s]))
                ++bad, std::printf("bishop %d\n", s);
        }
        std::printf("%s\n", bad ? "magic multipliers FAILED" : "all 128 magic multipliers verified");
        return bad ? 1 : 0;
    }
    std::printf("// Magic multipliers for the fixed rook and bishop shifts, found by\n");
    std::printf("// tools/find_magics (run it with --verify to check them).\n");
    std::printf("#include \"board/attacks.h\"\n\nnamespace korvan {\n\n");
    print_table("RookMagic", ROOK_DIRECTIONS, RookShift);
    std::printf("\n");
    print_table("BishopMagic", BISHOP_DIRECTIONS, BishopShift);
    std::printf("\n}  // namespace korvan\n");
    return 0;
}
