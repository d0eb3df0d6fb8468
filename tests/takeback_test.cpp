// "undo" and "remove": a takeback leaves the game exactly as a fresh setup
// followed by the remaining moves leaves it, and the kept moves survive a game
// longer than the key history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "frontend/frontend.h"
#include "frontend/takeback.h"

namespace korvan {
namespace {

class Takeback : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        fresh_engine();
    }
    // Settings, game, key history and table as at start-up, nothing kept to
    // take back.
    static void fresh_engine() {
        settings = EngineSettings{};
        settings.memory_mb = 1;
        allocate_transposition_table();
        game = GameState{};
        xboard = XboardState{};
        xboard_settings = XboardSettings{};
        std::fill(std::begin(KeyHistory), std::end(KeyHistory), PositionKey(0));
        forget_takebacks();
        int side = WHITE;
        parse_setboard(START_POSITION_COMMAND, game.game_position, side);
        game.side_to_move = side;
    }
    // The commands' output, with the time column of progress lines (the only
    // lines that start with a digit, "depth score time nodes move") masked.
    static std::string run(const std::vector<const char*>& lines) {
        ::testing::internal::CaptureStdout();
        for (const char* line : lines) EXPECT_TRUE(handle_command(line)) << line;
        std::istringstream output(::testing::internal::GetCapturedStdout());
        std::string masked, line;
        while (std::getline(output, line)) {
            std::istringstream fields(line);
            std::string depth, score, time, rest;
            if (std::isdigit(static_cast<unsigned char>(line[0])) && fields >> depth >> score >> time &&
                std::getline(fields, rest))
                line = depth + " " + score + " T" + rest;
            masked += line + "\n";
        }
        return masked;
    }
};

struct EngineRun {
    std::string output;  // of the commands after the takeback
    GameState game;
    XboardState xboard;
    std::vector<PositionKey> history;  // the entries below game_ply
};

bool same_position(const Position& a, const Position& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(Takeback, LeavesTheGameAsAFreshSetupWithTheRemainingMoves) {
    const char* en_passant_key = "setboard rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3\n";
    const char* en_passant_ready = "setboard 4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1\n";
    const struct {
        const char* name;
        std::vector<const char*> with_takeback, fresh, after;
    } cases[] = {
        {"remove after the reply",
         {"new\n", "usermove e2e4\n", "usermove g1f3\n", "remove\n"},
         {"new\n", "usermove e2e4\n"},
         {"usermove d2d4\n", "go\n"}},
        {"undo of the engine's move, then go",
         {"new\n", "force\n", "usermove e2e4\n", "go\n", "undo\n"},
         {"new\n", "force\n", "usermove e2e4\n"},
         {"go\n", "usermove g1f3\n"}},
        {"undo of the engine's reply gives the move back to it",
         {"new\n", "usermove e2e4\n", "undo\n"},
         {"new\n", "force\n", "usermove e2e4\n"},
         {"go\n", "go\n"}},
        // The FEN's en passant term stays in the key word for the whole game.
        {"back to a setup whose key holds an en passant term",
         {en_passant_key, "usermove g1f3\n", "undo\n", "undo\n", "undo\n"},
         {en_passant_key},
         {"go\n", "usermove g8f6\n"}},
        {"the restored last move allows en passant",
         {en_passant_ready, "force\n", "usermove d7d5\n", "usermove e1e2\n", "usermove e8d8\n", "remove\n"},
         {en_passant_ready, "force\n", "usermove d7d5\n"},
         {"go\n"}},
    };
    for (const auto& c : cases) {
        EngineRun runs[2];
        for (int i = 0; i < 2; ++i) {
            fresh_engine();
            run({"sd 3\n", "time 1000000\n"});
            run(i == 0 ? c.with_takeback : c.fresh);
            // A takeback empties the table; the fresh game's may still hold
            // its searches, so "memory" empties it.
            if (i == 1) run({"memory\n"});
            runs[i].output = run(c.after);
            runs[i].game = game;
            runs[i].xboard = xboard;
            runs[i].history.assign(KeyHistory, KeyHistory + game.game_ply);
        }
        const EngineRun &took_back = runs[0], &fresh = runs[1];
        EXPECT_NE(fresh.output.find("move "), std::string::npos) << c.name << ": the case must search";
        EXPECT_EQ(took_back.output, fresh.output) << c.name;
        EXPECT_TRUE(same_position(took_back.game.game_position, fresh.game.game_position)) << c.name;
        EXPECT_EQ(took_back.game.side_to_move, fresh.game.side_to_move) << c.name;
        EXPECT_EQ(took_back.game.game_ply, fresh.game.game_ply) << c.name;
        EXPECT_EQ(took_back.game.last_move, fresh.game.last_move) << c.name;
        EXPECT_EQ(took_back.xboard.has_replied, fresh.xboard.has_replied) << c.name;
        EXPECT_EQ(took_back.xboard.force_mode, fresh.xboard.force_mode) << c.name;
        EXPECT_EQ(took_back.history, fresh.history) << c.name;
    }
}

// A game of knights going out and back: after ply p the board is the one after
// ply p % 4. Past TAKEBACK_LIMIT moves the oldest are forgotten; the newest come
// back, one "undo" or two plies a "remove" at a time, across the point where
// the kept moves wrap around; beyond them nothing changes.
TEST_F(Takeback, KeepsTheNewestMovesOfAGameLongerThanTheLimit) {
    const char* cycle[4] = {"usermove g1f3\n", "usermove g8f6\n", "usermove f3g1\n", "usermove f6g8\n"};
    constexpr int PLIES = TAKEBACK_LIMIT + KEY_HISTORY_SIZE / 8 + 3;
    constexpr int OLDEST = PLIES - TAKEBACK_LIMIT;
    run({"new\n", "force\n"});
    Position boards[4];
    for (int ply = 0; ply < PLIES; ++ply) {
        if (ply < 4) boards[ply] = game.game_position;
        run({cycle[ply % 4]});
    }
    ASSERT_EQ(game.game_ply, PLIES);
    EXPECT_EQ(takebacks_kept(), TAKEBACK_LIMIT);

    auto expect_at = [&](int ply) {
        EXPECT_EQ(game.game_ply, ply);
        EXPECT_TRUE(same_position(game.game_position, boards[ply % 4])) << ply;
        EXPECT_EQ(game.side_to_move, ply % 2 == 0 ? WHITE : BLACK) << ply;
        EXPECT_EQ(takebacks_kept(), ply - OLDEST);
    };
    EXPECT_EQ(run({"undo\n"}), "");
    expect_at(PLIES - 1);
    for (int ply = PLIES - 3; ply >= OLDEST + 1; ply -= 2) {
        EXPECT_EQ(run({"remove\n"}), "");
        expect_at(ply);
    }
    // One move left: "remove" takes back none, "undo" the last, and then
    // neither changes anything.
    run({"remove\n"});
    expect_at(OLDEST + 1);
    run({"undo\n"});
    expect_at(OLDEST);
    run({"undo\n", "remove\n"});
    expect_at(OLDEST);
    EXPECT_TRUE(xboard.force_mode);
    // The game goes on from there, and its moves can be taken back again.
    run({cycle[OLDEST % 4], cycle[(OLDEST + 1) % 4]});
    expect_at(OLDEST + 2);
    run({"remove\n"});
    expect_at(OLDEST);
}

}  // namespace
}  // namespace korvan
