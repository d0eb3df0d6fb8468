// Searches with helper threads: the table's torn-read check, the node counts
// over all threads, limits that end every thread, and a single-thread search
// that is the same node for node before and after helpers have searched.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "board/board.h"
#include "board/notation.h"
#include "engine_fixture.h"
#include "game/state.h"
#include "search/search.h"
#include "search/table.h"
#include "search/tree.h"

namespace korvan {
namespace {

constexpr const char* MIDDLEGAME = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPP1/R4RK1 w - - 0 10";

class ThreadsTest : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        int side = WHITE;
        ASSERT_TRUE(parse_fen(MIDDLEGAME, pos_, side));
        saved_ = pos_;
    }
    void TearDown() override {
        set_search_threads(1);
        SearchLimits none;
        arm_search_limits(none);
        search_stop_request = false;
        EngineStateTest::TearDown();
    }

    // A search of the middlegame from key-history entry root_ply, the
    // position and the game's part of the history checked unchanged after it.
    SearchResult run(const SearchLimits& limits, int root_ply = 0) {
        for (int i = 0; i < root_ply; ++i) KeyHistory[i] = 0x9E3779B97F4A7C15ULL * uint64_t(i + 1);
        const SearchResult result = search_with_limits(pos_, WHITE, NO_MOVE, root_ply, limits);
        for (int i = 0; i < POSITION_WORDS; ++i) EXPECT_EQ(pos_.words[i], saved_.words[i]) << "word " << i;
        for (int s = 0; s < 64; ++s) EXPECT_EQ(pos_.squares[s], saved_.squares[s]) << "square " << s;
        for (int i = 0; i < root_ply; ++i) EXPECT_EQ(KeyHistory[i], 0x9E3779B97F4A7C15ULL * uint64_t(i + 1)) << i;
        EXPECT_EQ(KeyHistory[root_ply], saved_.words[KEY]);
        return result;
    }

    bool legal(Move m) {
        MoveList list;
        const int n = generate_moves(pos_, list, WHITE, NO_MOVE, 0);
        return std::any_of(list, list + n, [&](Move x) { return same_move(x, m); });
    }

    static SearchLimits depth(int d) {
        SearchLimits limits;
        limits.depth_limit = d;
        limits.use_book = false;
        return limits;
    }

    static SearchLimits guarded(unsigned long node_limit) {
        SearchLimits limits;
        limits.guarded = true;
        limits.node_limit = node_limit;
        limits.use_book = false;
        return limits;
    }

    Position pos_{};
    Position saved_{};
};

// A slot read while another thread writes it holds the check word of one
// store and the data word of another: such a slot answers neither key, to
// the probe of a search with helpers or of one without.
TEST_F(ThreadsTest, SlotOfTwoStoresIsNoHit) {
    const PositionKey first = 0x463B96181691FC9CULL;
    const PositionKey second = first ^ 0x5A5A5A5A;  // the same slot
    ASSERT_EQ(&tt_slot(first), &tt_slot(second));
    for (const bool check_from_second : {false, true}) {
        SCOPED_TRACE(testing::Message() << "check word of the " << (check_from_second ? "second" : "first") << " store");
        tt_store(first, 111, 900, BOUND_EXACT, 9, 0);
        const TableSlot one = tt_slot(first);
        tt_store(second, 222, -40, BOUND_LOWER, 3, 1);
        TableSlot mixed = tt_slot(second);
        if (check_from_second) mixed.data = one.data;
        else mixed.check = one.check;
        tt_slot(first) = mixed;
        for (const PositionKey key : {first, second}) {
            EXPECT_EQ(tt_probe_as<false>(key), nullptr);
            EXPECT_EQ(tt_probe_as<true>(key), nullptr);
        }
    }
    // The whole stores are hits, read alike by both probes.
    tt_store(first, 111, 900, BOUND_EXACT, 9, 0);
    const PositionKey other = first ^ (PositionKey(1) << tt_shift);  // the next slot
    ASSERT_NE(&tt_slot(other), &tt_slot(first));
    tt_store(other, 333, -7, BOUND_LOWER, -2, 1);
    const auto plain = tt_probe_as<false>(first);
    const auto shared = tt_probe_as<true>(first);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(plain->move(), 111u);
    EXPECT_EQ(plain->score(), 900);
    EXPECT_EQ(plain->depth(), 9);
    EXPECT_EQ(plain->bound(), BOUND_EXACT);
    EXPECT_EQ(plain->from_quiescence(), 0);
    EXPECT_EQ(shared->move(), 111u);
    EXPECT_EQ(shared->score(), 900);
    EXPECT_EQ(shared->depth(), 9);
    EXPECT_EQ(shared->bound(), BOUND_EXACT);
    EXPECT_EQ(shared->from_quiescence(), 0);
    const auto next = tt_probe_as<false>(other);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->score(), -7);
    EXPECT_EQ(next->depth(), -2);
    EXPECT_EQ(next->bound(), BOUND_LOWER);
    EXPECT_EQ(next->from_quiescence(), 1);
}

