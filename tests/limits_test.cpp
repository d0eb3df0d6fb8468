// Guarded searches (limits checked inside the tree), the clock budget and the
// principal variation taken from the transposition table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "engine_fixture.h"
#include "game/state.h"
#include "search/search.h"
#include "search/table.h"
#include "search/tree.h"

namespace korvan {
namespace {

constexpr const char* OPEN_FEN = "r3k2r/pppqbppp/2npbn2/4p3/4P3/2NPBN2/PPPQBPPP/R3K2R w KQkq - 0 1";

std::vector<IterationReport> reports;
void record_iteration(const IterationReport& r) { reports.push_back(r); }
void record_book_move(Move) {}
const SearchReporter RECORDER{.book_lookup = nullptr,
                              .book_move = record_book_move,
                              .iterations_begin = nullptr,
                              .fail_high = nullptr,
                              .iteration = record_iteration,
                              .root_move = nullptr,
                              .tick = nullptr};

class LimitsTest : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        reports.clear();
        int side = WHITE;
        ASSERT_TRUE(parse_fen(OPEN_FEN, pos_, side));
        saved_ = pos_;
    }
    void TearDown() override {
        SearchLimits none;
        arm_search_limits(none);  // the tests that follow call the searches directly
        search_stop_request = false;
        EngineStateTest::TearDown();
    }

    Move run(const SearchLimits& limits) {
        result_ = search_with_limits(pos_, WHITE, NO_MOVE, 0, limits);
        const Move m = result_.best;
        for (int i = 0; i < POSITION_WORDS; ++i) EXPECT_EQ(pos_.words[i], saved_.words[i]) << "word " << i;
        for (int s = 0; s < 64; ++s) EXPECT_EQ(pos_.squares[s], saved_.squares[s]) << "square " << s;
        EXPECT_EQ(KeyHistory[0], saved_.words[KEY]);
        return m;
    }

    bool legal(Move m) {
        MoveList list;
        const int n = generate_moves(pos_, list, WHITE, NO_MOVE, 0);
        return std::any_of(list, list + n, [&](Move x) { return same_move(x, m); });
    }

    static SearchLimits guarded(unsigned long node_limit, int depth_limit = 96) {
        SearchLimits limits;
        limits.guarded = true;
        limits.node_limit = node_limit;
        limits.depth_limit = depth_limit;
        limits.use_book = false;
        limits.reporter = &RECORDER;
        return limits;
    }

    Position pos_{};
    Position saved_{};
    SearchResult result_{};
};

// Stopped at the first node of iteration 5, the search plays the move of
// iteration 4 after the same iterations 1-4, node for node, as without limits.
TEST_F(LimitsTest, StopAtTheNextIterationKeepsTheLastCompletedOne) {
    const Move free_move = run(guarded(~0UL, 4));
    const std::vector<IterationReport> free_reports = reports;
    const unsigned long nodes = node_count;
    ASSERT_EQ(free_reports.size(), 4u);

    allocate_transposition_table();
    reports.clear();
    const Move stopped = run(guarded(nodes + 1, 10));
    EXPECT_TRUE(search_aborted);
    EXPECT_EQ(stopped, free_move);
    EXPECT_EQ(node_count, nodes + 1);
    ASSERT_EQ(reports.size(), free_reports.size()) << "an iteration stopped before its first move reports nothing";
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_TRUE(reports[i].complete);
        EXPECT_EQ(reports[i].depth, free_reports[i].depth);
        EXPECT_EQ(reports[i].score, free_reports[i].score);
        EXPECT_EQ(reports[i].best, free_reports[i].best);
    }
    EXPECT_EQ(result_.score, free_reports.back().score);
}

