// The move-list sort must be exactly a stable sort by descending order score,
// whichever of its internal paths a list takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "board/board.h"
#include "reference.h"

using namespace korvan;
using korvan_test::compare_moves;

namespace {

// A list of n moves with distinct identities: quiet scores drawn from
// [quiet_low, quiet_high], capture scores from [capture_low, capture_high].
std::vector<Move> random_list(std::mt19937& rng, int n, int quiet_low, int quiet_high, int capture_low,
                              int capture_high, int capture_percent) {
    std::vector<Move> list;
    for (int i = 0; i < n; ++i) {
        // The remainder runs from 0 to 99, so 0 percent never yields a capture and 100 percent
        // always does.
        const bool capture = int(rng() % 100) < capture_percent;
        const int low = capture ? capture_low : quiet_low, high = capture ? capture_high : quiet_high;
        // Both bounds are inclusive and high must not be below low. For -32768 to 32767 the span
        // is 65536, which fits in int, and every result fits in int16_t.
        const int score = low + int(rng() % unsigned(high - low + 1));
        // The first two arguments together are unique for each i: 6 gives (6, 1) and 70 gives (6,
        // 2). Moves with equal scores can thus be told apart, which exposes a sort that swaps
        // them.
        const Move m = build_move(i % 64, (i / 64) + 1, 0, KNIGHT, KNIGHT, capture ? PAWN : EMPTY, 15);
        list.push_back(with_order_score(m, int16_t(score)));
    }
    return list;
}

}  // namespace

TEST(SortMoves, EqualsStableSortByDescendingScore) {
    struct Case {
        const char* what;
        int quiet_low, quiet_high, capture_low, capture_high, capture_percent;
    };
    const Case cases[] = {
        {"captures above a narrow quiet band", -60, 60, 400, 19100, 20},
        {"quiet moves only", -100, 100, 0, 0, 0},
        {"captures only", 0, 0, 400, 19100, 100},
        {"captures overlapping the quiet band", -60, 60, -50, 500, 30},
        {"quiet band wider than the counting range", -2000, 2000, 3000, 19100, 10},
        {"many equal scores", 0, 2, 400, 401, 25},
        {"extreme scores", -32768, 32767, -32768, 32767, 50},
    };
    // The fixed seed makes failures repeatable, but all cases share this generator, so adding a
    // case or size changes the lists drawn after it.
    std::mt19937 rng(12345);
    for (const Case& c : cases) {
        for (int n : {0, 1, 2, 8, 9, 13, 40, 100, MAX_MOVES}) {
            for (int round = 0; round < 20; ++round) {
                std::vector<Move> list =
                    random_list(rng, n, c.quiet_low, c.quiet_high, c.capture_low, c.capture_high, c.capture_percent);
                // Copied before sorting, because sort_moves reorders list in place.
                std::vector<Move> expected = list;
                std::stable_sort(expected.begin(), expected.end(),
                                 [](Move a, Move b) { return compare_moves(a, b) < 0; });
                sort_moves(list.data(), n);
                ASSERT_EQ(list, expected) << c.what << ", " << n << " moves";
            }
        }
    }
}
