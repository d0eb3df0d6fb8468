// When a timed search has done enough: the next iteration is started only
// when it should end within what the move may spend.
#include "search/time_plan.h"

#include <algorithm>
#include <climits>

namespace korvan {

namespace {

// The spend of a search that goes as usual, in soft budgets: as much as the
// hard limit gives (four budgets), since the last iteration ends well before
// the spend on average, the next one taking several times as long.
constexpr int64_t BASE_SPEND_PERCENT = 400;
// A best move kept this many iterations in a row is taken as settled.
constexpr int SETTLED_ITERATIONS = 4;
constexpr int64_t SETTLED_PERCENT = 55;
constexpr int64_t STEADY_PERCENT = 75;  // one iteration short of settled
// Each recent change of the best move (changes_percent 100) adds this much.
constexpr int64_t CHANGE_PERCENT = 60;
// A score that dropped adds a percent per centipawn, up to this many.
constexpr int64_t MAX_DROP_PERCENT = 50;

int64_t duration_ms(int64_t from, int64_t to) { return std::max<int64_t>(to - from, 0); }

int stability_percent(const IterationTrack& track) {
    if (track.stable >= SETTLED_ITERATIONS) return SETTLED_PERCENT;
    if (track.stable == SETTLED_ITERATIONS - 1) return STEADY_PERCENT;
    return 100;
}

}  // namespace

IterationTrack start_track(int64_t now_ms) {
    IterationTrack track;
    track.begin_ms = track.end_ms = now_ms;
    track.growth_percent = track.measured_percent = DEFAULT_GROWTH_PERCENT;
    return track;
}

void record_iteration(IterationTrack& track, int64_t end_ms, Move best, int score) {
    const int64_t took = duration_ms(track.end_ms, end_ms);
    if (track.completed > 0) {
        // Growth is only read from iterations long enough for the clock to
        // measure; it keeps the larger of the last two, since odd and even
        // depths grow by different factors.
        const int64_t growth = took * 100 / std::max<int64_t>(track.last_ms, 1);
        const int64_t measured = std::clamp<int64_t>(growth, MIN_GROWTH_PERCENT, MAX_GROWTH_PERCENT);
        track.growth_percent = track.last_ms >= 2 ? int(std::max<int64_t>(measured, track.measured_percent))
                                                  : DEFAULT_GROWTH_PERCENT;
        track.measured_percent = track.last_ms >= 2 ? int(measured) : DEFAULT_GROWTH_PERCENT;
        const bool changed = !same_move(best, track.best);
        track.stable = changed ? 0 : track.stable + 1;
        track.changes_percent = track.changes_percent / 2 + (changed ? 100 : 0);
        track.score_drop = std::max(track.score - score, 0);
    }
    track.end_ms = end_ms;
    track.last_ms = took;
    track.best = best;
    track.score = score;
    ++track.completed;
}

int64_t predicted_iteration_ms(const IterationTrack& track) {
    return track.last_ms * track.growth_percent / 100;
}

int64_t planned_spend_ms(const TimePlan& plan, const IterationTrack& track) {
    const int64_t limit = duration_ms(plan.start_ms, plan.hard_ms);
    if (plan.soft_ms == INT64_MAX) return limit;
    const int64_t budget = duration_ms(plan.start_ms, plan.soft_ms);
    int64_t spend = budget * BASE_SPEND_PERCENT / 100;
    spend = spend * stability_percent(track) / 100;
    spend = spend * (100 + CHANGE_PERCENT * track.changes_percent / 100) / 100;
    spend = spend * (100 + std::min<int64_t>(track.score_drop, MAX_DROP_PERCENT)) / 100;
    return std::min(spend, limit);
}

bool worth_another_iteration(const TimePlan& plan, const IterationTrack& track, int64_t now_ms) {
    if (plan.soft_ms == INT64_MAX) return true;
    if (track.completed == 0) return now_ms < plan.soft_ms;
    const int64_t elapsed = duration_ms(plan.start_ms, now_ms);
    return elapsed + predicted_iteration_ms(track) <= planned_spend_ms(plan, track);
}

}  // namespace korvan