// Wherever it is stopped, a guarded search unwinds cleanly: the position is as
// before, the move is legal, and it stops at the first full-width node past
// the limit; a stopped iteration is reported as incomplete.
TEST_F(LimitsTest, NodeLimitStopsAnywhereInTheTree) {
    for (unsigned long limit : {1UL, 37UL, 500UL, 4099UL, 30000UL, 123457UL}) {
        SCOPED_TRACE(limit);
        allocate_transposition_table();
        reports.clear();
        const Move m = run(guarded(limit));
        EXPECT_TRUE(search_aborted);
        EXPECT_TRUE(legal(m));
        EXPECT_GE(node_count, limit);
        EXPECT_LT(node_count, limit + 2000);  // only capture-search nodes run unchecked
        for (size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_TRUE(reports[i].complete);
        if (!reports.empty() && !reports.back().complete) {
            EXPECT_EQ(reports.back().best, m);
        }
    }
}

// A move that fails high and is stopped in its re-search is played, with its
// null-window score as a lower bound; such a report is never a complete
// iteration. In this pawn ending the best root move changes at depths 3 and
// 5, so stopping at many points of the search finds such cases.
TEST_F(LimitsTest, StoppedReSearchPlaysTheMoveThatFailedHigh) {
    int side = WHITE;
    ASSERT_TRUE(parse_fen("7k/8/8/8/8/8/P7/K7 w - - 0 1", pos_, side));
    saved_ = pos_;
    int found = 0;
    for (unsigned long limit = 20; limit < 3000 && found < 3; limit += 3) {
        allocate_transposition_table();
        reports.clear();
        const Move m = run(guarded(limit));
        ASSERT_FALSE(reports.empty());
        for (size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_FALSE(reports[i].lower_bound);
        if (reports.back().lower_bound) {
            EXPECT_FALSE(reports.back().complete) << limit;
            EXPECT_EQ(reports.back().best, m) << limit;
            EXPECT_EQ(result_.score, reports.back().score) << limit;
            ++found;
        }
    }
    EXPECT_GT(found, 0) << "no stop fell into a re-search";
}

// A stop request ends a guarded search at its next check; the xboard search
// is not guarded and never looks at it.
TEST_F(LimitsTest, StopRequestReachesGuardedSearchesOnly) {
    SearchLimits xboard;
    xboard.depth_limit = 4;
    xboard.use_book = false;
    testing::internal::CaptureStdout();
    run(xboard);
    testing::internal::GetCapturedStdout();
    const unsigned long free_nodes = node_count;

    allocate_transposition_table();
    search_stop_request = true;
    testing::internal::CaptureStdout();
    run(xboard);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(search_aborted);
    EXPECT_EQ(node_count, free_nodes);

    allocate_transposition_table();
    const Move m = run(guarded(~0UL));
    EXPECT_TRUE(search_aborted);
    EXPECT_TRUE(legal(m));
    EXPECT_LE(node_count, STOP_CHECK_INTERVAL + 2000);
}

// --keep-clock: the xboard budget (here a hundred seconds from a large
// increment) is the plan's budget, but the remaining half second of clock
// bounds the search: the plan ends it between iterations, or the hard limit
// inside one; the progress lines keep their xboard form.
TEST_F(LimitsTest, KeepClockBoundsTheXboardSearchByTheClock) {
    xboard_settings.keep_clock = true;
    xboard_settings.time_left_cs = 50;
    xboard_settings.increment_s = 100;
    xboard_settings.move_time_budget_ms = 100000;  // 10 x (50 / 100) + 1000 x 100
    const int64_t start = read_steady_ms();
    testing::internal::CaptureStdout();
    const Move m = search_root(pos_, WHITE, 96, NO_MOVE);
    const std::string out = testing::internal::GetCapturedStdout();
    const int64_t elapsed = read_steady_ms() - start;
    EXPECT_TRUE(legal(m));
    EXPECT_LT(elapsed, 10000) << "far beyond the clock";
    ASSERT_NE(out.find(std::string(PROGRESS_HEADER) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n1 "), std::string::npos) << out;
}

// A search that plans its time but has no budget (a ponder search before its
// hit) runs as one without a clock, node for node; one whose soft deadline
// has passed at its start runs no iteration, as without a plan.
TEST_F(LimitsTest, APlanWithoutABudgetChangesNoNode) {
    run(guarded(~0UL, 5));
    const std::vector<IterationReport> free_reports = reports;
    const unsigned long nodes = node_count;

    allocate_transposition_table();
    reports.clear();
    SearchLimits planned = guarded(~0UL, 5);
    planned.plan_time = true;
    planned.clock_start_ms = read_steady_ms();
    run(planned);
    EXPECT_EQ(node_count, nodes);
    ASSERT_EQ(reports.size(), free_reports.size());
    for (size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i].best, free_reports[i].best);

    allocate_transposition_table();
    reports.clear();
    planned.clock_start_ms = read_steady_ms() - 1000;
    planned.soft_deadline_ms = planned.clock_start_ms + 500;
    planned.hard_deadline_ms = INT64_MAX;
    run(planned);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(node_count, 0u);
}

// Over a grid of clocks, increments and moves to go: the soft limit never
// lies past the hard one, the hard one keeps the margin of the clock, any
// usable clock gives some time, and more time on the clock never gives less.
TEST(ClockBudget, StaysWithinTheClock) {
    const int64_t times[] = {0, 1, 5, 20, 49, 50, 120, 500, 1000, 3000, 10000, 60000, 600000, 1LL << 40};
    const int64_t increments[] = {0, 10, 100, 1000, 5000};
    const int togo[] = {0, 1, 2, 5, 40, 1000};
    for (int64_t inc : increments)
        for (int mtg : togo) {
            ClockBudget previous{0, 0};
            for (int64_t t : times) {
                SCOPED_TRACE(testing::Message() << "time " << t << " inc " << inc << " togo " << mtg);
                const ClockBudget b = plan_clock_budget(t, inc, mtg);
                const int64_t margin = clock_margin_ms(t);
                EXPECT_GE(b.soft_ms, 0);
                EXPECT_LE(b.soft_ms, b.hard_ms);
                EXPECT_LE(b.hard_ms, t - margin);
                if (t - margin > 0) {
                    EXPECT_GE(b.soft_ms, 1);
                }
                EXPECT_GE(b.soft_ms, previous.soft_ms);
                EXPECT_GE(b.hard_ms, previous.hard_ms);
                previous = b;
            }
        }
    // Out of range input is read as an empty clock and no increment.
    EXPECT_EQ(plan_clock_budget(-500, -10, -3).hard_ms, 0);
}

// The principal variation starts with the best move, is a legal line, stops
// at the given length and leaves the position as it was.
TEST_F(LimitsTest, PrincipalVariationIsALegalLine) {
    const Move best = run(guarded(~0UL, 5));
    for (int max_length : {1, 3, 5, MAX_PV_LENGTH + 10}) {
        SCOPED_TRACE(max_length);
        Move pv[MAX_PV_LENGTH];
        const int length = extract_pv(pos_, WHITE, NO_MOVE, best, max_length, pv);
        ASSERT_GE(length, 1);
        EXPECT_LE(length, std::min(max_length, MAX_PV_LENGTH));
        EXPECT_EQ(pv[0], best);
        if (max_length >= 3) {
            EXPECT_GE(length, 3) << "an exact line of a depth-5 search";
        }
        int side = WHITE;
        Move previous = NO_MOVE;
        std::vector<PositionKey> keys;
        for (int i = 0; i < length; ++i) {
            MoveList list;
            const int n = generate_moves(pos_, list, side, previous, 0);
            ASSERT_TRUE(std::any_of(list, list + n, [&](Move x) { return x == pv[i]; })) << "move " << i;
            keys.push_back(pos_.words[KEY]);
            make_move(pos_, pv[i], side, 1, previous);
            previous = pv[i];
            side = other_side(side);
        }
        for (int i = length - 1; i >= 0; --i) {
            side = other_side(side);
            unmake_move(pos_, pv[i], side, 1, keys[size_t(i)]);
        }
        for (int w = 0; w < POSITION_WORDS; ++w) EXPECT_EQ(pos_.words[w], saved_.words[w]);
    }
}

// A line the table completes ends where the game would be drawn: at a
// position the game has stood at since its last capture or pawn move (the
// knights out and back, then the table's line the same way again). The
// fifty-move end is in the modern search's test of the rule.
TEST_F(LimitsTest, TableCompletionStopsWhereTheGameIsDrawn) {
    const auto move_named = [](Position& p, int side, Move previous, const char* name) {
        MoveList list;
        const int count = generate_legal_moves(p, side, previous, list);
        char text[6];
        for (int i = 0; i < count; ++i) {
            move_to_text(list[i], text);
            if (std::string(text) == name) return list[i];
        }
        return NO_MOVE;
    };
    const char* const shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    {
        game = GameState{};
        game.layout = HistoryLayout::FIXED_ROOT;
        int side = WHITE;
        ASSERT_TRUE(parse_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", game.game_position, side));
        place_game_history();
        allocate_transposition_table();
        // The knights go out and back: at 4 plies the start stands again.
        for (const char* name : shuffle) play_in_game(move_named(game.game_position, game.side_to_move, game.last_move, name));
        // The table's exact line from here: the shuffle again.
        Position p = game.game_position;
        int s = game.side_to_move;
        Move previous = game.last_move;
        Move line[8];
        for (int i = 0; i < 8; ++i) {
            line[i] = move_named(p, s, previous, shuffle[i % 4]);
            tt_store(p.words[KEY], line[i], 0, BOUND_EXACT, 8 - i, 0, TablePolicy::REPLACE);
            make_move(p, line[i], s, 1, previous);
            previous = line[i];
            s = other_side(s);
        }
        Move pv[MAX_PV_LENGTH];
        const int length = complete_pv(game.game_position, game.side_to_move, game.last_move, line, 1, 8, pv);
        // The position after g1f3 stood in the game already.
        EXPECT_EQ(length, 1);
    }
}

}  // namespace
}  // namespace korvan
