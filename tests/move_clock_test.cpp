// A move's clock, as every face hands it to the search, and the deadlines it
// gives: fixed numbers worked out by hand from the plan's rules (a margin of
// a tenth of the clock, at least 10 ms or half of it, at most 50 ms, is never
// planned for; the rest spread over 40 moves, or the moves to go, plus three
// quarters of the increment is the budget, at most half the rest; the hard
// limit is four budgets, at most a fifth of the rest or three quarters of the
// increment, the larger).
// Then pondering: the hit's deadlines count from when pondering began.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "engine_fixture.h"
#include "search/search.h"
#include "search/tree.h"

namespace korvan {
namespace {

constexpr int64_t NONE = MoveClock::NONE;

TEST(MoveClock, DeadlinesOfClocksWorkedOutByHand) {
    const struct {
        const char* what;
        int64_t time, inc;
        int moves_to_go;
        int64_t move_time, overhead, budget, most;
        int64_t soft, hard;  // from a start at 1000
        bool planned;
    } cases[] = {
        {"a minute", 60000, 0, 0, NONE, 0, NONE, NONE, 2498, 6992, true},
        {"and a second a move", 60000, 1000, 0, NONE, 0, NONE, NONE, 3248, 9992, true},
        {"ten moves to go: a fifth at most", 60000, 0, 10, NONE, 0, NONE, NONE, 6995, 12990, true},
        {"the last move before the control", 60000, 0, 1, NONE, 0, NONE, NONE, 30975, 60950, true},
        {"a second of overhead", 60000, 0, 0, NONE, 1000, NONE, NONE, 2473, 6892, true},
        {"overhead beyond the clock: an eighth stays", 800, 0, 0, NONE, 5000, NONE, NONE, 1002, 1008, true},
        {"late in the game: the reserve", 2000, 100, 0, NONE, 0, NONE, NONE, 1123, 1390, true},
        {"the increment is more than the reserve", 300, 100, 0, NONE, 0, NONE, NONE, 1075, 1075, true},
        {"a clock run out", -500, 0, 0, NONE, 0, NONE, NONE, 1000, 1000, true},
        {"the front end's own budget", 60000, 0, 0, NONE, 0, 3000, NONE, 4000, 6992, true},
        {"a budget past the hard limit", 60000, 0, 0, NONE, 0, 9000, NONE, 6992, 6992, true},
        {"a most per move", 300000, 0, 40, NONE, 0, NONE, 15000, 8498, 16000, true},
        {"a fixed time less the overhead", NONE, 0, 0, 3000, 50, NONE, NONE, 3950, 3950, false},
        {"a fixed time keeps half of it", NONE, 0, 0, 300, 1000, NONE, NONE, 1150, 1150, false},
        {"a fixed time of nothing", NONE, 0, 0, 0, 0, NONE, NONE, 1001, 1001, false},
        {"a fixed time before the clock", 60000, 0, 0, 500, 0, NONE, NONE, 1500, 1500, false},
        {"no clock", NONE, 0, 0, NONE, 0, NONE, NONE, INT64_MAX, INT64_MAX, false},
        {"no clock, a most", NONE, 0, 0, NONE, 0, NONE, 5000, INT64_MAX, INT64_MAX, false},
    };
    for (const auto& c : cases) {
        MoveClock clock;
        clock.start_ms = 1000;
        clock.time_ms = c.time;
        clock.inc_ms = c.inc;
        clock.moves_to_go = c.moves_to_go;
        clock.move_time_ms = c.move_time;
        clock.overhead_ms = c.overhead;
        clock.budget_ms = c.budget;
        clock.most_ms = c.most;
        const ClockDeadlines d = clock_deadlines(clock);
        EXPECT_EQ(d.soft_ms, c.soft) << c.what;
        EXPECT_EQ(d.hard_ms, c.hard) << c.what;
        EXPECT_EQ(d.planned, c.planned) << c.what;
        clock.sole_limit = false;
        EXPECT_FALSE(clock_deadlines(clock).planned) << c.what << ": a clock beside another limit is a limit";
    }
}

// The limits a clock gives a search: guarded, from the clock's start; with
// one legal move a timed search whose only limit is the clock ends after its
// first iteration, and no other does.
TEST(MoveClock, LimitsAndTheOnlyLegalMove) {
    MoveClock clock;
    clock.start_ms = 500;
    clock.time_ms = 60000;
    const struct {
        const char* what;
        int64_t time, move_time;
        bool sole_limit, ponder;
        int legal_moves, depth_limit;
    } cases[] = {
        {"a clock, one move", 60000, NONE, true, false, 1, 1},
        {"a fixed time, one move", NONE, 2000, true, false, 1, 1},
        {"a clock, two moves", 60000, NONE, true, false, 2, 7},
        {"a clock beside a depth limit", 60000, NONE, false, false, 1, 7},
        {"a ponder search, one move", 60000, NONE, true, true, 1, 1},
        {"a ponder search, two moves", 60000, NONE, true, true, 2, 7},
        {"no clock", NONE, NONE, true, false, 1, 7},
        {"legal moves not counted", 60000, NONE, true, false, 0, 7},
    };
    for (const auto& c : cases) {
        clock.time_ms = c.time;
        clock.move_time_ms = c.move_time;
        clock.sole_limit = c.sole_limit;
        SearchLimits limits;
        limits.depth_limit = 7;
        limits.ponder = c.ponder;
        set_clock_limits(limits, clock, c.legal_moves);
        EXPECT_EQ(limits.depth_limit, c.depth_limit) << c.what;
        EXPECT_TRUE(limits.guarded) << c.what;
        EXPECT_EQ(limits.clock_start_ms, 500) << c.what;
        const ClockDeadlines d = clock_deadlines(clock);
        EXPECT_EQ(limits.soft_deadline_ms, d.soft_ms) << c.what;
        EXPECT_EQ(limits.hard_deadline_ms, d.hard_ms) << c.what;
        EXPECT_EQ(limits.plan_time, d.planned) << c.what;
    }
}

constexpr const char* OPEN_FEN = "r3k2r/pppqbppp/2npbn2/4p3/4P3/2NPBN2/PPPQBPPP/R3K2R w KQkq - 0 1";

// Iterations seen, and the hit sent (on the search's own thread, as a front
// end's reader would send it) once one of hit_depth completes.
std::vector<IterationReport> reports;
int hit_depth = 0;
MoveClock hit_clock;
void on_iteration(const IterationReport& r) {
    reports.push_back(r);
    if (r.complete && r.depth == hit_depth) ponder_hit(hit_clock);
}
const SearchReporter RECORDER{.book_lookup = nullptr,
                              .book_move = nullptr,
                              .iterations_begin = nullptr,
                              .fail_high = nullptr,
                              .iteration = on_iteration,
                              .root_move = nullptr,
                              .tick = nullptr};

class PonderHit : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        reports.clear();
        hit_depth = 0;
        int side = WHITE;
        ASSERT_TRUE(parse_fen(OPEN_FEN, pos_, side));
    }
    void TearDown() override {
        SearchLimits none;
        arm_search_limits(none);
        expect_ponder_hit();
        EngineStateTest::TearDown();
    }
    // A ponder search under a minute's clock that started started_ago_ms ago.
    int deepest_complete(int64_t started_ago_ms, int depth_limit) {
        MoveClock clock;
        clock.start_ms = read_steady_ms() - started_ago_ms;
        clock.time_ms = 60000;
        SearchLimits limits;
        limits.use_book = false;
        limits.depth_limit = depth_limit;
        limits.reporter = &RECORDER;
        limits.ponder = true;
        set_clock_limits(limits, clock, 20);
        hit_clock = clock;
        search_with_limits(pos_, WHITE, NO_MOVE, 0, limits);
        int deepest = 0;
        for (const IterationReport& r : reports)
            if (r.complete) deepest = std::max(deepest, r.depth);
        return deepest;
    }
    Position pos_{};
};

// The clock of a ponder search ran out long ago: it searches on all the
// same, and the hit then ends it at once, the time searched counted as spent.
TEST_F(PonderHit, TheTimeSearchedCountsAsSpent) {
    expect_ponder_hit();
    hit_depth = 3;
    EXPECT_EQ(deepest_complete(100000, 6), 3);
}

// A hit on a clock that has just started goes on as a timed search would.
TEST_F(PonderHit, AFreshClockGoesOn) {
    expect_ponder_hit();
    hit_depth = 2;
    EXPECT_EQ(deepest_complete(0, 4), 4);
}

// Without a hit nothing ends a ponder search by the clock; a hit meant for
// an earlier search is forgotten by expect_ponder_hit.
TEST_F(PonderHit, NoHitNoStopAndAnEarlierHitIsForgotten) {
    MoveClock gone;
    gone.start_ms = read_steady_ms() - 100000;
    gone.time_ms = 60000;
    ponder_hit(gone);
    expect_ponder_hit();
    EXPECT_EQ(deepest_complete(100000, 4), 4);
}

}  // namespace
}  // namespace korvan
