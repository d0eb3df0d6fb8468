// The levels' plans, their choice among root lines, and the random numbers.
#include "engine/level.h"

#include <cmath>
#include <ctime>
#include <iterator>
#include <unistd.h>

#include "engine/engine.h"

namespace korvan {

StrengthOptions strength;

namespace {

// The levels' plans at the Elo they are calibrated at (tools/calibrate-levels.py),
// weakest first, for each search; between two of them the node budget goes
// geometrically and the choice's looseness linearly. The last row of each is
// no level: the levels just below full strength head for it.
struct LevelRow {
    int elo;
    double nodes;
    int temperature_cp;
    int max_loss_cp;
};
constexpr LevelRow MODERN_ROWS[] = {
    {MIN_LEVEL_ELO, 3700, 44, 145},
    {1100, 7500, 27, 92},
    {1350, 15000, 20, 70},
    {1600, 32000, 8, 28},
    {1800, 90000, 3, 12},
    {FULL_STRENGTH_ELO, 400000, 2, 10},
};
constexpr LevelRow REFERENCE_ROWS[] = {
    {MIN_LEVEL_ELO, 1500, 90, 280},
    {1100, 5000, 50, 150},
    {1350, 20000, 24, 80},
    {1600, 80000, 9, 30},
    {1800, 400000, 3, 15},
    {REFERENCE_FULL_STRENGTH_ELO, 1000000, 2, 10},
};
// Full strength is above every level calibrated below it.
static_assert(FULL_STRENGTH_ELO > MODERN_ROWS[std::size(MODERN_ROWS) - 2].elo);
static_assert(REFERENCE_FULL_STRENGTH_ELO > REFERENCE_ROWS[std::size(REFERENCE_ROWS) - 2].elo);
constexpr int LEVEL_LINES = 4;
// Mate scores are compared as this much: a level takes a mate it has found
// and avoids one it has seen coming, whatever its looseness.
constexpr int MATE_AS_CP = 5000;

uint64_t random_state = 0;

// splitmix64: small, fast, and the same numbers on every platform.
uint64_t splitmix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int interpolate(int from, int to, double t) { return int(std::lround(from + (to - from) * t)); }

int comparable_score(int score) {
    if (score > MATE_BOUND) return MATE_AS_CP;
    if (score < -MATE_BOUND) return -MATE_AS_CP;
    return score;
}

}  // namespace

int full_strength_elo(bool modern) { return modern ? FULL_STRENGTH_ELO : REFERENCE_FULL_STRENGTH_ELO; }

int requested_elo(const StrengthOptions& options, bool modern) {
    if (options.limit_strength) return options.elo;
    return MIN_LEVEL_ELO + (full_strength_elo(modern) - MIN_LEVEL_ELO) * options.skill / MAX_SKILL_LEVEL;
}

LevelPlan plan_for_elo(int elo, bool modern) {
    if (elo >= full_strength_elo(modern)) return {true, ~0UL, 1, 0, 0};
    const LevelRow* rows = modern ? MODERN_ROWS : REFERENCE_ROWS;
    int row = 0;
    while (elo > rows[row + 1].elo) ++row;
    const LevelRow& a = rows[row];
    const LevelRow& b = rows[row + 1];
    const double t = elo <= a.elo ? 0.0 : double(elo - a.elo) / double(b.elo - a.elo);
    const double nodes = std::exp(std::log(a.nodes) + (std::log(b.nodes) - std::log(a.nodes)) * t);
    return {false, (unsigned long)std::lround(nodes), LEVEL_LINES, interpolate(a.temperature_cp, b.temperature_cp, t),
            interpolate(a.max_loss_cp, b.max_loss_cp, t)};
}

bool variety_on(const StrengthOptions& options, bool modern) {
    return options.book_variety || requested_elo(options, modern) < full_strength_elo(modern);
}

void renew_level_random() {
    if (strength.seed != 0) {
        random_state = uint64_t(strength.seed);
        return;
    }
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mix = uint64_t(now.tv_sec) * 1000000007ULL ^ uint64_t(now.tv_nsec) ^ (uint64_t(getpid()) << 32);
    random_state ^= splitmix(mix);
}

uint64_t next_level_random() { return splitmix(random_state); }

int choose_level_line(const LevelPlan& plan, const LevelLine* lines, int count, uint64_t draw) {
    if (count <= 1 || plan.full) return 0;
    const int best = comparable_score(lines[0].score);
    // Weights in millionths: the best line weighs 1000000.
    uint64_t weights[MAX_MOVES];
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        const int loss = best - comparable_score(lines[i].score);
        weights[i] = loss > plan.max_loss_cp ? 0
                                             : uint64_t(std::lround(1e6 * std::exp(-double(loss) / plan.temperature_cp)));
        total += weights[i];
    }
    uint64_t point = draw % total;  // the best line weighs something: total > 0
    int chosen = 0;
    while (point >= weights[chosen]) point -= weights[chosen++];
    return chosen;
}

}  // namespace korvan
