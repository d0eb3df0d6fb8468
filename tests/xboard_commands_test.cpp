// The xboard front end's settings commands and the result report, at the
// level of single command lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "game/state.h"
#include "search/search.h"
#include "xboard/xboard.h"

namespace korvan {
namespace {

// ---- Settings commands -------------------------------------------------------------

class SettingsCommands : public ::testing::Test {
protected:
    // The commands write to process-wide globals, so each test starts by copying all three
    // settings structs. Nothing is reset to defaults here: a test that depends on a starting value
    // has to set it itself.
    void SetUp() override {
        saved_ = settings;
        saved_xboard_ = xboard_settings;
        saved_cecp_ = cecp_settings;
    }
    // The structs go back first, so the table is allocated again with the saved settings in place;
    // the "memory" cases change settings.memory_mb.
    void TearDown() override {
        settings = saved_;
        xboard_settings = saved_xboard_;
        cecp_settings = saved_cecp_;
        allocate_transposition_table();
    }
    // Feeds one command line to handle_command and requires two things: a true return, which
    // everything but "quit" gives in these tests, and no output at all. ASSERT_TRUE returns from
    // the enclosing function on failure, so this helper must return void, and a failure here ends
    // run() but not the test that called it.
    static void run(const char* line) {
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(handle_command(line)) << line;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << line << " must write nothing";
    }
    EngineSettings saved_;
    XboardSettings saved_xboard_;
    CecpSettings saved_cecp_;
};

TEST_F(SettingsCommands, TimeBudgetIsAHundredthOfTheWholeSecondsPlusTheIncrement) {
    // With the increment at zero the budget is the clock part alone: 950 / 100 is 9 whole seconds,
    // times 10 gives 90 ms. The division truncates toward zero, so 99 gives 0 and -150 gives -10.
    xboard_settings.increment_s = 0;
    const struct {
        const char* line;
        int32_t time_left_cs;
        int32_t budget_ms;
    } cases[] = {
        {"time 950\n", 950, 90},     {"time 99\n", 99, 0},     {"time 100\n", 100, 10},
        {"time -150\n", -150, -10},  {"time 0\n", 0, 0},       {"time 360000\n", 360000, 36000},
        {"time 010\n", 10, 0},       // decimal: "010" is ten
        {"time abc\n", 10, 0},       // unreadable: the stored time is used again
    };
    // The rows share state and their order matters: "time abc" expects 10 because "time 010"
    // stored it just before.
    for (const auto& c : cases) {
        run(c.line);
        EXPECT_EQ(xboard_settings.time_left_cs, c.time_left_cs) << c.line;
        EXPECT_EQ(xboard_settings.move_time_budget_ms, c.budget_ms) << c.line;
    }
}

// Clocks and increments beyond any game's: the budget wraps around as 32-bit
// two's-complement arithmetic does, without undefined behaviour.
TEST_F(SettingsCommands, TimeBudgetWrapsAroundIn32Bits) {
    // The sum is reduced modulo 2^32. In the second row 3000000 x 1000 + 10 = 3000000010, and
    // taking away 4294967296 leaves -1294967286. In the first row the increment part wraps to
    // -1000, which turns 214748360 into 214747360.
    const struct {
        const char* level;
        const char* time;
        int32_t budget_ms;
    } cases[] = {
        {"level 40 2147483647 2147483647\n", "time 2147483647\n", 214747360},
        {"level 0 0 3000000\n", "time 100\n", -1294967286},
        {"level 0 0 -2147483648\n", "time -2147483648\n", -214748360},
        {"level 0 0 2147484\n", "time 2147483647\n", -1932734936},
    };
    for (const auto& c : cases) {
        // "level" has to come first, because the budget is worked out when "time" arrives, from
        // the increment stored by then.
        run(c.level);
        run(c.time);
        EXPECT_EQ(xboard_settings.move_time_budget_ms, c.budget_ms) << c.level << c.time;
    }
}

TEST_F(SettingsCommands, LevelSetsBaseAndIncrementButNotTheBudget) {
    run("time 950\n");
    run("level 40 5 2\n");
    // The new increment of 2 s is stored, yet the budget stays at 90 until the next "time" adds
    // its 2000 ms. "otim" leaves the budget alone.
    EXPECT_EQ(xboard_settings.level_base_min, 5);
    EXPECT_EQ(xboard_settings.time_left_cs, 950);
    EXPECT_EQ(xboard_settings.increment_s, 2);
    EXPECT_EQ(xboard_settings.move_time_budget_ms, 90);
    run("time 950\n");
    EXPECT_EQ(xboard_settings.move_time_budget_ms, 90 + 2000);
    run("otim 100\n");
    EXPECT_EQ(xboard_settings.move_time_budget_ms, 90 + 2000);
    // Fields before an unreadable number are set, the rest keep their values.
    run("level 0 7 x\n");
    // Reading stops at "x", so the base becomes 7 while the increment keeps the 2 from the earlier
    // "level".
    EXPECT_EQ(xboard_settings.level_base_min, 7);
    EXPECT_EQ(xboard_settings.increment_s, 2);
}

// An unreadable "time" computes the budget from the number stored last: the
// clock of the "time" before it, or the base of a "level" after that, its
// minutes taken as centiseconds.
TEST_F(SettingsCommands, AnUnreadableTimeTakesTheLastNumberStored) {
    // Rows with fewer than three setup lines leave null pointers at the end of the array, which
    // the loop below skips.
    const struct {
        const char* setup[3];
        const char* time;
        int32_t time_left_cs;
        int32_t budget_ms;
    } cases[] = {
        {{"level 0 0 0\n", "time 950\n"}, "time x\n", 950, 90},
        {{"time 950\n", "level 40 500 2\n"}, "time x\n", 500, 2050},  // 10 x (500 / 100) + 1000 x 2
        {{"time 950\n", "level 40 500 2\n"}, "time\n", 500, 2050},
        {{"time 950\n", "level 40 500 2\n"}, "time 99\n", 99, 2000},
        {{"level 40 500 2\n", "time 950\n"}, "time x\n", 950, 2090},
        {{"time 950\n", "level 40 x 2\n"}, "time x\n", 950, 90},  // no base read: the clock stays
        {{"level 40 300 0\n", "time 950\n", "level 40 x\n"}, "time x\n", 950, 90},
        {{"time 950\n", "level 40 500 2\n", "time x\n"}, "time x\n", 500, 2050},
    };
    for (const auto& c : cases) {
        // A fresh struct for each row keeps the clock, base and increment of the row before from
        // passing for the last number stored.
        xboard_settings = XboardSettings{};
        std::string lines;
        for (const char* line : c.setup)
            if (line) {
                run(line);
                lines += line;
            }
        run(c.time);
        EXPECT_EQ(xboard_settings.time_left_cs, c.time_left_cs) << lines << c.time;
        EXPECT_EQ(xboard_settings.move_time_budget_ms, c.budget_ms) << lines << c.time;
    }
}

// --keep-clock's clock: the last "time" in centiseconds, or the base of a
// "level" after it in minutes.
TEST_F(SettingsCommands, KeepClockTakesTheClockInItsUnit) {
    // Centiseconds are multiplied by 10 and minutes by 60000, so 950 becomes 9500 and a base of 5
    // becomes 300000. An unreadable base leaves the earlier clock in force, and "otim" doesn't
    // replace the base of 2 minutes.
    const struct {
        const char* lines[2];
        int64_t clock_ms;
    } cases[] = {
        {{"level 40 5 0\n", "time 950\n"}, 9500},
        {{"time 950\n", "level 40 5 0\n"}, 300000},
        {{"time 950\n", "level 40 x 0\n"}, 9500},
        {{"level 0 2 12\n", "otim 100\n"}, 120000},
        {{"time 0\n", "time -40\n"}, -400},
    };
    for (const auto& c : cases) {
        xboard_settings = XboardSettings{};
        // Both entries are filled in every row, so no null check is needed; a row with a single
        // line would need one.
        for (const char* line : c.lines) run(line);
        EXPECT_EQ(keep_clock_ms(), c.clock_ms) << c.lines[0] << c.lines[1];
    }
}

// Unlike "time", these commands take C prefixes: "010" is octal 8 and "0x10" is 16. Depths are
// stored as given, even 200 or -3, while memory is raised to at least 1. Rows run in order, and an
// unreadable or missing number expects the value left by an earlier row.
TEST_F(SettingsCommands, NumbersInCNotation) {
    const struct {
        const char* line;
        int32_t* field;
        int32_t value;
    } cases[] = {
        {"sd 010\n", &cecp_settings.max_depth, 8},
        {"sd 0x10\n", &cecp_settings.max_depth, 16},
        {"sd 12\n", &cecp_settings.max_depth, 12},
        {"sd abc\n", &cecp_settings.max_depth, 12},
        {"sd 200\n", &cecp_settings.max_depth, 200},
        {"sd -3\n", &cecp_settings.max_depth, -3},
        // The number is read only with the name at the very start of the line.
        {" sd 5\n", &cecp_settings.max_depth, -3},
        {"cores 0x4\n", &cecp_settings.cores, 4},
        {"cores 07\n", &cecp_settings.cores, 7},
        {"memory 0x10\n", &settings.memory_mb, 16},
        {"memory 0\n", &settings.memory_mb, 1},
        {"memory -40\n", &settings.memory_mb, 1},
        {"memory 2\n", &settings.memory_mb, 2},
        {"memory\n", &settings.memory_mb, 2},
    };
    for (const auto& c : cases) {
        run(c.line);
        EXPECT_EQ(*c.field, c.value) << c.line;
    }
}

TEST_F(SettingsCommands, WordsThatAreNoCommandChangeNothing) {
    // The snapshots are taken once, before the loop, so every line is compared with the state
    // before the first of them.
    const EngineSettings before = settings;
    const XboardSettings xboard_before = xboard_settings;
    const CecpSettings cecp_before = cecp_settings;
    for (const char* line : {"sd2\n", "sdx 4\n", "SD 4\n", "xsd 4\n", "times 5\n", "memory5\n", "levels 1 2 3\n",
                             "random\n", "white\n", "black\n", "otim 5\n", "hard\n", "\n", "   \t \n"}) {
        run(line);
        EXPECT_EQ(std::memcmp(&settings, &before, sizeof before), 0) << line;
        EXPECT_EQ(std::memcmp(&xboard_settings, &xboard_before, sizeof xboard_before), 0) << line;
        EXPECT_EQ(std::memcmp(&cecp_settings, &cecp_before, sizeof cecp_before), 0) << line;
    }
    // A false return is what tells "quit" from other lines. Blanks around the word are accepted,
    // but the match is case-sensitive and covers the whole word.
    EXPECT_FALSE(handle_command("quit\n"));
    EXPECT_FALSE(handle_command("  quit  \n"));
    EXPECT_TRUE(handle_command("Quit\n"));
    EXPECT_TRUE(handle_command("quitx\n"));
}

// ---- result ----------------------------------------------------------------------------

TEST(ResultCommand, ReportsAMateOnlyAboveTheThreshold) {
    // This test doesn't use the fixture, so it saves and restores the global score itself.
    const int32_t saved = game.last_score;
    const struct {
        int32_t last_score;
        const char* output;
    } cases[] = {
        {29901, "\ncomputer mates"}, {29999, "\ncomputer mates"}, {29900, ""}, {0, ""}, {-29999, ""}, {-32000, ""},
    };
    // Every row passes the same result text, so only the stored score decides: 29901 reports a
    // mate, 29900 does not, and negative scores stay silent however large. The expected text
    // starts with a newline and ends without one.
    for (const auto& c : cases) {
        game.last_score = c.last_score;
        ::testing::internal::CaptureStdout();
        command_result("result 1-0 {White mates}\n");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.output) << c.last_score;
        // The report only reads the score; it must still be there afterwards.
        EXPECT_EQ(game.last_score, c.last_score);
    }
    game.last_score = saved;
}

}  // namespace
}  // namespace korvan