// The thread count is kept within 1 and the most a search can have.
TEST_F(ThreadsTest, ThreadCountIsKeptWithinItsBounds) {
    EXPECT_GE(machine_threads(), 1);
    EXPECT_LE(machine_threads(), MAX_SEARCH_THREADS);
    const struct {
        int asked, kept;
    } cases[] = {{4, 4}, {1, 1}, {0, 1}, {-3, 1}, {3, 3}, {MAX_SEARCH_THREADS + 5, MAX_SEARCH_THREADS}, {2, 2}};
    for (const auto& c : cases) {
        set_search_threads(c.asked);
        EXPECT_EQ(search_threads(), c.kept) << c.asked;
    }
}

// One thread searches the same tree, node for node, before helpers ever ran
// and after they have searched and been ended.
TEST_F(ThreadsTest, SingleThreadSearchIsTheSameAfterHelpers) {
    allocate_transposition_table();
    const SearchResult alone = run(depth(5));
    const unsigned long alone_nodes = searched_nodes();
    EXPECT_EQ(alone_nodes, node_count);
    for (int threads : {4, 2}) {
        set_search_threads(threads);
        allocate_transposition_table();
        const SearchResult shared = run(depth(5));
        EXPECT_TRUE(legal(shared.best));
        set_search_threads(1);
        allocate_transposition_table();
        const SearchResult again = run(depth(5));
        EXPECT_EQ(searched_nodes(), alone_nodes) << threads << " threads before";
        EXPECT_EQ(finished_search_nodes(), alone_nodes);
        EXPECT_TRUE(same_move(again.best, alone.best));
        EXPECT_EQ(again.score, alone.score);
    }
}

// With helpers, the nodes reported are all threads' (the helpers searched
// some), the same for any thread once the search has returned; the move is
// legal and the game's part of the key history is untouched.
TEST_F(ThreadsTest, NodesOfAllThreadsAreCounted) {
    set_search_threads(4);
    for (int root_ply : {0, 41}) {
        SCOPED_TRACE(root_ply);
        allocate_transposition_table();
        const SearchResult result = run(depth(6), root_ply);
        EXPECT_TRUE(result.searched);
        EXPECT_TRUE(legal(result.best));
        const unsigned long total = searched_nodes();
        EXPECT_GT(total, node_count);
        EXPECT_EQ(finished_search_nodes(), total);
        unsigned long seen_elsewhere = 0;
        std::thread reader([&] { seen_elsewhere = finished_search_nodes(); });
        reader.join();
        EXPECT_EQ(seen_elsewhere, total);
    }
}

// A node limit counts every thread's nodes: the search ends near it, not
// when the main thread alone has searched that many.
TEST_F(ThreadsTest, NodeLimitCountsAllThreads) {
    set_search_threads(4);
    for (unsigned long limit : {20000UL, 300000UL}) {
        SCOPED_TRACE(limit);
        allocate_transposition_table();
        const SearchResult result = run(guarded(limit));
        EXPECT_TRUE(legal(result.best));
        EXPECT_TRUE(search_aborted);
        const unsigned long total = searched_nodes();
        EXPECT_GE(total, limit);
        // Each thread may be a check interval (and its capture searches) past it.
        EXPECT_LT(total, limit + 4 * (STOP_CHECK_INTERVAL + 2000));
        if (limit > 100000) {
            EXPECT_GT(total, node_count);
        }
    }
}

