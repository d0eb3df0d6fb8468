// The levels' plans, their choice among root lines, and the random numbers.
#include "engine/level.h"

#include <cmath>
#include <ctime>
#include <unistd.h>

#include "engine/engine.h"

namespace korvan {

StrengthOptions strength;

namespace {

// The plan's ends: the weakest level's, and the one just below full strength.
// Between them the node budget falls geometrically and the choice loosens
// linearly with the Elo asked for (calibrated by tools/calibrate-levels.sh).
constexpr double STRONGEST_NODES = 400000;
constexpr double WEAKEST_NODES = 400;
constexpr int LEVEL_LINES = 4;
constexpr int STRONGEST_TEMPERATURE_CP = 8;
constexpr int WEAKEST_TEMPERATURE_CP = 120;
constexpr int STRONGEST_MAX_LOSS_CP = 40;
constexpr int WEAKEST_MAX_LOSS_CP = 350;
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

int interpolate(int strongest, int weakest, double weakness) {
    return int(std::lround(strongest + (weakest - strongest) * weakness));
}

int comparable_score(int score) {
    if (score > MATE_BOUND) return MATE_AS_CP;
    if (score < -MATE_BOUND) return -MATE_AS_CP;
    return score;
}

}  // namespace

int requested_elo(const StrengthOptions& options) {
    if (options.limit_strength) return options.elo;
    return MIN_LEVEL_ELO + (FULL_STRENGTH_ELO - MIN_LEVEL_ELO) * options.skill / MAX_SKILL_LEVEL;
}

LevelPlan plan_for_elo(int elo) {
    if (elo >= FULL_STRENGTH_ELO) return {true, ~0UL, 1, 0, 0};
    const double weakness =
        elo <= MIN_LEVEL_ELO ? 1.0 : double(FULL_STRENGTH_ELO - elo) / double(FULL_STRENGTH_ELO - MIN_LEVEL_ELO);
    const double nodes = std::exp(std::log(STRONGEST_NODES) + (std::log(WEAKEST_NODES) - std::log(STRONGEST_NODES)) * weakness);
    return {false, (unsigned long)std::lround(nodes), LEVEL_LINES,
            interpolate(STRONGEST_TEMPERATURE_CP, WEAKEST_TEMPERATURE_CP, weakness),
            interpolate(STRONGEST_MAX_LOSS_CP, WEAKEST_MAX_LOSS_CP, weakness)};
}

bool variety_on(const StrengthOptions& options) {
    return options.book_variety || requested_elo(options) < FULL_STRENGTH_ELO;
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
