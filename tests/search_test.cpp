// Transposition table sizing and replacement, the full-width and capture
// searches, and the iterative-deepening driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "book/book.h"
#include "game/state.h"
#include "search/search.h"
#include "search/table.h"
#include "search/tree.h"
#include "engine_fixture.h"

namespace korvan {
namespace {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Both sides still castle both ways; plenty of quiet moves, few captures.
constexpr const char* OPEN_FEN = "r3k2r/pppqbppp/2npbn2/4p3/4P3/2NPBN2/PPPQBPPP/R3K2R w KQkq - 0 1";
constexpr const char* FOOLS_MATE = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";     // White mated
constexpr const char* SCHOLARS_MATE = "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4";  // Black mated
constexpr const char* STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
// White's queen can take either of two pawns; nobody is in check.
constexpr const char* TWO_CAPTURES = "4k3/8/8/2p1p3/3Q4/8/8/4K3 w - - 0 1";

Square sq(const char* name) { return 8 * (name[1] - '1') + (name[0] - 'a'); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string text_of(Move m) {
    char text[6];
    move_to_text(m, text);
    return text;
}

class SearchTest : public EngineStateTest {
protected:
    void load(const char* fen) {
        side_ = WHITE;
        ASSERT_TRUE(parse_fen(fen, pos_, side_)) << fen;
        key_ = pos_.words[KEY];
    }

    int generate(MoveList& list, int captures_only = 0, Move previous = NO_MOVE) {
        return generate_moves(pos_, list, side_, previous, captures_only);
    }

    Move find(const char* text, Move previous = NO_MOVE) {
        MoveList list;
        const int n = generate(list, 0, previous);
        for (int i = 0; i < n; ++i)
            if (text_of(list[i]) == text) return list[i];
        ADD_FAILURE() << "no move " << text;
        return NO_MOVE;
    }

    // The side to move's own view of the incremental score.
    int stand() const {
        const int white = int16_t(uint16_t(pos_.words[SCORE]));
        return side_ == WHITE ? white : -white;
    }

    bool stored() const { return tt_probe(key_) != nullptr; }

    Position pos_{};
    int side_ = WHITE;
    PositionKey key_ = 0;
};

void expect_same_position(const Position& before, const Position& after) {
    for (int i = 0; i < POSITION_WORDS; ++i) EXPECT_EQ(after.words[i], before.words[i]) << "word " << i;
    for (int s = 0; s < 64; ++s) EXPECT_EQ(after.squares[s], before.squares[s]) << "square " << s;
}

// ---- Transposition table ------------------------------------------------------

TEST_F(SearchTest, TableSizeIsTheLargestPowerOfTwoThatFits) {
    const bool wide = !KORVAN_32BIT;
    EXPECT_EQ(TT_SIZING_BYTES, wide ? 32u : 28u);
    EXPECT_EQ(sizeof(TranspositionEntry), 16u);
    struct Case {
        int memory_mb;
        uint32_t entries64, entries32;
        int shift64, shift32;
    };
    const Case cases[] = {
        {1, 1u << 15, 1u << 15, 49, 49},
        {7, 1u << 17, 1u << 18, 47, 46},
        {64, 1u << 21, 1u << 21, 43, 43},
        {100, 1u << 21, 1u << 21, 43, 43},
        {128, 1u << 22, 1u << 22, 42, 42},
        // Out of range: kept within 1..2047.
        {0, 1u << 15, 1u << 15, 49, 49},
        {-5, 1u << 15, 1u << 15, 49, 49},
        {INT_MIN, 1u << 15, 1u << 15, 49, 49},
    };
    for (const Case& c : cases) {
        settings.memory_mb = c.memory_mb;
        allocate_transposition_table();
        EXPECT_EQ(tt_entries, wide ? c.entries64 : c.entries32) << c.memory_mb << " MB";
        // What a front end compares the table with to tell a failed allocation.
        EXPECT_EQ(transposition_entries_for(c.memory_mb), tt_entries) << c.memory_mb << " MB";
        EXPECT_EQ(tt_shift, wide ? c.shift64 : c.shift32) << c.memory_mb << " MB";
        const PositionKey top = ~PositionKey(0);
        EXPECT_EQ(&tt_slot(top), &tt_table[tt_entries - 1]) << c.memory_mb << " MB";
        EXPECT_EQ(&tt_slot(top >> 1), &tt_table[tt_entries / 2 - 1]) << c.memory_mb << " MB";
    }
}

// Re-creating the table empties every slot, whether the size stays (a new
// generation, and every so often zeroed memory) or changes (a new block).
TEST_F(SearchTest, RecreatedTableHoldsOnlyEmptyEntries) {
    const auto fill = [](uint64_t salt) {
        for (uint32_t i = 0; i < tt_entries; ++i) {
            const PositionKey key = (PositionKey(i) << tt_shift) | (salt & ((PositionKey(1) << tt_shift) - 1));
            tt_store(key, Move(i + 1), int(i % 1000), BOUND_EXACT, 5, int(i & 1));
        }
    };
    const auto expect_empty = [](uint64_t salt, int round) {
        for (uint32_t i = 0; i < tt_entries; ++i) {
            const PositionKey key = (PositionKey(i) << tt_shift) | (salt & ((PositionKey(1) << tt_shift) - 1));
            ASSERT_EQ(tt_probe(key), nullptr) << "entry " << i << " after " << round << " re-creations";
        }
        ASSERT_EQ(tt_probe(0), nullptr);  // not even the key of an all-zero slot
    };
    for (int round = 1; round <= 2 * int(TT_LAST_GENERATION) + 3; ++round) {
        const uint64_t salt = 0x9D39247E33776D41ULL * uint64_t(round);
        fill(salt);
        const auto e = tt_probe((PositionKey(7) << tt_shift) | (salt & ((PositionKey(1) << tt_shift) - 1)));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->move(), 8u);
        EXPECT_EQ(e->score(), 7);
        EXPECT_EQ(e->bound(), BOUND_EXACT);
        EXPECT_EQ(e->from_quiescence(), 1);
        if (round % 10 == 0) {
            // Another size and back: each time a new, empty block.
            settings.memory_mb = 2;
            allocate_transposition_table();
            expect_empty(salt, round);
            fill(salt);
            settings.memory_mb = 1;
        }
        allocate_transposition_table();
        expect_empty(salt, round);
    }
}

TEST_F(SearchTest, StoreAlwaysReplacesTheSlot) {
    ASSERT_EQ(tt_shift, 49);
    const PositionKey first = 0x463B96181691FC9CULL;
    const PositionKey same_slot = first ^ (PositionKey(1) << 48) ^ 1;  // differs below the index bits
    const PositionKey next_slot = first ^ (PositionKey(1) << 49);       // differs in the lowest index bit
    ASSERT_EQ(&tt_slot(first), &tt_slot(same_slot));
    ASSERT_NE(&tt_slot(first), &tt_slot(next_slot));

    tt_store(first, 111, 900, BOUND_EXACT, 9, 0);
    tt_store(next_slot, 333, 5, BOUND_EXACT, 9, 0);
    tt_store(same_slot, 222, -40, BOUND_UPPER, 1, 1);
    const TranspositionEntry e = tt_read_slot(first);
    EXPECT_EQ(e.key, same_slot);
    EXPECT_EQ(e.move, 222u);
    EXPECT_EQ(e.score, -40);
    EXPECT_EQ(e.bound(), BOUND_UPPER);
    EXPECT_EQ(e.depth, 1);
    EXPECT_EQ(e.from_quiescence(), 1);
    EXPECT_EQ(tt_read_slot(next_slot).key, next_slot);

    // A shallow result over a deep one of the same key.
    tt_store(next_slot, 444, 7, BOUND_LOWER, 1, 0);
    EXPECT_EQ(tt_read_slot(next_slot).move, 444u);
    EXPECT_EQ(tt_read_slot(next_slot).depth, 1);
    EXPECT_EQ(tt_read_slot(next_slot).bound(), BOUND_LOWER);

    // Depths beyond the field saturate.
    tt_store(first, 1, 0, BOUND_EXACT, 200, 0);
    EXPECT_EQ(tt_read_slot(first).depth, 127);
    tt_store(first, 1, 0, BOUND_EXACT, -300, 1);
    EXPECT_EQ(tt_read_slot(first).depth, -128);
}

// ---- alpha_beta -------------------------------------------------------------------

// A position already met at an earlier ply of the same parity, on the line or
// before the root, is a draw at once: no node counted, nothing stored. The
// same with the game's part of the history (up to each given top) in the
// search's filter.
TEST_F(SearchTest, RepetitionInKeyHistoryIsADraw) {
    struct Case {
        int ply;
        int earlier;
        bool draw;
    };
    const Case cases[] = {
        {6, 2, true}, {6, 0, true}, {7, 1, true}, {40, 4, true}, {6, 4, true}, {6, 3, false}, {6, 5, false}, {1, 0, false},
    };
    load(OPEN_FEN);
    for (const Case& c : cases)
    for (const int top : {-1, 0, c.earlier, c.ply - 1}) {
        SCOPED_TRACE(testing::Message() << "ply " << c.ply << ", earlier " << c.earlier << ", filter top " << top);
        allocate_transposition_table();
        std::fill(std::begin(KeyHistory), std::end(KeyHistory), PositionKey(0));
        KeyHistory[c.earlier] = key_;
        // A key that shares the searched key's filter bit but is no repetition.
        if (c.earlier + 2 < c.ply) KeyHistory[c.earlier + 2] = key_ ^ (PositionKey(1) << 40);
        filter_game_history(top);
        node_count = 0;
        const int score = alpha_beta(pos_, side_, 1, c.ply, NO_MOVE, -32000, 32000);
        EXPECT_EQ(KeyHistory[c.ply], key_);
        if (c.draw) {
            EXPECT_EQ(score, 0);
            EXPECT_EQ(node_count, 0u);
            EXPECT_FALSE(stored());
        } else {
            EXPECT_GT(node_count, 1u);
            EXPECT_TRUE(stored());
        }
        filter_game_history(-1);
    }
}

TEST_F(SearchTest, MateAndStalemateScoreWithoutStoring) {
    struct Case {
        const char* fen;
        int depth, ply, alpha, beta;
        int expected;
    };
    const Case cases[] = {
        {FOOLS_MATE, 2, 7, -32000, 32000, 7 - 30000},
        {FOOLS_MATE, 0, 12, -100, 100, 12 - 30000},
        {SCHOLARS_MATE, 1, 40, -32000, 32000, 40 - 30000},
        {STALEMATE, 3, 9, -32000, 32000, 0},
        {STALEMATE, 1, 9, 100, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " at ply " << c.ply);
        load(c.fen);
        allocate_transposition_table();
        EXPECT_EQ(alpha_beta(pos_, side_, c.depth, c.ply, NO_MOVE, c.alpha, c.beta), c.expected);
        EXPECT_FALSE(stored());
    }
}

// Check extends the depth: a side in check at depth 0 gets a full-width node
// stored with depth 1; a quiet side at depth 0 goes to the capture search.
TEST_F(SearchTest, CheckAtDepthZeroIsSearchedFullWidth) {
    load("4k3/8/8/8/1b6/8/8/R3K3 w Q - 0 1");
    ASSERT_TRUE(in_check(pos_, side_));
    MoveList list;
    const int n = generate(list);
    alpha_beta(pos_, side_, 0, 3, NO_MOVE, -32000, 32000);
    ASSERT_TRUE(stored());
    EXPECT_EQ(tt_read_slot(key_).depth, 1);
    EXPECT_EQ(tt_read_slot(key_).from_quiescence(), 0);
    EXPECT_GE(node_count, static_cast<unsigned long>(1 + n));

    load(TWO_CAPTURES);
    alpha_beta(pos_, side_, 0, 3, NO_MOVE, -32000, 32000);
    ASSERT_TRUE(stored());
    EXPECT_EQ(tt_read_slot(key_).from_quiescence(), 1);
    EXPECT_LE(tt_read_slot(key_).depth, 0);
}

// A deep enough entry ends the node with its score when its bound closes the
// window; an EXACT one always does.
TEST_F(SearchTest, DeepEnoughEntryEndsTheNode) {
    load(OPEN_FEN);
    const Move hint = find("a2a3");
    struct Case {
        uint8_t bound;
        int score, entry_depth, node_depth, alpha, beta;
        bool cut;
    };
    const Case cases[] = {
        {BOUND_EXACT, 123, 3, 3, -32000, 32000, true},
        {BOUND_EXACT, 123, 3, 2, 200, 300, true},
        {BOUND_EXACT, 123, 5, 1, -300, -200, true},
        {BOUND_EXACT, 123, 3, 3, 122, 124, true},
        {BOUND_EXACT, -29990, 3, 1, -32000, 32000, true},
        {BOUND_LOWER, 123, 3, 3, -50, 100, true},
        {BOUND_UPPER, -123, 3, 3, -100, 50, true},
        {BOUND_EXACT, 123, 2, 3, -32000, 32000, false},   // too shallow
        {BOUND_LOWER, 123, 3, 1, -50, 200, false},        // a lower bound inside the window
        {BOUND_UPPER, 123, 3, 1, -50, 200, false},        // an upper bound inside the window
        {BOUND_EXACT, 123, 0, 1, -32000, 32000, false},   // as the capture search writes them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bound " << int(c.bound) << " depth " << c.entry_depth << "/"
                                        << c.node_depth << " window " << c.alpha << ".." << c.beta);
        allocate_transposition_table();
        tt_store(key_, hint, c.score, c.bound, c.entry_depth, 0);
        node_count = 0;
        const Position before = pos_;
        const int score = alpha_beta(pos_, side_, c.node_depth, 2, NO_MOVE, c.alpha, c.beta);
        expect_same_position(before, pos_);
        if (c.cut) {
            EXPECT_EQ(score, c.score);
            EXPECT_EQ(node_count, 1u);
            EXPECT_EQ(tt_read_slot(key_).move, move_identity(hint));  // untouched
        } else {
            EXPECT_GT(node_count, 1u);
        }
    }
}

// What a node stores: the refutation with its own score on a cut-off (fail
// soft), alpha and the first move when nothing raised alpha, the best move with
// an exact score otherwise.
TEST_F(SearchTest, NodeStoresItsResult) {
    load("4k3/8/8/8/3q4/8/8/3QK3 w - - 0 1");  // White's queen takes an undefended queen
    MoveList list;
    generate(list);
    ASSERT_EQ(text_of(list[0]), "d1d4");

    int score = alpha_beta(pos_, side_, 1, 2, NO_MOVE, -32000, -31999);
    EXPECT_GT(score, -31999);
    TranspositionEntry e = tt_read_slot(key_);
    EXPECT_EQ(e.key, key_);
    EXPECT_TRUE(same_move(e.move, list[0]));
    EXPECT_EQ(e.score, score);
    EXPECT_EQ(e.bound(), BOUND_LOWER);
    EXPECT_EQ(e.depth, 1);
    EXPECT_EQ(e.from_quiescence(), 0);

    allocate_transposition_table();
    score = alpha_beta(pos_, side_, 1, 2, NO_MOVE, 20000, 20001);
    EXPECT_EQ(score, 20000);
    e = tt_read_slot(key_);
    EXPECT_TRUE(same_move(e.move, list[0]));
    EXPECT_EQ(e.score, 20000);
    EXPECT_EQ(e.bound(), BOUND_UPPER);

    allocate_transposition_table();
    score = alpha_beta(pos_, side_, 2, 2, NO_MOVE, -32000, 32000);
    e = tt_read_slot(key_);
    EXPECT_TRUE(same_move(e.move, list[0]));
    EXPECT_EQ(e.score, score);
    EXPECT_EQ(e.bound(), BOUND_EXACT);
    EXPECT_EQ(e.depth, 2);
}

// With a window nothing can reach, every move fails low and the node stores the
// move it searched first, which shows which hash move it took.
TEST_F(SearchTest, HashMoveOfFullWidthNode) {
    load(OPEN_FEN);
    MoveList list;
    const int n = generate(list);
    ASSERT_GT(n, 3);
    const Move last = list[n - 1];
    const Move king_step = move_identity(find("e1f1"));  // castling field cleared
    ASSERT_FALSE(same_move(list[0], king_step));
    const Move stranger = build_move(sq("h5"), sq("h6"), sq("h6"), PAWN, PAWN, EMPTY, 0);  // nothing stands on h5
    struct Case {
        const char* name;
        Move move;
        uint8_t bound;
        int depth;
        int from_quiescence;
        Move first;
    };
    const Case cases[] = {
        {"no entry", NO_MOVE, 0, 0, -1, list[0]},
        {"exact", last, BOUND_EXACT, 0, 0, last},
        {"lower", last, BOUND_LOWER, 0, 0, last},
        {"upper", last, BOUND_UPPER, 0, 0, list[0]},
        {"from the capture search", last, BOUND_EXACT, -2, 1, last},
        {"identity 0", NO_MOVE, BOUND_EXACT, 0, 0, list[0]},
        {"not a move of the position", stranger, BOUND_EXACT, 0, 0, list[0]},
        {"king step losing castling", king_step, BOUND_LOWER, 0, 0, king_step},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        allocate_transposition_table();
        if (c.from_quiescence >= 0) tt_store(key_, c.move, 25000, c.bound, c.depth, c.from_quiescence);
        const Position before = pos_;
        EXPECT_EQ(alpha_beta(pos_, side_, 1, 2, NO_MOVE, 20000, 20001), 20000);
        expect_same_position(before, pos_);
        const TranspositionEntry e = tt_read_slot(key_);
        EXPECT_TRUE(same_move(e.move, c.first)) << text_of(e.move) << " instead of " << text_of(c.first);
        EXPECT_EQ(e.bound(), BOUND_UPPER);
        EXPECT_EQ(e.depth, 1);
        EXPECT_EQ(e.from_quiescence(), 0);
    }
}

// Every move of a node is searched once, the hash move included: where no
// capture exists each child is one node, so the count is 1 + the moves.
TEST_F(SearchTest, EveryMoveIsSearchedOnce) {
    load("4k3/4p3/4P3/8/8/8/8/4K3 w - - 0 1");
    MoveList list;
    const int n = generate(list);
    ASSERT_EQ(n, 5);
    for (int h = -1; h < n; ++h) {
        allocate_transposition_table();
        if (h >= 0) tt_store(key_, list[h], 0, BOUND_EXACT, 0, 0);
        node_count = 0;
        alpha_beta(pos_, side_, 1, 2, NO_MOVE, -32000, 32000);
        EXPECT_EQ(node_count, static_cast<unsigned long>(1 + n)) << "hash move " << (h < 0 ? "none" : text_of(list[h]));
    }
}

// The key history ends at entry 1023: a node there or beyond is a capture
// search at depth 0 and writes no history.
TEST_F(SearchTest, EndOfKeyHistoryHandsOverToCaptureSearch) {
    load(TWO_CAPTURES);
    const int expected = quiescence(pos_, side_, 0, 1023, NO_MOVE, -32000, 32000);
    for (int ply : {1023, 1024, 1500}) {
        SCOPED_TRACE(ply);
        allocate_transposition_table();
        KeyHistory[1023] = 99;
        EXPECT_EQ(alpha_beta(pos_, side_, 5, ply, NO_MOVE, -32000, 32000), expected);
        EXPECT_EQ(KeyHistory[1023], 99u);
        ASSERT_TRUE(stored());
        EXPECT_EQ(tt_read_slot(key_).from_quiescence(), 1);
        EXPECT_EQ(tt_read_slot(key_).depth, 0);
    }
    // Lines from near the end stop there.
    KeyHistory[1023] = 99;
    alpha_beta(pos_, side_, 4, 1020, NO_MOVE, -32000, 32000);
    EXPECT_EQ(KeyHistory[1023], 99u);
}

// ---- quiescence -------------------------------------------------------------------

TEST_F(SearchTest, QuiescenceStandPat) {
    struct Case {
        const char* fen;
        int alpha_offset, beta_offset;  // window relative to the side's stand-pat score
        bool returns_beta;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", -500, 0, true},     // stand == beta
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", -500, -300, true},  // stand above beta
        {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", -500, -300, true},  // Black's view of a negative score
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", -500, 1, false},    // no captures: stand
        {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", 100, 300, false},   // stand below alpha, still stand
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " window " << c.alpha_offset << ".." << c.beta_offset);
        load(c.fen);
        ASSERT_FALSE(in_check(pos_, side_));
        const int s = stand();
        node_count = 0;
        const int score = quiescence(pos_, side_, 0, 5, NO_MOVE, s + c.alpha_offset, s + c.beta_offset);
        EXPECT_EQ(score, c.returns_beta ? s + c.beta_offset : s);
        EXPECT_EQ(node_count, 1u);
        EXPECT_FALSE(stored());
    }
}

// In check the capture search stands on the full evaluation (not the running
// score, which is spoiled here to tell them apart), without a stand-pat cut-off.
TEST_F(SearchTest, QuiescenceInCheckUsesFullEvaluation) {
    const char* fens[] = {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "4K3/8/8/8/8/8/8/R3k3 b - - 0 1"};
    for (const char* fen : fens) {
        load(fen);
        ASSERT_TRUE(in_check(pos_, side_));
        MoveList list;
        ASSERT_EQ(generate(list, 1), 0);
        ASSERT_GT(generate(list, 0), 0);
        const int full = stand();
        pos_.words[SCORE] = uint64_t(int64_t(5000));
        const int windows[][2] = {{-32000, 32000}, {full + 100, full + 200}, {-32000, full - 100}};
        for (const auto& w : windows)
            EXPECT_EQ(quiescence(pos_, side_, 0, 5, NO_MOVE, w[0], w[1]), full)
                << fen << " window " << w[0] << ".." << w[1];
    }
    // The only capture out of check loses the queen: the node scores that
    // capture, below the evaluation, which neither cuts off nor raises alpha.
    load("4k3/8/3p4/Q3r3/8/8/8/4K3 w - - 0 1");
    ASSERT_TRUE(in_check(pos_, side_));
    const int full = stand();
    ASSERT_GT(full, 300);
    const int score = quiescence(pos_, side_, 0, 5, NO_MOVE, -32000, 32000);
    EXPECT_LT(score, 0);
    EXPECT_EQ(quiescence(pos_, side_, 0, 5, NO_MOVE, -32000, full), score);
    EXPECT_EQ(quiescence(pos_, side_, 0, 5, NO_MOVE, score - 1, full), score);
}

TEST_F(SearchTest, QuiescenceMatedSideScoresPlyMinusMate) {
    for (const char* fen : {FOOLS_MATE, SCHOLARS_MATE}) {
        load(fen);
        for (int ply : {1, 9, 200}) EXPECT_EQ(quiescence(pos_, side_, -3, ply, NO_MOVE, -32000, 32000), ply - 30000) << fen;
    }
}

// Only the capture search's own EXACT or LOWER entries give it a hash move; it
// never takes a score from the table, and keeps no key history.
TEST_F(SearchTest, QuiescenceHashMove) {
    load(TWO_CAPTURES);
    MoveList list;
    const int n = generate(list, 1);
    ASSERT_EQ(n, 2);
    const Move stranger = build_move(sq("h5"), sq("h6"), sq("h6"), PAWN, PAWN, PAWN, 0);
    struct Case {
        const char* name;
        Move move;
        uint8_t bound;
        int from_quiescence;
        Move first;
    };
    const Case cases[] = {
        {"own exact", list[1], BOUND_EXACT, 1, list[1]},
        {"own lower", list[1], BOUND_LOWER, 1, list[1]},
        {"own upper", list[1], BOUND_UPPER, 1, list[0]},
        {"full-width exact", list[1], BOUND_EXACT, 0, list[0]},
        {"full-width lower", list[1], BOUND_LOWER, 0, list[0]},
        {"not a capture of the position", stranger, BOUND_EXACT, 1, list[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        allocate_transposition_table();
        tt_store(key_, c.move, 25000, c.bound, 100, c.from_quiescence);
        std::fill(std::begin(KeyHistory), std::end(KeyHistory), key_);
        const Position before = pos_;
        // Every capture fails low in this window.
        EXPECT_EQ(quiescence(pos_, side_, 0, 4, NO_MOVE, 20000, 20001), 20000);
        expect_same_position(before, pos_);
        const TranspositionEntry e = tt_read_slot(key_);
        EXPECT_TRUE(same_move(e.move, c.first)) << text_of(e.move) << " instead of " << text_of(c.first);
        EXPECT_EQ(e.bound(), BOUND_UPPER);
        EXPECT_EQ(e.from_quiescence(), 1);
        EXPECT_EQ(e.depth, 0);
        EXPECT_TRUE(std::all_of(std::begin(KeyHistory), std::end(KeyHistory), [&](PositionKey k) { return k == key_; }));
    }
    // The same score with or without a table entry that claims another.
    allocate_transposition_table();
    const int plain = quiescence(pos_, side_, 0, 4, NO_MOVE, -32000, 32000);
    allocate_transposition_table();
    tt_store(key_, list[0], 12345, BOUND_EXACT, 100, 1);
    EXPECT_EQ(quiescence(pos_, side_, 0, 4, NO_MOVE, -32000, 32000), plain);
}

// ---- Position restored ------------------------------------------------------------

TEST_F(SearchTest, SearchesLeaveThePositionAsTheyFoundIt) {
    struct Case {
        const char* fen;
        const char* double_step;  // the previous move, or nullptr
    };
    const Case cases[] = {
        {START_FEN, nullptr},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", nullptr},
        {"rnbqkbnr/1pppp1pp/p7/4Pp2/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", "f7f5"},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", nullptr},
    };
    xboard_settings.move_time_budget_ms = 1000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        load(c.fen);
        const Move previous = c.double_step ? build_move(sq(c.double_step), sq(c.double_step + 2),
                                                         sq(c.double_step + 2), PAWN, PAWN, EMPTY, 15)
                                            : NO_MOVE;
        const Position before = pos_;
        alpha_beta(pos_, side_, 2, 1, previous, -32000, 32000);
        expect_same_position(before, pos_);
        quiescence(pos_, side_, 0, 1, previous, -32000, 32000);
        expect_same_position(before, pos_);
        game.game_ply = 40;
        testing::internal::CaptureStdout();
        search_root(pos_, side_, 2, previous);
        testing::internal::GetCapturedStdout();
        expect_same_position(before, pos_);
    }
}

// ---- search_root ------------------------------------------------------------------

// Without time only the header is written; the move is the table's, or the
// first of the list; the last score is -32000.
TEST_F(SearchTest, RootWithoutTimeWritesOnlyTheHeader) {
    load(OPEN_FEN);
    MoveList list;
    const int n = generate(list);
    const Move king_step = move_identity(find("e1f1"));
    struct Case {
        const char* name;
        Move move;
        uint8_t bound;
        Move expected;
    };
    const Case cases[] = {
        {"empty table", NO_MOVE, BOUND_UPPER, list[0]},
        {"exact entry", list[n - 1], BOUND_EXACT, list[n - 1]},
        {"lower entry, castling field cleared", king_step, BOUND_LOWER, find("e1f1")},
        {"upper entry", list[n - 1], BOUND_UPPER, list[0]},
        {"identity 0", NO_MOVE, BOUND_EXACT, list[0]},
        {"not a move of the position", build_move(sq("h5"), sq("h6"), sq("h6"), PAWN, PAWN, EMPTY, 0), BOUND_EXACT,
         list[0]},
    };
    xboard_settings.move_time_budget_ms = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        allocate_transposition_table();
        if (c.move != NO_MOVE || c.bound == BOUND_EXACT) tt_store(key_, c.move, 50, c.bound, 3, 0);
        game.game_ply = 40;
        game.last_score = 77;
        testing::internal::CaptureStdout();
        const Move m = search_root(pos_, side_, 10, NO_MOVE);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(PROGRESS_HEADER) + "\n");
        EXPECT_TRUE(same_move(m, c.expected)) << text_of(m);
        EXPECT_EQ(move_castling(m), pos_.words[CASTLING]);
        EXPECT_EQ(game.last_score, -32000);
        EXPECT_EQ(KeyHistory[40], key_);
        EXPECT_EQ(node_count, 0u);
    }
}

// Each depth limit runs exactly that many iterations; every iteration ends
// with a line for its best move, and the last one names the returned move and
// the score left for the game.
TEST_F(SearchTest, DepthLimitBoundsTheIterations) {
    xboard_settings.move_time_budget_ms = 1000000;
    for (int limit : {-1, 0, 1, 2, 3}) {
        SCOPED_TRACE(limit);
        load(START_FEN);
        allocate_transposition_table();
        game.game_ply = 40;
        game.last_score = 77;
        testing::internal::CaptureStdout();
        const Move m = search_root(pos_, side_, limit, NO_MOVE);
        const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], PROGRESS_HEADER);
        int last_depth = 0, last_score = 0;
        unsigned long last_nodes = 0;
        char last_move[16] = "";
        for (size_t i = 1; i < lines.size(); ++i) {
            int depth, score, time;
            unsigned long nodes;
            char text[16];
            ASSERT_EQ(std::sscanf(lines[i].c_str(), "%d %d %d %lu %15s", &depth, &score, &time, &nodes, text), 5)
                << lines[i];
            EXPECT_EQ(lines[i], std::to_string(depth) + " " + std::to_string(score) + " " + std::to_string(time) +
                                    " " + std::to_string(nodes) + " " + text);
            EXPECT_GE(depth, last_depth);
            EXPECT_LE(depth, last_depth + 1);
            EXPECT_GE(nodes, last_nodes);
            if (depth == last_depth) {
                EXPECT_GE(score, last_score) << "scores within an iteration only rise";
            }
            last_depth = depth;
            last_score = score;
            last_nodes = nodes;
            std::snprintf(last_move, sizeof last_move, "%s", text);
        }
        const int iterations = limit < 0 ? 0 : limit;
        EXPECT_EQ(last_depth, iterations);
        EXPECT_EQ(KeyHistory[40], key_);
        if (iterations == 0) {
            EXPECT_EQ(lines.size(), 1u);
            EXPECT_EQ(game.last_score, -32000);
        } else {
            EXPECT_EQ(text_of(m), last_move);
            EXPECT_EQ(game.last_score, last_score);
        }
    }
}

