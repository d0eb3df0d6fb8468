// The repetition walk's bound: it stops at the last capture or pawn move (on
// the search's line, else in the game), below which no position can recur.
// Checked against the search as first written, which walks the whole key
// history, on a game of 820 half-moves, and the bound's bookkeeping in the
// game state.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "engine/engine.h"
#include "engine_fixture.h"
#include "cecp/takeback.h"
#include "game/state.h"
#include "reference.h"
#include "search/search.h"
#include "search/tree.h"
#include "uci/commands.h"

namespace korvan {
namespace {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The moves of tests/data/long-game.txt: 820 half-moves from the start
// position, nearly all of them with pieces other than pawns and without
// captures (33 captures and pawn moves), as a long game that is shuffled out
// plays them.
std::vector<std::string> long_game() {
    const std::string path = KORVAN_DATA_DIR "/long-game.txt";
    std::ifstream in(path);
    std::vector<std::string> moves;
    for (std::string word; in >> word;) moves.push_back(word);
    if (moves.empty()) ADD_FAILURE() << "no moves in " << path;
    return moves;
}

class RepetitionWalk : public EngineStateTest {
protected:
    void start() {
        Position p;
        int side = WHITE;
        ASSERT_TRUE(parse_fen(START_FEN, p, side));
        start_game(p, side, NO_MOVE, HistoryLayout::GAME_PLY);
        forget_takebacks();
    }
    // Plays the game's next move as the xboard front end does: the key of the
    // position it leaves first, then the move.
    void play(const std::string& text) {
        const Move m = legal_move_named(text);
        ASSERT_NE(m, NO_MOVE) << text << " at ply " << game.game_ply;
        store_current_key();
        play_game_move(m);
    }
};

// At game plies 200 to 800, each of the first root moves searched to a fixed
// depth as the driver searches it, by the engine and by the reference: the
// same score and the same node count, with the table emptied before each.
TEST_F(RepetitionWalk, LongGameSearchesAsTheFullWalk) {
    const std::vector<std::string> moves = long_game();
    ASSERT_GE(moves.size(), 800u);
    start();
    int floors_above_zero = 0;
    for (size_t k = 0; k < moves.size(); ++k) {
        const int ply = game.game_ply;
        if (ply >= 200 && ply % 100 == 0) {
            SCOPED_TRACE(testing::Message() << "game ply " << ply << ", floor " << game.repetition_floor);
            floors_above_zero += game.repetition_floor > 0;
            store_current_key();
            Position& p = game.game_position;
            const int side = game.side_to_move;
            const Move previous = game.last_move;
            MoveList list;
            const int count = generate_moves(p, list, side, previous, 0);
            ASSERT_GT(count, 0);
            for (int i = 0; i < count && i < 6; ++i) {
                const Move m = list[i];
                const PositionKey key = p.words[KEY];
                unsigned long nodes[2];
                int scores[2];
                for (int walk = 0; walk < 2; ++walk) {
                    allocate_transposition_table();
                    filter_game_history(ply);
                    node_count = 0;
                    make_move(p, m, side, 1, previous);
                    scores[walk] = walk == 0
                        ? alpha_beta(p, other_side(side), 4, ply + 1, m, -INFINITE_SCORE, INFINITE_SCORE)
                        : korvan_test::reference_alpha_beta(p, other_side(side), 4, ply + 1, m, -INFINITE_SCORE,
                                                            INFINITE_SCORE);
                    unmake_move(p, m, side, 1, key);
                    nodes[walk] = node_count;
                    filter_game_history(-1);
                }
                char text[6];
                move_to_text(m, text);
                EXPECT_EQ(scores[0], scores[1]) << text;
                EXPECT_EQ(nodes[0], nodes[1]) << text;
                EXPECT_GT(nodes[0], 100u) << text;
            }
        }
        play(moves[k]);
    }
    // The game's own bound was in force at every ply checked.
    EXPECT_EQ(floors_above_zero, 7);
}

// The walk stops at the bound: a key planted below it (as only a collision
// could put it there) is not found, while the full walk finds it. The node is
// the game's position searched one ply below the root; the game's bound is 6
// (after 3. e4 e5), the line's own is the node itself after a pawn move.
TEST_F(RepetitionWalk, KeyBelowTheBoundIsNoRepetition) {
    start();
    for (const char* text : {"g1f3", "g8f6", "f3g1", "f6g8", "e2e4", "e7e5", "g1f3", "b8c6"}) play(text);
    ASSERT_EQ(game.game_ply, 8);
    ASSERT_EQ(game.repetition_floor, 6);
    store_current_key();
    Position& p = game.game_position;
    const PositionKey key = p.words[KEY];
    const Move pawn_move = legal_move_named("a2a3");
    struct Case {
        int planted;
        bool line_bound;  // the node is reached by a pawn move
        bool engine_draw;
    };
    const Case cases[] = {
        {7, false, true}, {5, false, false}, {3, false, false}, {1, false, false}, {7, true, false},
    };
    const std::vector<PositionKey> game_keys(std::begin(KeyHistory), std::begin(KeyHistory) + 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "planted at " << c.planted << (c.line_bound ? ", after a pawn move" : ""));
        for (int walk = 0; walk < 2; ++walk) {
            std::copy(game_keys.begin(), game_keys.end(), std::begin(KeyHistory));
            KeyHistory[c.planted] = key;
            allocate_transposition_table();
            filter_game_history(8);
            node_count = 0;
            const Move previous = c.line_bound ? pawn_move : NO_MOVE;
            const int score = walk == 0
                ? alpha_beta(p, game.side_to_move, 2, 9, previous, -INFINITE_SCORE, INFINITE_SCORE)
                : korvan_test::reference_alpha_beta(p, game.side_to_move, 2, 9, previous, -INFINITE_SCORE,
                                                    INFINITE_SCORE);
            filter_game_history(-1);
            const bool draw = score == DRAW_SCORE && node_count == 0;
            EXPECT_EQ(draw, walk == 0 ? c.engine_draw : true) << (walk == 0 ? "engine" : "full walk");
        }
    }
}

// The game keeps its bound through moves, takebacks, a new setup, and a UCI
// position (whose history below the root holds only the positions since
// the last capture or pawn move).
TEST_F(RepetitionWalk, GameKeepsItsBound) {
    start();
    const struct {
        const char* move;
        int floor;
    } steps[] = {{"g1f3", 0}, {"e7e5", 2}, {"f3e5", 3}, {"b8c6", 3}, {"e5f3", 3}, {"d7d6", 6}, {"f3g1", 6}};
    for (const auto& step : steps) {
        play(step.move);
        EXPECT_EQ(game.repetition_floor, step.floor) << step.move;
    }
    ASSERT_TRUE(take_back(2));
    EXPECT_EQ(game.repetition_floor, 3);
    ASSERT_TRUE(take_back(3));
    EXPECT_EQ(game.repetition_floor, 2);
    play("f3g1");
    play("b8c6");
    EXPECT_EQ(game.repetition_floor, 2);
    start();
    EXPECT_EQ(game.repetition_floor, 0);

    command_position({"position", "startpos", "moves", "e2e4", "g8f6", "g1f3", "f6g8", "f3g1"});
    EXPECT_EQ(game.game_ply, FIXED_ROOT_PLY);
    EXPECT_EQ(game.repetition_floor, FIXED_ROOT_PLY - 4);
}

}  // namespace
}  // namespace korvan
