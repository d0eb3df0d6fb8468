// How long to think about one move when the front end gives the clock, and
// the deadlines a move's clock gives a search.
#include <algorithm>
#include <climits>

#include "search/search.h"

namespace korvan {

namespace {

// Moves the rest of the clock is spread over when no time control is near.
constexpr int64_t SUDDEN_DEATH_HORIZON = 40;
// An iteration takes several times as long as the one before it, so the hard
// limit lies a few soft limits out.
constexpr int64_t HARD_PER_SOFT = 4;
// Late in a game without a control ahead the clock is all there is: no
// single move takes more than this part of it, so that a reserve stays
// for the moves after it.
constexpr int64_t RESERVE_DIVISOR = 5;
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

    // One move never takes more than a fifth of what is left (half with two
    // moves to the control, a third with three, and so on), unless it is the
    // last before the control (then all but the margin), or three quarters
    // of the increment are more (then up to those: with the clock nearly
    // gone, each move wins a quarter of its increment back for the latency
    // of the pipe and the process).
    const int64_t share = std::min(horizon, RESERVE_DIVISOR);
    const int64_t increment_share = inc_ms * 3 / 4;
    const int64_t cap = horizon == 1 ? available : std::max(available / share, std::min(available, increment_share));
    ClockBudget budget;
    budget.soft_ms = std::min({available / horizon + increment_share, available / 2, cap});
    budget.hard_ms = std::min(budget.soft_ms * HARD_PER_SOFT, cap);
    if (available > 0) {
        budget.soft_ms = std::max<int64_t>(budget.soft_ms, 1);
        budget.hard_ms = std::max<int64_t>(budget.hard_ms, 1);
    }
    return budget;
}

namespace {

// More moves to go than this plan as this many.
constexpr int MAX_MOVES_TO_GO = 1000;

}  // namespace

ClockDeadlines clock_deadlines(const MoveClock& clock) {
    ClockDeadlines d;
    if (clock.move_time_ms != MoveClock::NONE) {
        const int64_t t = std::max<int64_t>(clock.move_time_ms, 0);
        const int64_t ms = std::max<int64_t>(t - std::clamp<int64_t>(clock.overhead_ms, 0, t / 2), 1);
        d.soft_ms = d.hard_ms = clock.start_ms + ms;
    } else if (clock.time_ms != MoveClock::NONE) {
        const ClockBudget b = plan_clock_budget(usable_clock_ms(clock.time_ms, clock.overhead_ms), clock.inc_ms,
                                                std::clamp(clock.moves_to_go, 0, MAX_MOVES_TO_GO));
        const int64_t soft = clock.budget_ms != MoveClock::NONE ? std::min(clock.budget_ms, b.hard_ms) : b.soft_ms;
        d.soft_ms = clock.start_ms + soft;
        d.hard_ms = clock.start_ms + b.hard_ms;
        d.planned = clock.sole_limit;
    }
    if (clock.most_ms != MoveClock::NONE && d.hard_ms != INT64_MAX) {
        d.hard_ms = std::min(d.hard_ms, clock.start_ms + std::max<int64_t>(clock.most_ms, 1));
        d.soft_ms = std::min(d.soft_ms, d.hard_ms);
    }
    return d;
}

void set_clock_limits(SearchLimits& limits, const MoveClock& clock, int legal_moves) {
    const ClockDeadlines d = clock_deadlines(clock);
    limits.guarded = true;
    limits.clock_start_ms = clock.start_ms;
    limits.soft_deadline_ms = d.soft_ms;
    limits.hard_deadline_ms = d.hard_ms;
    limits.plan_time = d.planned;
    const bool timed = d.hard_ms != INT64_MAX;
    if (timed && clock.sole_limit && legal_moves == 1) limits.depth_limit = std::min(limits.depth_limit, 1);
}

}  // namespace korvan