// One iteration finds the mate in one; the score counts plies from the game's
// start, not from the root.
TEST_F(SearchTest, RootMateScoreCountsGamePlies) {
    xboard_settings.move_time_budget_ms = 1000000;
    load("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    for (int limit : {1, 2}) {
        allocate_transposition_table();
        game.game_ply = 10;
        testing::internal::CaptureStdout();
        const Move m = search_root(pos_, side_, limit, NO_MOVE);
        const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
        EXPECT_EQ(text_of(m), "a1a8");
        EXPECT_EQ(game.last_score, 30000 - 11);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().substr(0, 8), std::to_string(limit) + " 29989 ");
        EXPECT_EQ(lines.back().substr(lines.back().size() - 5), " a1a8");
        EXPECT_EQ(KeyHistory[10], key_);
    }
}

// The first move in the list hangs the queen; the first quiet move that fails
// high on the null window writes a line with the score and move held before
// its re-search, and the iteration's line names the better move.
TEST_F(SearchTest, RootFailHighWritesALineBeforeTheReSearch) {
    xboard_settings.move_time_budget_ms = 1000000;
    load("4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1");
    MoveList list;
    generate(list);
    ASSERT_EQ(text_of(list[0]), "d1d5");
    game.game_ply = 40;
    testing::internal::CaptureStdout();
    const Move m = search_root(pos_, side_, 1, NO_MOVE);
    const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
    ASSERT_GE(lines.size(), 3u);
    int score_before = 0, score_after = 0;
    char move_before[16] = "", move_after[16] = "";
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "1 %d %*d %*u %15s", &score_before, move_before), 2) << lines[1];
    ASSERT_EQ(std::sscanf(lines.back().c_str(), "1 %d %*d %*u %15s", &score_after, move_after), 2) << lines.back();
    EXPECT_STREQ(move_before, "d1d5");
    EXPECT_LT(score_before, 0);
    EXPECT_GT(score_after, 500);
    EXPECT_STRNE(move_after, "d1d5");
    EXPECT_EQ(text_of(m), move_after);
    EXPECT_EQ(game.last_score, score_after);
}

