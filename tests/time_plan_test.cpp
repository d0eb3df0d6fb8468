// The time plan as a pure function of iteration times, the move's budget and
// how steady the best move and its score are: no clock is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "search/time_plan.h"

namespace korvan {
namespace {

constexpr Move A = 0x101;
constexpr Move B = 0x202;

struct Iteration {
    int64_t end_ms;
    Move best;
    int score;
};

// A track of iterations that started at begin_ms and ended as listed.
IterationTrack track_of(std::initializer_list<Iteration> iterations, int64_t begin_ms = 0) {
    IterationTrack track = start_track(begin_ms);
    for (const Iteration& it : iterations) record_iteration(track, it.end_ms, it.best, it.score);
    return track;
}

// Growth is the larger of the last two measured, within its bounds, and the
// default while iterations are too short for the clock.
TEST(TimePlan, PredictsTheNextIterationFromTheGrowthOfTheLastOnes) {
    const struct {
        std::vector<int64_t> ends;
        int64_t predicted;
    } cases[] = {
        {{}, 0},
        {{0, 0, 1}, 4},                // too short to measure: the default, four times the last
        {{10, 40, 100}, 60 * 3},       // 30 ms then 60 ms: 300% then 200%, the larger
        {{10, 20, 120}, 100 * 8},      // 1000% is held to the most
        {{100, 210, 330}, 120 * 2},    // 110% and 109% are held to the least
        {{100, 300, 700, 1300}, 600 * 2},  // 200%, 200%, 150%: the last two count
    };
    for (const auto& c : cases) {
        IterationTrack track = start_track(0);
        for (const int64_t end : c.ends) record_iteration(track, end, A, 0);
        EXPECT_EQ(predicted_iteration_ms(track), c.predicted) << c.ends.size() << " iterations";
    }
}

// Same growth (100 ms, then 300 ms: 300%) in every case; only the best move
// and the score differ. The limit lies far out, except where it caps.
TEST(TimePlan, SpendsLessOnASettledMoveAndMoreOnAChangeOrADrop) {
    const TimePlan plan{0, 1000, 10000};
    const IterationTrack usual = track_of({{50, A, 10}, {100, A, 10}, {400, A, 10}});
    const IterationTrack just_changed = track_of({{50, A, 10}, {100, A, 10}, {400, B, 10}});
    const struct {
        const char* what;
        TimePlan plan;
        IterationTrack track;
        int64_t spend;
    } cases[] = {
        {"as usual", plan, usual, 4000},
        {"steady", plan, track_of({{25, A, 10}, {50, A, 10}, {100, A, 10}, {400, A, 10}}), 3000},
        {"settled", plan, track_of({{10, A, 10}, {25, A, 10}, {50, A, 10}, {100, A, 10}, {400, A, 10}}), 2200},
        {"just changed", plan, just_changed, 6400},
        {"changed before", plan, track_of({{50, A, 10}, {100, B, 10}, {400, B, 10}}), 5200},
        {"dropped 20", plan, track_of({{50, A, 10}, {100, A, 30}, {400, A, 10}}), 4800},
        {"dropped much", plan, track_of({{50, A, 10}, {100, A, 300}, {400, A, 10}}), 6000},
        {"gained", plan, track_of({{50, A, 10}, {100, A, 10}, {400, A, 90}}), 4000},
        {"changed, at the limit", {0, 1000, 4000}, just_changed, 4000},
        {"as usual, at a nearer limit", {0, 1000, 2500}, usual, 2500},
    };
    for (const auto& c : cases) EXPECT_EQ(planned_spend_ms(c.plan, c.track), c.spend) << c.what;
}

TEST(TimePlan, StartsAnIterationOnlyWhenItShouldEndWithinTheSpend) {
    const TimePlan plan{1000, 2000, 7000};  // a budget of 1000 ms and a limit of 6000 from the start
    // 40, 100 and 300 ms: the next one 900 ms; the spend 4000 ms.
    const IterationTrack usual = track_of({{1040, A, 0}, {1140, A, 0}, {1440, A, 0}}, 1000);
    // 5, 10, 40, 100 and 300 ms: the next one 900 ms; the spend 2200 ms.
    const IterationTrack settled =
        track_of({{1005, A, 0}, {1015, A, 0}, {1055, A, 0}, {1155, A, 0}, {1455, A, 0}}, 1000);
    const IterationTrack changed = track_of({{1040, A, 0}, {1140, A, 0}, {1440, B, 0}}, 1000);  // spend: the limit
    const struct {
        const char* what;
        const IterationTrack& track;
        int64_t now;
        bool starts;
    } cases[] = {
        {"ends at the spend", usual, 4100, true},
        {"ends past it", usual, 4101, false},
        {"past the soft budget, still ends in time", usual, 2500, true},
        {"settled: ends past its smaller spend", settled, 2301, false},
        {"settled: ends within it", settled, 2300, true},
        {"changed: more time", changed, 6100, true},
        {"changed: never past the limit", changed, 6101, false},
    };
    for (const auto& c : cases) EXPECT_EQ(worth_another_iteration(plan, c.track, c.now), c.starts) << c.what;
}

TEST(TimePlan, TheFirstIterationKeepsTheSoftDeadlineAndNoBudgetStopsNothing) {
    const IterationTrack none = start_track(1000);
    EXPECT_TRUE(worth_another_iteration({1000, 1500, 3000}, none, 1499));
    EXPECT_FALSE(worth_another_iteration({1000, 1500, 3000}, none, 1500));
    // A ponder search before its hit: no budget yet, however long it runs.
    const IterationTrack long_ones = track_of({{1000, A, 0}, {100000, B, -500}});
    EXPECT_TRUE(worth_another_iteration({0, INT64_MAX, INT64_MAX}, long_ones, 10000000));
}

// Over a grid of budgets, limits, clocks and tracks: the spend never lies past
// the limit, an iteration predicted to end past it never starts, and a
// change of the best move never spends less than keeping it.
TEST(TimePlan, NeverPlansPastTheLimit) {
    for (const int64_t soft : {0, 1, 30, 400, 5000}) {
        for (const int64_t hard : {soft, soft * 2, soft * 4 + 7}) {
            const TimePlan plan{100, 100 + soft, 100 + hard};
            for (const int64_t last : {0, 1, 5, 60, 900}) {
                const IterationTrack kept = track_of({{100 + last / 3, A, 0}, {100 + last, A, 0}});
                const IterationTrack changed = track_of({{100 + last / 3, A, 0}, {100 + last, B, -40}});
                EXPECT_LE(planned_spend_ms(plan, kept), hard);
                EXPECT_LE(planned_spend_ms(plan, changed), hard);
                EXPECT_GE(planned_spend_ms(plan, changed), planned_spend_ms(plan, kept));
                for (const int64_t now : {100 + last, 100 + last + soft, 100 + hard}) {
                    if (worth_another_iteration(plan, changed, now)) {
                        EXPECT_LE(now - 100 + predicted_iteration_ms(changed), hard) << soft << " " << hard << " " << last;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace korvan
