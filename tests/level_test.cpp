// Strength levels and variety: the options of both front ends, the plain
// search at full strength node for node, a fixed seed replaying a game, a
// level's moves legal and not always the best, its choice among lines, and
// the book drawn by its weights.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/level.h"
#include "engine_fixture.h"
#include "test_support.h"
#include "uci/commands.h"

namespace korvan {
namespace {

using korvan_test::FenPosition;
using korvan_test::load_fen;
using korvan_test::move_text;

// What a search told its reporter: each line as "depth multipv score move nodes".
std::vector<std::string> heard;
void hear(const IterationReport& r) {
    heard.push_back(std::to_string(r.depth) + " " + std::to_string(r.multipv) + " " + std::to_string(r.score) + " " +
                    move_text(r.best) + " " + std::to_string(node_count));
}
const SearchReporter RECORDER{.book_lookup = nullptr,
                              .book_move = nullptr,
                              .iterations_begin = nullptr,
                              .fail_high = nullptr,
                              .iteration = hear,
                              .root_move = nullptr,
                              .tick = nullptr};

class LevelTest : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        strength = StrengthOptions{};
        renew_level_random();
    }
    void TearDown() override {
        strength = StrengthOptions{};
        EngineStateTest::TearDown();
    }

    static SearchLimits guarded_limits(int depth, bool modern = false) {
        SearchLimits limits;
        limits.modern = modern;
        limits.depth_limit = depth;
        limits.guarded = true;
        limits.collect_pv = true;
        limits.reporter = &RECORDER;
        return limits;
    }

    // The moves of a game of plies moves that the options play against
    // themselves from the start position, on an emptied table.
    static std::vector<std::string> self_play(int plies, bool modern = false) {
        clear_transposition_table();
        renew_level_random();
        FenPosition s = load_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        Move previous = NO_MOVE;
        std::vector<std::string> moves;
        for (int ply = 0; ply < plies; ++ply) {
            const SearchResult r = search_at_strength(s.p, s.side, previous, ply, guarded_limits(DEFAULT_DEPTH_LIMIT, modern));
            if (r.best == NO_MOVE) break;
            moves.push_back(move_text(r.best));
            make_move(s.p, r.best, s.side, 1, previous);
            previous = r.best;
            s.side = other_side(s.side);
        }
        return moves;
    }
};

std::string uci_setoption(const std::string& line) {
    testing::internal::CaptureStdout();
    command_setoption(words_of(line));
    return testing::internal::GetCapturedStdout();
}

// Each option takes a good value, clamps one out of range and keeps its value
// for one that is no value of its kind, saying so on an info string.
TEST_F(LevelTest, UciOptionsTakeClampOrRefuseTheirValues) {
    struct Case {
        std::string line;
        std::string said;
        bool limit;
        int elo, skill;
        bool variety;
        int64_t seed;
    };
    constexpr int FULL = FULL_STRENGTH_ELO;
    const std::string top = std::to_string(FULL);
    const std::string elo_range = "800 to " + top;
    const Case cases[] = {
        {"setoption name UCI_LimitStrength value true", "", true, FULL, 20, false, 0},
        {"setoption name UCI_LimitStrength value maybe",
         "info string UCI_LimitStrength needs true or false; it stays false\n", false, FULL, 20, false, 0},
        {"setoption name UCI_Elo value 1234", "", false, 1234, 20, false, 0},
        {"setoption name uci_elo value 100", "info string UCI_Elo 100 is out of range " + elo_range + "; using 800\n",
         false, 800, 20, false, 0},
        {"setoption name UCI_Elo value 3200", "info string UCI_Elo 3200 is out of range " + elo_range + "; using " + top + "\n",
         false, FULL, 20, false, 0},
        {"setoption name UCI_Elo value strong", "info string UCI_Elo needs a number, " + elo_range + "; it stays " + top + "\n",
         false, FULL, 20, false, 0},
        {"setoption name UCI_Elo", "info string UCI_Elo needs a number, " + elo_range + "; it stays " + top + "\n", false,
         FULL, 20, false, 0},
        {"setoption name Skill Level value 7", "", false, FULL, 7, false, 0},
        {"setoption name skill level value -3", "info string Skill Level -3 is out of range 0 to 20; using 0\n", false,
         FULL, 0, false, 0},
        {"setoption name Skill Level value 21", "info string Skill Level 21 is out of range 0 to 20; using 20\n", false,
         FULL, 20, false, 0},
        {"setoption name BookVariety value TRUE", "", false, FULL, 20, true, 0},
        {"setoption name Seed value 99", "", false, FULL, 20, false, 99},
        {"setoption name Seed value -1", "info string Seed -1 is out of range 0 to 2147483647; using 0\n", false, FULL,
         20, false, 0},
    };
    for (const Case& c : cases) {
        strength = StrengthOptions{};
        EXPECT_EQ(uci_setoption(c.line), c.said) << c.line;
        EXPECT_EQ(strength.limit_strength, c.limit) << c.line;
        EXPECT_EQ(strength.elo, c.elo) << c.line;
        EXPECT_EQ(strength.skill, c.skill) << c.line;
        EXPECT_EQ(strength.book_variety, c.variety) << c.line;
        EXPECT_EQ(strength.seed, c.seed) << c.line;
    }
}

