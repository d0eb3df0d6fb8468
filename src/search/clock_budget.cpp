// How long to think about one move when the front end gives the clock.
#include <algorithm>

#include "search/search.h"

namespace korvan {

namespace {

// Moves the rest of the clock is spread over when no time control is near.
constexpr int64_t SUDDEN_DEATH_HORIZON = 40;
// An iteration takes several times as long as the one before it, so the hard
// limit lies a few soft limits out.
constexpr int64_t HARD_PER_SOFT = 4;
// However large the overhead, this part of the clock stays usable, so the
// last seconds of a clock still get a search.
constexpr int64_t USABLE_FLOOR_DIVISOR = 8;

}  // namespace

int64_t clock_margin_ms(int64_t time_ms) {
    if (time_ms <= 0) return 0;
    return std::min(MAX_CLOCK_MARGIN_MS, std::max(time_ms / 10, std::min(MIN_CLOCK_MARGIN_MS, time_ms / 2)));
}

int64_t usable_clock_ms(int64_t time_ms, int64_t overhead_ms) {
    return std::max(time_ms - std::max<int64_t>(overhead_ms, 0), time_ms / USABLE_FLOOR_DIVISOR);
}

ClockBudget plan_clock_budget(int64_t time_ms, int64_t inc_ms, int moves_to_go) {
    time_ms = std::max<int64_t>(time_ms, 0);
    inc_ms = std::max<int64_t>(inc_ms, 0);
    const int64_t margin = clock_margin_ms(time_ms);
    const int64_t available = time_ms - margin;
    const int64_t horizon = moves_to_go > 0 ? std::min<int64_t>(moves_to_go, SUDDEN_DEATH_HORIZON) : SUDDEN_DEATH_HORIZON;

    // One move never takes more than half of what is left, unless it is the
    // last before the control (then all but the margin), or the increment
    // alone is more than half (then up to the increment).
    const int64_t cap = horizon == 1 ? available : std::max(available / 2, std::min(available, inc_ms));
    ClockBudget budget;
    budget.soft_ms = std::min({available / horizon + inc_ms * 3 / 4, available / 2, cap});
    budget.hard_ms = std::min(budget.soft_ms * HARD_PER_SOFT, cap);
    if (available > 0) {
        budget.soft_ms = std::max<int64_t>(budget.soft_ms, 1);
        budget.hard_ms = std::max<int64_t>(budget.hard_ms, 1);
    }
    return budget;
}

}  // namespace korvan
