// The table of positions being searched, through which threads share out the
// work of one tree: its marks, and what the search does with them.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/board.h"
#include "board/notation.h"
#include "engine_fixture.h"
#include "game/state.h"
#include "search/deferral.h"
#include "search/search.h"
#include "search/table.h"

namespace korvan {
namespace {

void clear_all_marks() {
    for (auto& set : busy_positions)
        for (auto& way : set) way.store(0);
}

bool no_marks_left() {
    for (auto& set : busy_positions)
        for (auto& way : set)
            if (way.load() != 0) return false;
    return true;
}

// Keys of one set: the same low bits, different marks.
constexpr uint64_t in_set(uint64_t n) { return (n + 1) << 33 | 0x2A5; }

TEST(BusyPositions, MarksAreFoundUntilCleared) {
    clear_all_marks();
    struct Step {
        char op;  // m: mark, c: clear, then the expectation for each key
        uint64_t key;
        bool busy[6];
    };
    const Step steps[] = {
        {'m', in_set(0), {true, false, false, false, false, false}},
        {'m', in_set(0), {true, false, false, false, false, false}},  // once only
        {'m', in_set(1), {true, true, false, false, false, false}},
        {'m', in_set(2), {true, true, true, false, false, false}},
        {'m', in_set(3), {true, true, true, true, false, false}},
        // The set is full: the newest mark takes the first way.
        {'m', in_set(4), {false, true, true, true, true, false}},
        {'c', in_set(2), {false, true, false, true, true, false}},
        {'m', in_set(5), {false, true, false, true, true, true}},  // into the freed way
        {'c', in_set(1), {false, false, false, true, true, true}},
        {'c', in_set(0), {false, false, false, true, true, true}},  // not held: nothing
        {'c', in_set(3), {false, false, false, false, true, true}},
        {'c', in_set(4), {false, false, false, false, false, true}},
        {'c', in_set(5), {false, false, false, false, false, false}},
    };
    for (const Step& s : steps) {
        if (s.op == 'm') mark_busy(s.key);
        else clear_busy(s.key);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(position_busy(in_set(k)), s.busy[k]) << s.op << " " << (s.key >> 33) - 1 << ", key " << k;
    }
    // Another set, and a key of the same set whose mark differs only in the
    // bit a mark always sets, are told apart by set and never by mark.
    mark_busy(in_set(0));
    EXPECT_FALSE(position_busy(in_set(0) ^ 1));
    EXPECT_TRUE(position_busy(in_set(0) ^ (uint64_t(1) << 32)));
    clear_busy(in_set(0));
    EXPECT_TRUE(no_marks_left());
}

class DeferralTest : public EngineStateTest {
protected:
    void TearDown() override {
        tt_shared_by_threads = false;
        set_search_threads(1);
        clear_all_marks();
        EngineStateTest::TearDown();
    }

    SearchResult search(const char* fen, int depth, unsigned long& nodes) {
        int side = WHITE;
        EXPECT_TRUE(parse_fen(fen, pos_, side));
        side_ = side;
        allocate_transposition_table();
        SearchLimits limits;
        limits.depth_limit = depth;
        limits.use_book = false;
        const SearchResult result = search_with_limits(pos_, side, NO_MOVE, 0, limits);
        nodes = searched_nodes();
        return result;
    }

    // Marks every other position two plies below the root, as though other
    // threads were searching them (marking all would keep the order).
    void mark_grandchildren() {
        MoveList moves;
        const int count = generate_moves(pos_, moves, side_, NO_MOVE, 0);
        for (int i = 0; i < count; ++i) {
            Position child = pos_;
            make_move(child, moves[i], side_, 1, NO_MOVE);
            MoveList replies;
            const int n = generate_moves(child, replies, other_side(side_), moves[i], 0);
            for (int j = 1; j < n; j += 2) {
                Position grandchild = child;
                make_move(grandchild, replies[j], other_side(side_), 1, moves[i]);
                mark_busy(grandchild.words[KEY]);
            }
        }
    }

    bool legal(Move m) {
        MoveList list;
        const int n = generate_moves(pos_, list, side_, NO_MOVE, 0);
        return std::any_of(list, list + n, [&](Move x) { return same_move(x, m); });
    }

    Position pos_{};
    int side_ = WHITE;
};

// With half the positions below the root marked, the nodes above them set
// those moves aside and search them last: another order, so other node
// counts, but the same minimax score at the root and a legal move.
TEST_F(DeferralTest, MovesSetAsideAreSearchedAllTheSame) {
    const struct {
        const char* fen;
        int depth;
    } cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5},
        {"r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7", 5},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPP1/R4RK1 w - - 0 10", 4},
        {"8/8/4k3/8/2p5/8/B2K4/8 w - - 0 1", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        unsigned long plain_nodes = 0;
        const SearchResult plain = search(c.fen, c.depth, plain_nodes);

        tt_shared_by_threads = true;  // the shared search, on this thread alone
        int side = WHITE;
        ASSERT_TRUE(parse_fen(c.fen, pos_, side));
        mark_grandchildren();
        unsigned long shared_nodes = 0;
        const SearchResult shared = search(c.fen, c.depth, shared_nodes);
        tt_shared_by_threads = false;
        clear_all_marks();

        EXPECT_EQ(shared.score, plain.score);
        EXPECT_TRUE(legal(shared.best));
        EXPECT_NE(shared_nodes, plain_nodes) << "nothing was set aside";
    }
}

// Every thread takes its marks back as it leaves a position, a stopped search
// included: none is left once a search with helpers has returned.
TEST_F(DeferralTest, NoMarkOutlivesTheSearch) {
    clear_all_marks();
    set_search_threads(4);
    unsigned long nodes = 0;
    const SearchResult whole = search("r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7", 6, nodes);
    EXPECT_TRUE(legal(whole.best));
    EXPECT_TRUE(no_marks_left());

    SearchLimits limits;
    limits.guarded = true;
    limits.node_limit = 30000;
    limits.use_book = false;
    allocate_transposition_table();
    const SearchResult stopped = search_with_limits(pos_, side_, NO_MOVE, 0, limits);
    EXPECT_TRUE(legal(stopped.best));
    EXPECT_TRUE(no_marks_left());
}

}  // namespace
}  // namespace korvan