// With UCI_LimitStrength on UCI_Elo decides, otherwise the skill level on
// the scale of the search's own full strength; only below full strength is
// there a level, and a weaker one has fewer nodes and a looser choice.
TEST_F(LevelTest, TheOptionsDecideTheLevel) {
    constexpr int FULL = FULL_STRENGTH_ELO, REFERENCE_FULL = REFERENCE_FULL_STRENGTH_ELO;
    struct Case {
        bool modern, limit;
        int elo, skill, expected;
    };
    const Case cases[] = {
        {true, true, 1000, 20, 1000},
        {true, false, 1000, 20, FULL},
        {true, false, FULL, 0, MIN_LEVEL_ELO},
        {true, false, FULL, 10, (MIN_LEVEL_ELO + FULL) / 2},
        {true, true, FULL, 0, FULL},
        {false, false, FULL, 10, (MIN_LEVEL_ELO + REFERENCE_FULL) / 2},
        {false, false, FULL, 20, REFERENCE_FULL},
        {false, true, FULL, 0, FULL},
    };
    for (const Case& c : cases) {
        StrengthOptions o;
        o.limit_strength = c.limit;
        o.elo = c.elo;
        o.skill = c.skill;
        EXPECT_EQ(requested_elo(o, c.modern), c.expected) << c.modern << c.limit << " " << c.elo << " " << c.skill;
        EXPECT_EQ(variety_on(o, c.modern), c.expected < full_strength_elo(c.modern));
        EXPECT_EQ(plan_for_elo(c.expected, c.modern).full, c.expected >= full_strength_elo(c.modern));
    }
    for (bool modern : {true, false}) {
        LevelPlan stronger = plan_for_elo(full_strength_elo(modern) - 1, modern);
        EXPECT_FALSE(stronger.full);
        for (int elo = full_strength_elo(modern) - 50; elo >= MIN_LEVEL_ELO; elo -= 50) {
            const LevelPlan weaker = plan_for_elo(elo, modern);
            EXPECT_FALSE(weaker.full);
            EXPECT_LT(weaker.nodes, stronger.nodes) << elo;
            EXPECT_GE(weaker.temperature_cp, stronger.temperature_cp) << elo;
            EXPECT_GE(weaker.max_loss_cp, stronger.max_loss_cp) << elo;
            EXPECT_GT(weaker.lines, 1);
            stronger = weaker;
        }
    }
}

// Every setting that means full strength without variety searches exactly
// as the plain search, on either search: the same lines at the same node counts, the same move.
TEST_F(LevelTest, FullStrengthSearchesNodeForNode) {
    const char* fens[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                          "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
    StrengthOptions full_settings[3];
    full_settings[1].limit_strength = true;  // UCI_Elo at its top
    full_settings[2].elo = MIN_LEVEL_ELO;    // UCI_Elo not in force
    for (bool modern : {false, true})
        for (const char* fen : fens) {
            FenPosition s = load_fen(fen);
            strength = StrengthOptions{};
            clear_transposition_table();
            heard.clear();
            const SearchResult plain = search_with_limits(s.p, s.side, NO_MOVE, 0, guarded_limits(5, modern));
            const unsigned long plain_nodes = node_count;
            const std::vector<std::string> plain_heard = heard;
            for (const StrengthOptions& o : full_settings) {
                strength = o;
                clear_transposition_table();
                heard.clear();
                const SearchResult r = search_at_strength(s.p, s.side, NO_MOVE, 0, guarded_limits(5, modern));
                EXPECT_EQ(node_count, plain_nodes) << fen << " " << modern;
                EXPECT_EQ(heard, plain_heard) << fen << " " << modern;
                EXPECT_EQ(r.best, plain.best) << fen << " " << modern;
                EXPECT_EQ(r.score, plain.score) << fen << " " << modern;
            }
        }
}

// A fixed seed plays the same game again; other seeds play other games.
TEST_F(LevelTest, AFixedSeedReplaysTheGame) {
    strength.limit_strength = true;
    strength.elo = 1000;
    strength.seed = 4242;
    const std::vector<std::string> first = self_play(40, true);
    ASSERT_EQ(first.size(), 40u);
    EXPECT_EQ(self_play(40, true), first);
    bool another = false;
    for (int64_t seed : {1, 2, 3}) {
        strength.seed = seed;
        another |= self_play(40, true) != first;
    }
    EXPECT_TRUE(another);
}

// A level is the search the front end picked, held to the level's nodes and
// lines: on either search the level's lines of each depth are those of that
// search with the level's node budget and lines, node for node, and then the
// chosen line once more if it is not the best.
TEST_F(LevelTest, ALevelPlaysOnThePickedSearch) {
    strength.limit_strength = true;
    strength.elo = 1600;
    strength.seed = 77;
    FenPosition s = load_fen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    for (bool modern : {true, false}) {
        const LevelPlan plan = plan_for_elo(strength.elo, modern);
        SearchLimits plain_limits = guarded_limits(DEFAULT_DEPTH_LIMIT, modern);
        plain_limits.node_limit = plan.nodes;
        plain_limits.multipv = plan.lines;
        clear_transposition_table();
        heard.clear();
        search_with_limits(s.p, s.side, NO_MOVE, 0, plain_limits);
        const unsigned long plain_nodes = node_count;
        std::vector<std::string> best_lines;
        for (const std::string& line : heard)
            if (line.find(" 1 ") == line.find(' ')) best_lines.push_back(line);  // multipv 1
        clear_transposition_table();
        heard.clear();
        renew_level_random();
        search_at_strength(s.p, s.side, NO_MOVE, 0, guarded_limits(DEFAULT_DEPTH_LIMIT, modern));
        EXPECT_EQ(node_count, plain_nodes) << modern;
        ASSERT_GE(heard.size(), best_lines.size()) << modern;
        EXPECT_LE(heard.size(), best_lines.size() + 1) << modern;
        EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + long(best_lines.size())), best_lines) << modern;
    }
}

