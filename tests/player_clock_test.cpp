// The player mode's clock commands: "level" in xboard's forms, "st" and
// "time", and the deadlines of one move planned from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine_fixture.h"
#include "player/player.h"
#include "search/search.h"

namespace korvan {

namespace {

class PlayerClock : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        player.moves_per_control = 0;
        player.increment_ms = 0;
        player.move_time_ms = 0;
        player.clock_known = false;
        player.clock_ms = 0;
    }
    // Carries out line and returns what it wrote.
    static std::string run(const std::string& line) {
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(player_command(InputLine{line, 0})) << line;
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(PlayerClock, LevelTakesMinutesOrMinutesAndSecondsAndAFractionalIncrement) {
    const struct {
        const char* line;
        int moves_per_control;
        int64_t clock_ms;
        int64_t increment_ms;
    } cases[] = {
        {"level 40 5 0", 40, 300000, 0},
        {"level 0 0:30 0", 0, 30000, 0},
        {"level 0 2 0.1", 0, 120000, 100},
        {"level 0 1:05 2.5", 0, 65000, 2500},
        {"level 60 90 30", 60, 5400000, 30000},
        {"level 40 5 0 and more", 40, 300000, 0},  // trailing words are not read
        {"level 0 0:15s 1s", 0, 15000, 1000},      // nor trailing characters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.line), "") << c.line;
        EXPECT_EQ(player.moves_per_control, c.moves_per_control) << c.line;
        EXPECT_EQ(player.clock_ms.load(), c.clock_ms) << c.line;
        EXPECT_EQ(player.increment_ms, c.increment_ms) << c.line;
        EXPECT_TRUE(player.clock_known) << c.line;
    }
}

TEST_F(PlayerClock, UnreadableLevelOrStIsAnErrorAndChangesNothing) {
    run("level 40 5 1");
    // "nan" is no number either.
    for (const char* line : {"level", "level 40 5", "level x 5 0", "st", "st 0", "st -3", "st soon", "level 0 nan inf",
                             "level nan 5 0", "level 40 5 nan", "level 0 inf:-inf 0", "st nan", "st -inf"})
        EXPECT_EQ(run(line).rfind("Error (bad ", 0), 0u) << line;
    EXPECT_EQ(player.moves_per_control, 40);
    EXPECT_EQ(player.clock_ms.load(), 300000);
    EXPECT_EQ(player.increment_ms, 1000);
    EXPECT_EQ(player.move_time_ms, 0);
}

// Numbers of any size, infinities included, take the nearest end of their
// range (a "nan" is refused, see above). Each line starts from the same
// setting.
TEST_F(PlayerClock, NumbersBeyondTheirRangeTakeItsNearestEnd) {
    constexpr int64_t MAX = MAX_CLOCK_MS;
    const struct {
        const char* line;
        int moves_per_control;
        int64_t clock_ms, increment_ms, move_time_ms;
    } cases[] = {
        {"level 0 1e300 0", 0, MAX, 0, 0},
        {"level 99999999999 5 0", MAX_CONTROL_MOVES, 300000, 0, 0},
        {"level 1e300 -1e300 -inf", MAX_CONTROL_MOVES, 0, 0, 0},
        {"level 0 inf inf", 0, MAX, MAX, 0},
        {"level 0 0:1e300 1e300", 0, MAX, MAX, 0},
        {"level 0 -inf:30 0", 0, 0, 0, 0},
        {"st 1e300", 40, 300000, 1000, MAX},
        {"st inf", 40, 300000, 1000, MAX},
        {"st 1e-9", 40, 300000, 1000, 1},
        {"time -1e300", 40, 0, 1000, 0},
        {"time 1e300", 40, MAX, 1000, 0},
        {"time -inf", 40, 0, 1000, 0},
        {"time nan", 40, 300000, 1000, 0},  // "time" has no error reply: nothing changes
    };
    for (const auto& c : cases) {
        run("level 40 5 1");
        EXPECT_EQ(run(c.line), "") << c.line;
        EXPECT_EQ(player.moves_per_control, c.moves_per_control) << c.line;
        EXPECT_EQ(player.clock_ms.load(), c.clock_ms) << c.line;
        EXPECT_EQ(player.increment_ms, c.increment_ms) << c.line;
        EXPECT_EQ(player.move_time_ms, c.move_time_ms) << c.line;
        // The plan of a move from such a clock stays within its numbers.
        const ClockDeadlines d = clock_deadlines(move_clock(1000));
        EXPECT_GE(d.soft_ms, 1000) << c.line;
        EXPECT_LE(d.soft_ms, d.hard_ms) << c.line;
        EXPECT_LE(d.hard_ms, 1000 + MAX) << c.line;
    }
}

// Whole numbers of any size take the nearest end of their range (as "%i"
// reads them: 0x16 is hexadecimal), and a word that is no number keeps the
// setting; the depth limit is at least one iteration. (The options' numbers:
// options_test.)
TEST_F(PlayerClock, WholeNumbersBeyondTheirRangeTakeItsNearestEnd) {
    const struct {
        const char* line;
        const int32_t* setting;
        int64_t expected;
    } cases[] = {
        {"sd 4294967295", &cecp_settings.max_depth, INT32_MAX},
        {"sd 99999999999999999999", &cecp_settings.max_depth, INT32_MAX},
        {"sd -4294967295", &cecp_settings.max_depth, 1},
        {"sd 0", &cecp_settings.max_depth, 1},
        {"sd 0x10", &cecp_settings.max_depth, 16},
        {"sd soon", &cecp_settings.max_depth, 7},
        {"memory -4294967232", &settings.memory_mb, MIN_MEMORY_MB},
        {"memory lots", &settings.memory_mb, 2},
        {"cores 4294967297", &cecp_settings.cores, machine_threads()},
        {"cores -4294967295", &cecp_settings.cores, 1},
    };
    for (const auto& c : cases) {
        run("sd 7");
        run("memory 2");
        run("cores 1");
        EXPECT_EQ(run(c.line), "") << c.line;
        EXPECT_EQ(*c.setting, c.expected) << c.line;
    }
    EXPECT_EQ(search_threads(), 1);
}

TEST_F(PlayerClock, StGivesEachMoveAFixedMostAndLevelEndsIt) {
    run("st 10");
    EXPECT_EQ(player.move_time_ms, 10000);
    const MoveClock clock = move_clock(1000);
    EXPECT_EQ(clock.start_ms, 1000);
    EXPECT_EQ(clock.move_time_ms, 10000);
    EXPECT_EQ(clock.overhead_ms, 50) << "the plan's margin of a clock of 10 s";
    const ClockDeadlines d = clock_deadlines(clock);
    EXPECT_EQ(d.soft_ms, 10950);
    EXPECT_EQ(d.hard_ms, 10950);
    EXPECT_FALSE(d.planned) << "a fixed time is no plan";
    run("st 0.5");
    EXPECT_EQ(player.move_time_ms, 500);
    run("level 0 1 0");
    EXPECT_EQ(player.move_time_ms, 0);
}

// Without a clock every move, early or late in the game, gets the plan of
// the first move of 40 in 5 minutes: seconds, and never the 30 s after which
// GNOME Chess gives a move up. A clock given later replaces it.
TEST_F(PlayerClock, WithoutAClockEveryMoveIsTheFirstOfFortyInFiveMinutes) {
    for (const int game_ply : {0, 1, 40, 79, 200}) {
        game.plies_played = game_ply;
        const MoveClock clock = move_clock(1000);
        EXPECT_EQ(clock.time_ms, 300000) << game_ply;
        EXPECT_EQ(clock.moves_to_go, 40) << game_ply;
        EXPECT_EQ(clock.most_ms, 15000) << game_ply;
        // 7.5 s a move, the plan's 30 s cut to 15.
        const ClockDeadlines d = clock_deadlines(clock);
        EXPECT_EQ(d.soft_ms, 1000 + 7498) << game_ply;
        EXPECT_EQ(d.hard_ms, 1000 + 15000) << game_ply;
        EXPECT_TRUE(d.planned) << game_ply;
    }
    run("time 500");
    const MoveClock clock = move_clock(0);
    EXPECT_EQ(clock.time_ms, 5000);
    EXPECT_EQ(clock.moves_to_go, 0);
    EXPECT_EQ(clock.most_ms, MoveClock::NONE);
}

// "time" is the clock left in centiseconds; the moves still to play in the
// control are counted from the game's ply.
TEST_F(PlayerClock, TimeAndLevelGiveTheClockWithTheMovesLeftInTheControl) {
    run("level 40 5 0");
    run("time 6000");
    EXPECT_EQ(player.clock_ms.load(), 60000);
    const struct {
        int game_ply;
        int moves_to_go;
    } cases[] = {{0, 40}, {1, 40}, {2, 39}, {78, 1}, {79, 1}, {80, 40}};
    for (const auto& c : cases) {
        game.plies_played = c.game_ply;
        const MoveClock clock = move_clock(500);
        EXPECT_EQ(clock.start_ms, 500) << c.game_ply;
        EXPECT_EQ(clock.time_ms, 60000) << c.game_ply;
        EXPECT_EQ(clock.inc_ms, 0) << c.game_ply;
        EXPECT_EQ(clock.moves_to_go, c.moves_to_go) << c.game_ply;
        EXPECT_EQ(clock.overhead_ms, 0) << c.game_ply;
        EXPECT_TRUE(clock.sole_limit) << c.game_ply;
    }
    run("level 0 5 2");
    run("time 6000");
    const MoveClock clock = move_clock(0);
    EXPECT_EQ(clock.inc_ms, 2000);
    EXPECT_EQ(clock.moves_to_go, 0);
}

// "new" clears the depth limit and leaves force mode; "setboard" keeps
// force mode as it was; "exit" ends an analysis in force mode.
TEST_F(PlayerClock, NewClearsTheDepthLimitAndSetboardKeepsForceMode) {
    run("sd 4");
    run("force");
    run("new");
    EXPECT_EQ(cecp_settings.max_depth, DEFAULT_DEPTH_LIMIT);
    EXPECT_FALSE(cecp.force_mode);
    run("force");
    run("setboard 4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    EXPECT_TRUE(cecp.force_mode);
    run("analyze");
    EXPECT_TRUE(player.analyzing);
    run("exit");
    EXPECT_FALSE(player.analyzing);
    EXPECT_TRUE(cecp.force_mode);
}

}  // namespace

}  // namespace korvan