// A stop request from another thread ends the main thread and its helpers.
TEST_F(ThreadsTest, StopRequestEndsEveryThread) {
    set_search_threads(4);
    std::atomic<bool> started{false};
    std::thread stopper([&] {
        while (!started.load()) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        search_stop_request.store(true);
    });
    started = true;
    const SearchResult result = run(guarded(~0UL));
    stopper.join();
    EXPECT_TRUE(search_aborted);
    EXPECT_TRUE(legal(result.best));
    const unsigned long after = searched_nodes();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(searched_nodes(), after);  // no helper searches on
}

// Helpers made just before a search take part in that search and in none
// handed out before they existed, and every helper has ended its search when
// the search returns: the table can be made anew at once, as it is when a
// Hash setting follows. Short searches, each with a helper only just started
// and at another moment of its start, for two seconds: a helper that outlived
// its search would write the table freed after it.
TEST_F(ThreadsTest, HelperMadeBeforeASearchEndsWithIt) {
    int side = WHITE;
    ASSERT_TRUE(parse_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", pos_, side));
    saved_ = pos_;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int cycle = 0; std::chrono::steady_clock::now() < end; ++cycle) {
        set_search_threads(1);
        set_search_threads(2);
        const auto start = std::chrono::steady_clock::now() + std::chrono::microseconds(cycle % 100);
        while (std::chrono::steady_clock::now() < start) std::this_thread::yield();
        ASSERT_TRUE(legal(run(depth(1 + cycle % 3)).best)) << "cycle " << cycle;
        settings.memory_mb = 1 + cycle % 2;
        allocate_transposition_table();
    }
}

// The modern search with helpers, to a depth and to a node limit, with one
// line and with three: a legal move, the position and the game's key history
// unchanged, and the helpers' nodes counted in a search long enough for them
// to have started.
TEST_F(ThreadsTest, ModernSearchWithHelpers) {
    set_search_threads(4);
    for (int lines : {1, 3}) {
        SCOPED_TRACE(lines);
        for (SearchLimits limits : {depth(12), guarded(200000)}) {
            allocate_transposition_table();
            limits.modern = true;
            limits.multipv = lines;
            const SearchResult result = run(limits, 41);
            EXPECT_TRUE(result.searched);
            EXPECT_TRUE(legal(result.best));
            if (limits.guarded) {
                EXPECT_GT(searched_nodes(), node_count);
            }
        }
    }
}

// With one thread every store replaces the slot. While helpers search, an
// entry of another position stored deeper in the same search is kept; the
// same position, a later search or a new game's table always take the slot.
TEST_F(ThreadsTest, SharedTableKeepsTheDeeperEntryOfTheSearch) {
    const PositionKey deep = 0x463B96181691FC9CULL;
    const PositionKey other = deep ^ 0x77;  // the same slot
    ASSERT_EQ(&tt_slot(deep), &tt_slot(other));
    enum Between { NOTHING, NEW_SEARCH, NEW_TABLE };
    const struct {
        int threads;
        PositionKey second;
        int depth;
        Between between;
        bool replaced;
    } cases[] = {
        {1, other, 0, NOTHING, true},      {1, other, 19, NOTHING, true},   {4, other, 0, NOTHING, false},
        {4, other, 19, NOTHING, false},    {4, other, 20, NOTHING, true},   {4, deep, 0, NOTHING, true},
        {4, other, 0, NEW_SEARCH, true},   {4, other, 0, NEW_TABLE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, depth " << c.depth << ", between " << c.between);
        set_search_threads(c.threads);
        allocate_transposition_table();
        tt_store(deep, 111, 50, BOUND_EXACT, 20, 0);
        tt_store(deep, 111, 50, BOUND_EXACT, 20, 0);  // the same again
        EXPECT_EQ(tt_read_slot(deep).move, 111u);
        EXPECT_EQ(tt_read_slot(deep).depth, 20);
        if (c.between == NEW_SEARCH) run(depth(1));
        if (c.between == NEW_TABLE) clear_transposition_table();
        tt_store(c.second, 222, -5, BOUND_LOWER, c.depth, 1);
        const TranspositionEntry e = tt_read_slot(deep);
        EXPECT_EQ(e.key, c.replaced ? c.second : deep);
        EXPECT_EQ(e.move, c.replaced ? 222u : 111u);  // the age bits never reach the move
        EXPECT_EQ(e.depth, c.replaced ? c.depth : 20);
        EXPECT_EQ(tt_probe(c.second) != nullptr, c.replaced);
    }
}

}  // namespace
}  // namespace korvan
