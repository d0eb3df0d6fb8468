// Chess960 castling: perft of every start position and of castling's corner
// cases against an independent generator's counts (tests/data, written once
// by tools/chess960-perft-table.py from python-chess), the FEN's castling
// field in both of its forms, the incremental key, score and evaluation
// sums of a castling against their values worked out afresh, the ordinary
// start's key and rights, and the modern search playing a castling.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine_fixture.h"
#include "eval/tapered.h"
#include "game/state.h"
#include "search/search.h"
#include "test_support.h"

namespace korvan_test {
namespace {

// The game's castling squares back to the ordinary ones after each test.
class Chess960 : public EngineStateTest {
protected:
    void TearDown() override {
        set_castling_rooks(ORDINARY_CASTLING_ROOKS);
        EngineStateTest::TearDown();
    }

    // Sets up a Chess960 FEN and its castling squares; fails for a refused one.
    FenPosition load(const std::string& fen, bool expect_all_read = true) {
        FenPosition s;
        CastlingRooks rooks;
        bool all_read = false;
        EXPECT_TRUE(parse_chess960_fen(fen.c_str(), s.p, s.side, rooks, all_read)) << fen;
        EXPECT_EQ(all_read, expect_all_read) << fen;
        set_castling_rooks(rooks);
        return s;
    }
};

struct PerftCase {
    std::string name, shredder, xfen;
    std::vector<uint64_t> leaves;
};

std::vector<PerftCase> perft_table() {
    std::vector<PerftCase> cases;
    std::ifstream in(KORVAN_DATA_DIR "/chess960_perft.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        PerftCase c;
        std::string counts;
        std::getline(fields, c.name, ';');
        std::getline(fields, c.shredder, ';');
        std::getline(fields, c.xfen, ';');
        std::getline(fields, counts);
        std::stringstream numbers(counts);
        for (uint64_t n; numbers >> n;) c.leaves.push_back(n);
        cases.push_back(c);
    }
    return cases;
}

TEST_F(Chess960, PerftOfEveryStartPositionAndTheCornerCasesMatchesTheTable) {
    const std::vector<PerftCase> cases = perft_table();
    ASSERT_EQ(std::count_if(cases.begin(), cases.end(), [](const PerftCase& c) { return c.name.rfind("start-", 0) == 0; }), 960);
    ASSERT_GT(cases.size(), 970u);
    for (const PerftCase& c : cases) {
        FenPosition s = load(c.shredder);
        for (size_t depth = 1; depth <= c.leaves.size(); ++depth)
            ASSERT_EQ(perft_by_rules(s.p, s.side, NO_MOVE, int(depth)), c.leaves[depth - 1])
                << c.name << " depth " << depth << ": " << c.shredder;
    }
}

TEST_F(Chess960, XFenNamesTheSameRightsAndRooksAsShredderFen) {
    for (const PerftCase& c : perft_table()) {
        FenPosition shredder = load(c.shredder);
        const CastlingSetup from_shredder = castling_setup;
        FenPosition xfen = load(c.xfen);
        ASSERT_EQ(xfen.p.words[CASTLING], shredder.p.words[CASTLING]) << c.name;
        ASSERT_EQ(xfen.p.words[KEY], shredder.p.words[KEY]) << c.name;
        for (int right = 0; right < 4; ++right)
            if (shredder.p.words[CASTLING] & (1u << right)) {
                ASSERT_EQ(castling_setup.rooks.rook[right], from_shredder.rooks.rook[right]) << c.name << " right " << right;
            }
    }
}

TEST_F(Chess960, TheOrdinaryStartHasThePolyglotKeyAndAllFourRights) {
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"}) {
        FenPosition s = load(fen);
        EXPECT_FALSE(castling_setup.shuffled) << fen;
        EXPECT_EQ(s.p.words[CASTLING], 15u) << fen;
        EXPECT_EQ(s.p.words[KEY], 0x463b96181691fc9cULL) << fen;
    }
}

TEST_F(Chess960, CastlingFieldsThatNameNoRookAreLeftOut) {
    struct Case {
        const char* fen;
        uint64_t rights;
        bool all_read;
    };
    const Case cases[] = {
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", 15, true},
        {"1r4kr/8/8/8/8/8/8/1R4KR w KQkq - 0 1", 15, true},
        {"1r4kr/8/8/8/8/8/8/1R4KR w Ch - 0 1", CASTLE_BK, false},  // no white rook on c1
        {"1r4kr/8/8/8/8/8/8/1R4KR w HH - 0 1", CASTLE_WK, false},  // named twice
        {"1r4kr/8/8/8/8/8/8/1R4KR w G - 0 1", 0, false},           // the king's own file
        {"1r4k1/8/8/8/8/8/8/1R1K3R w KQq - 0 1", CASTLE_WK | CASTLE_WQ | CASTLE_BQ, true},
    };
    for (const Case& c : cases) {
        FenPosition s = load(c.fen, c.all_read);
        EXPECT_EQ(s.p.words[CASTLING], c.rights) << c.fen;
    }
}

// Every legal move of the corner cases, made with its key and score kept
// incrementally, against the key, score and evaluation sums of the position
// after it worked out afresh; taking it back restores the position exactly.
TEST_F(Chess960, CastlingKeepsKeyScoreAndEvaluationSumsAsWorkedOutAfresh) {
    int castlings = 0;
    for (const PerftCase& c : perft_table()) {
        if (c.name.rfind("start-", 0) == 0) continue;
        FenPosition s = load(c.shredder);
        MoveList list;
        const int count = generate_legal_moves(s.p, s.side, NO_MOVE, list);
        for (int i = 0; i < count; ++i) {
            const Move m = list[i];
            const Position before = s.p;
            const TaperedScore sums = tapered_after_move(tapered_terms(s.p), m, s.side);
            make_move(s.p, m, s.side, 1, NO_MOVE);
            EXPECT_EQ(s.p.words[KEY], compute_key(s.p, other_side(s.side), m)) << c.name << " " << move_text(m);
            EXPECT_EQ(int16_t(s.p.words[SCORE]), material_score(s.p)) << c.name << " " << move_text(m);
            const TaperedScore fresh = tapered_terms(s.p);
            EXPECT_TRUE(sums.mg == fresh.mg && sums.eg == fresh.eg && sums.phase == fresh.phase) << c.name << " " << move_text(m);
            unmake_move(s.p, m, s.side, 1, before.words[KEY]);
            for (int w = 0; w < POSITION_WORDS; ++w) ASSERT_EQ(s.p.words[w], before.words[w]) << c.name << " " << move_text(m);
            for (int q = 0; q < 64; ++q) ASSERT_EQ(s.p.squares[q], before.squares[q]) << c.name << " " << move_text(m);
            castlings += is_chess960_castling(m);
        }
    }
    EXPECT_GT(castlings, 10);
}

// Castling written as the king taking its rook: the ordinary castling in the
// Chess960 text, the shuffled one in both.
TEST_F(Chess960, CastlingTextIsTheKingTakingItsRook) {
    FenPosition ordinary = load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    std::vector<std::string> texts;
    MoveList list;
    int count = generate_legal_moves(ordinary.p, ordinary.side, NO_MOVE, list);
    for (int i = 0; i < count; ++i) {
        char text[6];
        move_to_chess960_text(list[i], text);
        if (is_castling(list[i])) texts.push_back(text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"e1h1", "e1a1"}));
    texts.clear();
    FenPosition shuffled = load("1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1");
    count = generate_legal_moves(shuffled.p, shuffled.side, NO_MOVE, list);
    for (int i = 0; i < count; ++i)
        if (is_chess960_castling(list[i])) texts.push_back(move_text(list[i]));
    EXPECT_EQ(texts, (std::vector<std::string>{"g1h1", "g1b1"}));
}

