// "undo" and "remove": a takeback leaves the game exactly as a fresh setup
// followed by the remaining moves leaves it, and the kept moves survive a game
// longer than the key history; below the fixed root it places the positions
// that can recur again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "cecp/takeback.h"
#include "engine/engine.h"
#include "xboard/xboard.h"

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
        cecp = CecpState{};
        cecp_settings = CecpSettings{};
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
    CecpState cecp;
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
            runs[i].cecp = cecp;
            runs[i].history.assign(KeyHistory, KeyHistory + game.game_ply);
        }
        const EngineRun &took_back = runs[0], &fresh = runs[1];
        EXPECT_NE(fresh.output.find("move "), std::string::npos) << c.name << ": the case must search";
        EXPECT_EQ(took_back.output, fresh.output) << c.name;
        EXPECT_TRUE(same_position(took_back.game.game_position, fresh.game.game_position)) << c.name;
        EXPECT_EQ(took_back.game.side_to_move, fresh.game.side_to_move) << c.name;
        EXPECT_EQ(took_back.game.game_ply, fresh.game.game_ply) << c.name;
        EXPECT_EQ(took_back.game.last_move, fresh.game.last_move) << c.name;
        EXPECT_EQ(took_back.cecp.has_replied, fresh.cecp.has_replied) << c.name;
        EXPECT_EQ(took_back.cecp.force_mode, fresh.cecp.force_mode) << c.name;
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
    EXPECT_TRUE(cecp.force_mode);
    // The game goes on from there, and its moves can be taken back again.
    run({cycle[OLDEST % 4], cycle[(OLDEST + 1) % 4]});
    expect_at(OLDEST + 2);
    run({"remove\n"});
    expect_at(OLDEST);
}

// Below the fixed root the key history holds the positions since the last
// capture or pawn move, the latest FIXED_ROOT_PLY of them, the current one
// left out; after every move and every takeback of up to TAKEBACK_LIMIT
// half-moves, in a game longer than the keys the game keeps, it holds what
// the game's own list of positions says. The game: the knights go out and
// back, with pawn moves at uneven gaps, some longer than the root's room.
TEST_F(Takeback, BelowTheFixedRootTheHistoryFollowsMovesAndTakebacks) {
    start_game(game.game_position, game.side_to_move, NO_MOVE, HistoryLayout::FIXED_ROOT);
    const char* pawn_moves[2][12] = {
        {"a2a3", "a3a4", "b2b3", "b3b4", "c2c3", "c3c4", "d2d3", "d3d4", "e2e3", "e3e4", "h2h3", "h3h4"},
        {"a7a6", "a6a5", "b7b6", "b6b5", "c7c6", "c6c5", "d7d6", "d6d5", "e7e6", "e6e5", "h7h6", "h6h5"}};
    const char* knight_moves[2][2] = {{"g1f3", "f3g1"}, {"g8f6", "f6g8"}};
    const int gaps[] = {3, 250, 40, 129, 128, 1, 300, 60, 131, 190};
    int pawns_played[2] = {0, 0}, knight_out[2] = {0, 0}, gap = 0, since_pawn = 0;
    // keys[p]: the position after p half-moves; irreversible[p]: the
    // half-moves played at the last capture or pawn move up to then.
    std::vector<PositionKey> keys;
    std::vector<int> irreversible;
    keys.push_back(game.game_position.words[KEY]);
    irreversible.push_back(0);
    auto play_next = [&](bool pawn_first) {
        const int side = game.side_to_move;
        const bool pawn = (pawn_first || since_pawn >= gaps[gap % 10]) && pawns_played[side] < 12;
        const char* text = pawn ? pawn_moves[side][pawns_played[side]++] : knight_moves[side][knight_out[side]];
        if (pawn) {
            ++gap;
            since_pawn = 0;
        } else {
            knight_out[side] ^= 1;
            ++since_pawn;
        }
        const Move m = legal_move_named(text);
        ASSERT_NE(m, NO_MOVE) << text << " at " << keys.size();
        play_game_move(m);
        keys.push_back(game.game_position.words[KEY]);
        irreversible.push_back(pawn ? int(keys.size()) - 1 : irreversible.back());
    };
    auto expect_placed = [&]() {
        const int ply = int(keys.size()) - 1;
        ASSERT_EQ(game.plies_played, ply);
        const int kept = std::min(ply - irreversible[ply], FIXED_ROOT_PLY);
        ASSERT_EQ(game.game_ply, FIXED_ROOT_PLY) << ply;
        ASSERT_EQ(game.repetition_floor, FIXED_ROOT_PLY - kept) << ply;
        for (int i = 0; i < FIXED_ROOT_PLY; ++i)
            ASSERT_EQ(KeyHistory[i], i < FIXED_ROOT_PLY - kept ? 0 : keys[ply - FIXED_ROOT_PLY + i]) << ply << ", entry " << i;
    };
    auto take_back_and_check = [&](int plies) {
        ASSERT_TRUE(take_back(plies));
        keys.resize(keys.size() - plies);
        irreversible.resize(irreversible.size() - plies);
        expect_placed();
    };

    while (int(keys.size()) <= GAME_KEYS_KEPT + TAKEBACK_LIMIT) {
        play_next(false);
        expect_placed();
        if (HasFatalFailure()) return;
    }
    for (const int plies : {1, 2, 127, 128, 129, 300, 313}) take_back_and_check(plies);
    // Another way on from there, over the entries the first one wrote, and
    // back again into the first one's.
    play_next(true);
    for (int ply = 0; ply < 500; ++ply) play_next(false);
    expect_placed();
    for (const int plies : {100, 401, 24}) take_back_and_check(plies);
    EXPECT_EQ(takebacks_kept(), 0);
}

}  // namespace
}  // namespace korvan
