// The one option table through both faces that have options: the same line
// of intent ("set this option to this value") as UCI's setoption and as the
// player mode's option command, with the exact answers each face gives and
// the value the option holds afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "book/book.h"
#include "engine/level.h"
#include "engine/options.h"
#include "engine_fixture.h"
#include "player/player.h"
#include "search/search.h"
#include "uci/commands.h"

namespace korvan {
namespace {

class OptionsTest : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        to_defaults();
    }
    void TearDown() override {
        to_defaults();
        set_search_threads(1);
        EngineStateTest::TearDown();
    }
    static void to_defaults() {
        multipv_lines = 1;
        own_book = true;
        reference_search = false;
        book_file_name = BOOK_FILE_NAME;
        move_overhead_ms = DEFAULT_MOVE_OVERHEAD_MS;
        strength = StrengthOptions{};
    }
    static std::string uci(const std::string& line) {
        ::testing::internal::CaptureStdout();
        command_setoption(words_of(line));
        return ::testing::internal::GetCapturedStdout();
    }
    static std::string player(const std::string& line) {
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(player_command(InputLine{line, 0})) << line;
        return ::testing::internal::GetCapturedStdout();
    }
};

const std::string ELO_RANGE = std::to_string(MIN_LEVEL_ELO) + " to " + std::to_string(FULL_STRENGTH_ELO);

// The value an option holds, as a number (a check as 1 or 0).
enum class Held { MULTIPV, OWN_BOOK, REFERENCE, LIMIT, ELO, SKILL, VARIETY, SEED, NONE };
int64_t held(Held h) {
    switch (h) {
        case Held::MULTIPV: return multipv_lines;
        case Held::OWN_BOOK: return own_book;
        case Held::REFERENCE: return reference_search;
        case Held::LIMIT: return strength.limit_strength;
        case Held::ELO: return strength.elo;
        case Held::SKILL: return strength.skill;
        case Held::VARIETY: return strength.book_variety;
        case Held::SEED: return strength.seed;
        case Held::NONE: return 0;
    }
    return 0;
}

// Each row: the option's name in each face, the value sent, the answer
// after the face's envelope ("info string " in UCI, "tellusererror " in the
// player mode, one answer for each face when their words differ), and the
// value held afterwards, from the defaults.
TEST_F(OptionsTest, BothFacesTakeClampOrRefuseAValueByOneRule) {
    struct Case {
        const char* uci_name;
        const char* player_name;
        std::string uci_value, player_value;
        std::string said_uci, said_player;  // without the envelope
        Held held;
        int64_t value;
    };
    const Case cases[] = {
        // Good values.
        {"MultiPV", "MultiPV", "3", "3", "", "", Held::MULTIPV, 3},
        {"MultiPV", "MultiPV", "64", "64", "", "", Held::MULTIPV, MAX_MULTIPV},
        {"OwnBook", "OwnBook", "false", "0", "", "", Held::OWN_BOOK, 0},
        {"OwnBook", "OwnBook", "FALSE", "false", "", "", Held::OWN_BOOK, 0},
        {"ReferenceSearch", "ReferenceSearch", "true", "1", "", "", Held::REFERENCE, 1},
        {"ReferenceSearch", "ReferenceSearch", "1", "True", "", "", Held::REFERENCE, 1},
        {"UCI_LimitStrength", "UCI_LimitStrength", "true", "1", "", "", Held::LIMIT, 1},
        {"UCI_Elo", "UCI_Elo", "1000", "1000", "", "", Held::ELO, 1000},
        {"Skill Level", "Skill Level", "3", "3", "", "", Held::SKILL, 3},
        {"BookVariety", "BookVariety", "true", "1", "", "", Held::VARIETY, 1},
        {"Seed", "Seed", "77", "77", "", "", Held::SEED, 77},
        // Numbers out of range: the nearest end, said.
        {"MultiPV", "MultiPV", "0", "0", "MultiPV 0 is out of range 1 to 64; using 1", "", Held::MULTIPV, 1},
        {"MultiPV", "MultiPV", "4294967297", "4294967297", "MultiPV 4294967297 is out of range 1 to 64; using 64", "",
         Held::MULTIPV, MAX_MULTIPV},
        {"MultiPV", "MultiPV", "-99999999999999999999", "-99999999999999999999",
         "MultiPV -99999999999999999999 is out of range 1 to 64; using 1", "", Held::MULTIPV, 1},
        {"UCI_Elo", "UCI_Elo", "12", "12", "UCI_Elo 12 is out of range " + ELO_RANGE + "; using " +
         std::to_string(MIN_LEVEL_ELO), "", Held::ELO, MIN_LEVEL_ELO},
        {"UCI_Elo", "UCI_Elo", "99999999999999999999", "99999999999999999999",
         "UCI_Elo 99999999999999999999 is out of range " + ELO_RANGE + "; using " + std::to_string(FULL_STRENGTH_ELO),
         "", Held::ELO, FULL_STRENGTH_ELO},
        {"Skill Level", "Skill Level", "30", "30", "Skill Level 30 is out of range 0 to 20; using 20", "", Held::SKILL,
         MAX_SKILL_LEVEL},
        {"Skill Level", "Skill Level", "-4294967286", "-4294967286",
         "Skill Level -4294967286 is out of range 0 to 20; using 0", "", Held::SKILL, 0},
        {"Seed", "Seed", "-1", "-1", "Seed -1 is out of range 0 to 2147483647; using 0", "", Held::SEED, 0},
        // Values of the wrong kind: the old value kept, said.
        {"MultiPV", "MultiPV", "three", "three", "MultiPV needs a number of lines, 1 to 64; it stays 1", "",
         Held::MULTIPV, 1},
        {"MultiPV", "MultiPV", "3abc", "3abc", "MultiPV needs a number of lines, 1 to 64; it stays 1", "",
         Held::MULTIPV, 1},
        {"MultiPV", "MultiPV", "", "", "MultiPV needs a number of lines, 1 to 64; it stays 1", "", Held::MULTIPV, 1},
        {"UCI_Elo", "UCI_Elo", "strong", "strong",
         "UCI_Elo needs a number, " + ELO_RANGE + "; it stays " + std::to_string(FULL_STRENGTH_ELO), "", Held::ELO,
         FULL_STRENGTH_ELO},
        {"OwnBook", "OwnBook", "maybe", "maybe", "OwnBook needs true or false; it stays true",
         "OwnBook needs 1 or 0; it stays 1", Held::OWN_BOOK, 1},
        {"UCI_LimitStrength", "UCI_LimitStrength", "2", "2", "UCI_LimitStrength needs true or false; it stays false",
         "UCI_LimitStrength needs 1 or 0; it stays 0", Held::LIMIT, 0},
        {"BookFile", "Book File", "", "", "BookFile needs a file name", "Book File needs a file name", Held::NONE, 0},
        // A book that cannot be had: the engine plays without one, and says so.
        {"BookFile", "Book File", "no-such-book.bin", "no-such-book.bin",
         "BookFile no-such-book.bin cannot be opened; playing without a book",
         "Book File no-such-book.bin cannot be opened; playing without a book", Held::NONE, 0},
    };
    for (const Case& c : cases) {
        const std::string said_player = c.said_player.empty() ? c.said_uci : c.said_player;
        to_defaults();
        const std::string uci_line = std::string("setoption name ") + c.uci_name + " value " + c.uci_value;
        EXPECT_EQ(uci(uci_line), c.said_uci.empty() ? "" : "info string " + c.said_uci + "\n") << uci_line;
        EXPECT_EQ(held(c.held), c.value) << uci_line;
        to_defaults();
        const std::string player_line = std::string("option ") + c.player_name + "=" + c.player_value;
        EXPECT_EQ(player(player_line), said_player.empty() ? "" : "tellusererror " + said_player + "\n")
            << player_line;
        EXPECT_EQ(held(c.held), c.value) << player_line;
    }
}