// Over positions from random games, the weakest level plays only legal moves
// (checked by the rules' own reading of the move, then by making it), and
// not always the move its own search ranks first.
TEST_F(LevelTest, AWeakLevelPlaysLegalMovesNotAlwaysTheBest) {
    strength.limit_strength = true;
    strength.elo = MIN_LEVEL_ELO;
    strength.seed = 17;
    renew_level_random();
    const LevelPlan plan = plan_for_elo(MIN_LEVEL_ELO, true);
    std::mt19937 random(20261220);
    int positions = 0, not_best = 0;
    for (int g = 0; g < 12; ++g) {
        FenPosition s = load_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        Move previous = NO_MOVE;
        for (int ply = 0; ply < 40; ++ply) {
            MoveList list;
            const int count = generate_moves(s.p, list, s.side, previous, 0);
            if (count == 0) break;
            if (ply >= 8 && ply % 4 == 0) {
                start_game(s.p, s.side, previous, HistoryLayout::GAME_PLY);
                clear_transposition_table();
                SearchLimits best_limits = guarded_limits(DEFAULT_DEPTH_LIMIT, true);
                best_limits.node_limit = plan.nodes;
                best_limits.multipv = plan.lines;
                const Move best = search_with_limits(s.p, s.side, previous, 0, best_limits).best;
                clear_transposition_table();
                const Move chosen =
                    search_at_strength(s.p, s.side, previous, 0, guarded_limits(DEFAULT_DEPTH_LIMIT, true)).best;
                ASSERT_NE(chosen, NO_MOVE);
                const Move named = legal_move_named(move_text(chosen));
                ASSERT_TRUE(same_move(named, chosen)) << move_text(chosen);
                Position after = s.p;
                make_move(after, chosen, s.side, 1, previous);
                EXPECT_FALSE(in_check(after, s.side)) << move_text(chosen);
                ++positions;
                not_best += !same_move(chosen, best);
            }
            const Move m = list[random() % count];
            make_move(s.p, m, s.side, 1, previous);
            previous = m;
            s.side = other_side(s.side);
        }
    }
    EXPECT_GT(positions, 60);
    EXPECT_GT(not_best, 0);
    EXPECT_LT(not_best, positions);
}

// The choice among lines: never one that loses more than the plan allows,
// a found mate always, the best most often, and every line within reach
// for some draw.
TEST_F(LevelTest, TheChoiceKeepsWithinTheLevelsLoss) {
    const LevelPlan plan{false, 1000, 4, 50, 120};
    struct Case {
        std::vector<int> scores;
        std::vector<bool> allowed;
    };
    const Case cases[] = {
        {{30, 20, -100, -900}, {true, true, false, false}},
        {{0, 0, 0, 0}, {true, true, true, true}},
        {{MATE_SCORE - 5, 400, 390, 0}, {true, false, false, false}},
        {{-20, -100, -141, -MATE_SCORE + 3}, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        std::vector<LevelLine> lines;
        for (int s : c.scores) lines.push_back({NO_MOVE, s});
        std::vector<int> chosen(lines.size(), 0);
        std::mt19937_64 random(5);
        for (int i = 0; i < 4000; ++i) ++chosen[choose_level_line(plan, lines.data(), int(lines.size()), random())];
        for (size_t k = 0; k < lines.size(); ++k) {
            EXPECT_EQ(chosen[k] > 0, bool(c.allowed[k])) << "score " << c.scores[k];
            EXPECT_LE(chosen[k], chosen[0] + 200) << "score " << c.scores[k];
        }
    }
    EXPECT_EQ(choose_level_line(plan_for_elo(FULL_STRENGTH_ELO, true), nullptr, 0, 12345), 0);
}

}  // namespace
}  // namespace korvan