// With no legal move there is nothing to search: no move, no header, the last
// score untouched; the book is still asked early in the game.
TEST_F(SearchTest, RootWithoutLegalMoveReturnsNoMove) {
    xboard_settings.move_time_budget_ms = 1000000;
    struct Case {
        const char* fen;
        int ply;
        const char* output;
    };
    const Case cases[] = {
        {FOOLS_MATE, 40, ""},
        {SCHOLARS_MATE, 33, ""},
        {STALEMATE, 40, ""},
        {STALEMATE, 32, "# no book.bin found\n"},
        {FOOLS_MATE, 4, "# no book.bin found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " at ply " << c.ply);
        load(c.fen);
        game.game_ply = c.ply;
        game.last_score = 77;
        const Position before = pos_;
        testing::internal::CaptureStdout();
        EXPECT_EQ(search_root(pos_, side_, 5, NO_MOVE), NO_MOVE);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(game.last_score, 77);
        expect_same_position(before, pos_);
    }
}

// A game longer than the key history still gets moves.
TEST_F(SearchTest, RootBeyondTheKeyHistory) {
    xboard_settings.move_time_budget_ms = 1000000;
    load(TWO_CAPTURES);
    for (int ply : {1022, 1023, 1024, 3000}) {
        SCOPED_TRACE(ply);
        game.game_ply = ply;
        testing::internal::CaptureStdout();
        const Move m = search_root(pos_, side_, 3, NO_MOVE);
        testing::internal::GetCapturedStdout();
        EXPECT_NE(m, NO_MOVE);
    }
}

}  // namespace
}  // namespace korvan