// A name the face does not know (one the other face knows included) sets
// nothing and is named, in each face's words.
TEST_F(OptionsTest, EachFaceNamesAnOptionItDoesNotKnow) {
    EXPECT_EQ(uci("setoption name Colour value blue"), "info string unknown option Colour ignored\n");
    EXPECT_EQ(player("option Colour=blue"), "Error (unknown option): Colour\n");
    EXPECT_EQ(uci("setoption name Book File value x.bin"), "info string unknown option Book File ignored\n");
    EXPECT_EQ(player("option Hash=16"), "Error (unknown option): Hash\n");
    EXPECT_EQ(player("option Move Overhead=10"), "Error (unknown option): Move Overhead\n");
    EXPECT_EQ(move_overhead_ms, DEFAULT_MOVE_OVERHEAD_MS);
    EXPECT_EQ(player("option Elo=1000"), "Error (unknown option): Elo\n");
    EXPECT_EQ(player("option multipv=3"), "Error (unknown option): multipv\n");  // xboard sends the name as given
    EXPECT_EQ(multipv_lines, 1);
    EXPECT_EQ(uci("setoption name multipv value 3"), "");  // UCI names are case-insensitive
    EXPECT_EQ(multipv_lines, 3);
}

// Threads has one range, the machine's processors, for UCI's option and the
// player mode's "cores" alike.
TEST_F(OptionsTest, ThreadsKeepOneRangeInBothFaces) {
    const std::string top = std::to_string(machine_threads());
    EXPECT_EQ(uci("setoption name Threads value 0"), "info string Threads 0 is out of range 1 to " + top + "; using 1\n");
    EXPECT_EQ(search_threads(), 1);
    EXPECT_EQ(threads_in_range(0), 1);
    EXPECT_EQ(threads_in_range(int64_t(1) << 40), machine_threads());
    EXPECT_EQ(threads_in_range(INT64_MIN), 1);
    EXPECT_EQ(player("cores 0"), "");
    EXPECT_EQ(search_threads(), 1);
}

// The player mode's feature lines show each option's value now, UCI's lines
// its default.
TEST_F(OptionsTest, PlayerFeaturesShowTheValuesNowAndUciItsDefaults) {
    uci("setoption name MultiPV value 5");
    uci("setoption name OwnBook value false");
    uci("setoption name UCI_Elo value 1000");
    std::string features, lines;
    for (int i = 0; const EngineOption* o = listed_option(Face::PLAYER, i); ++i) features += option_line(*o, Face::PLAYER) + "\n";
    for (int i = 0; const EngineOption* o = listed_option(Face::UCI, i); ++i) lines += option_line(*o, Face::UCI) + "\n";
    EXPECT_NE(features.find("feature option=\"MultiPV -spin 5 1 64\"\n"), std::string::npos) << features;
    EXPECT_NE(features.find("feature option=\"OwnBook -check 0\"\n"), std::string::npos) << features;
    EXPECT_NE(features.find("feature option=\"UCI_Elo -spin 1000 " + std::to_string(MIN_LEVEL_ELO) + " " +
                            std::to_string(FULL_STRENGTH_ELO) + "\"\n"),
              std::string::npos)
        << features;
    EXPECT_NE(lines.find("option name MultiPV type spin default 1 min 1 max 64\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("option name OwnBook type check default true\n"), std::string::npos) << lines;
}

}  // namespace
}  // namespace korvan