// Outside Chess960 a king's move that places a rook (the default mode's
// trusted text "e1e2r") is no castling: it moves that piece alone, as always.
TEST_F(Chess960, AKingTurningIntoARookIsNoCastlingInTheOrdinaryGame) {
    FenPosition s = load_fen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    const Move m = build_move(sq("e1"), sq("e2"), sq("e2"), KING, ROOK, EMPTY, s.p.words[CASTLING]);
    EXPECT_FALSE(is_chess960_castling(m));
    make_move(s.p, m, s.side, 1, NO_MOVE);
    EXPECT_EQ(s.p.squares[sq("e2")], uint64_t(ROOK));
    EXPECT_EQ(s.p.squares[sq("h1")], uint64_t(ROOK));
    EXPECT_EQ(s.p.squares[sq("g1")], uint64_t(EMPTY));
}

// The only mate: the king stays on g1 while its rook goes from h1 to f1,
// where the rook could not go by itself.
TEST_F(Chess960, TheModernSearchMatesByCastling) {
    FenPosition s = load("4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1");
    start_game(s.p, s.side, NO_MOVE, HistoryLayout::FIXED_ROOT);
    SearchLimits limits;
    limits.modern = true;
    limits.depth_limit = 4;
    limits.use_book = false;
    const SearchResult result = search_with_limits(game.game_position, game.side_to_move, game.last_move, game.game_ply, limits);
    EXPECT_EQ(move_text(result.best), "g1h1");
    EXPECT_EQ(mate_in_moves(result.score, game.game_ply), 1);
}

}  // namespace
}  // namespace korvan_test
