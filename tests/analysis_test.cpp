// What an analyst reads off a search: the whole line of every report, legal
// from the root; several lines at once, distinct, legal and best first; a
// root restricted to named moves; a stop at a proven mate.
#include <algorithm>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "test_support.h"

namespace korvan {
namespace {

using korvan_test::move_text;

struct Line {
    int depth, multipv, score;
    bool complete;
    std::vector<Move> moves;
};
std::vector<Line> lines;
Position root_position;
int root_side = WHITE;

void record(const IterationReport& r) {
    Move pv[MAX_PV_LENGTH];
    const int length = complete_pv(root_position, root_side, NO_MOVE, r.pv, r.pv_length, r.depth, pv);
    lines.push_back({r.depth, r.multipv, r.score, r.complete, std::vector<Move>(pv, pv + length)});
}

const SearchReporter RECORDER{.book_lookup = nullptr,
                              .book_move = nullptr,
                              .iterations_begin = nullptr,
                              .fail_high = nullptr,
                              .iteration = record,
                              .root_move = nullptr,
                              .tick = nullptr};

// Whether every move of the line is legal where it is played.
bool legal_line(Position p, int side, const std::vector<Move>& line) {
    Move previous = NO_MOVE;
    for (const Move m : line) {
        MoveList list;
        const int count = generate_moves(p, list, side, previous, 0);
        if (std::none_of(list, list + count, [&](Move x) { return same_move(x, m); })) return false;
        make_move(p, m, side, 1, previous);
        previous = m;
        side = other_side(side);
    }
    return true;
}

// Whether the line ends the game: the side to move after it has no move.
bool ends_the_game(Position p, int side, const std::vector<Move>& line) {
    Move previous = NO_MOVE;
    for (const Move m : line) {
        make_move(p, m, side, 1, previous);
        previous = m;
        side = other_side(side);
    }
    MoveList list;
    return generate_moves(p, list, side, previous, 0) == 0;
}

class Analysis : public EngineStateTest {
protected:
    SearchResult run(const char* fen, int depth, int multipv = 1, std::vector<Move> named = {}, int mate = 0) {
        const korvan_test::FenPosition f = korvan_test::load_fen(fen);
        root_position = f.p;
        root_side = f.side;
        lines.clear();
        allocate_transposition_table();
        SearchLimits limits;
        limits.depth_limit = depth;
        limits.use_book = false;
        limits.collect_pv = true;
        limits.multipv = multipv;
        limits.root_moves = named.data();
        limits.root_move_count = int(named.size());
        limits.mate_moves = mate;
        limits.reporter = &RECORDER;
        Position p = f.p;
        return search_with_limits(p, f.side, NO_MOVE, 0, limits);
    }
    std::vector<Move> legal_moves() {
        MoveList list;
        Position p = root_position;
        const int count = generate_moves(p, list, root_side, NO_MOVE, 0);
        return std::vector<Move>(list, list + count);
    }
};

const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
};

// Each report's line is legal, starts with the reported best move and, at the
// last depth, is as long as the search went (at least the depth, unless the
// game ends first).
TEST_F(Analysis, EveryLineIsLegalAndWhole) {
    for (const char* fen : POSITIONS) {
        const SearchResult result = run(fen, 6);
        ASSERT_EQ(lines.size(), 6u) << fen;
        for (const Line& l : lines) EXPECT_TRUE(legal_line(root_position, root_side, l.moves)) << fen << " depth " << l.depth;
        EXPECT_TRUE(same_move(lines.back().moves.front(), result.best)) << fen;
        const std::vector<Move>& last = lines.back().moves;
        EXPECT_TRUE(last.size() >= 6u || ends_the_game(root_position, root_side, last)) << fen;
    }
}

// K lines: distinct legal root moves, best first, each line legal; as many as
// there are moves when K is larger.
TEST_F(Analysis, SeveralLinesAreDistinctAndBestFirst) {
    for (const char* fen : POSITIONS) {
        for (const int k : {2, 3, 8}) {
            run(fen, 4, k);
            const size_t wanted = std::min<size_t>(k, legal_moves().size());
            for (int depth = 1; depth <= 4; ++depth) {
                std::vector<Line> at;
                for (const Line& l : lines)
                    if (l.depth == depth) at.push_back(l);
                ASSERT_EQ(at.size(), wanted) << fen << " K " << k << " depth " << depth;
                for (size_t i = 0; i < at.size(); ++i) {
                    EXPECT_EQ(at[i].multipv, int(i + 1));
                    if (i > 0) {
                        EXPECT_GE(at[i - 1].score, at[i].score) << fen << " depth " << depth;
                    }
                    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(same_move(at[i].moves[0], at[j].moves[0]));
                    EXPECT_TRUE(legal_line(root_position, root_side, at[i].moves)) << fen;
                }
            }
        }
    }
    run("7k/8/6K1/8/8/8/8/6Q1 w - - 0 1", 2, 64);  // every move gets its line
    EXPECT_EQ(int(lines.size()), 2 * int(legal_moves().size()));
}

// A single line searches exactly as without the line being collected.
TEST_F(Analysis, CollectingTheLineChangesNoNodeCount) {
    for (const char* fen : POSITIONS) {
        run(fen, 5);
        const unsigned long with_line = node_count;
        korvan_test::FenPosition f = korvan_test::load_fen(fen);
        allocate_transposition_table();
        SearchLimits plain;
        plain.depth_limit = 5;
        plain.use_book = false;
        search_with_limits(f.p, f.side, NO_MOVE, 0, plain);
        EXPECT_EQ(node_count, with_line) << fen;
    }
}

TEST_F(Analysis, NamedRootMovesAreTheOnlyOnes) {
    korvan_test::FenPosition f = korvan_test::load_fen(POSITIONS[0]);
    const std::vector<Move> named = {korvan_test::find_move(f.p, WHITE, NO_MOVE, "a2a3"),
                                     korvan_test::find_move(f.p, WHITE, NO_MOVE, "h2h4")};
    const SearchResult result = run(POSITIONS[0], 4, 3, named);
    EXPECT_TRUE(same_move(result.best, named[0]) || same_move(result.best, named[1]));
    EXPECT_EQ(lines.size(), 8u);  // two lines each iteration: only two moves to search
    for (const Line& l : lines) EXPECT_TRUE(same_move(l.moves[0], named[0]) || same_move(l.moves[0], named[1]));
}

// Named moves none of which the list holds (a castling the generator does not
// make, say) restrict nothing: the search never claims there is no move.
TEST_F(Analysis, NamedMovesOutsideTheListRestrictNothing) {
    korvan_test::FenPosition f = korvan_test::load_fen(POSITIONS[0]);
    const std::vector<Move> named = {build_move(4, 6, 6, KING, KING, EMPTY, f.p.words[CASTLING])};
    const SearchResult result = run(POSITIONS[0], 3, 1, named);
    EXPECT_NE(result.best, NO_MOVE);
    EXPECT_EQ(lines.size(), 3u);
}

// A mate in N stops the search at its first iteration that proves it.
TEST_F(Analysis, MateInNStopsOnceProven) {
    const struct {
        const char* fen;
        int moves;
    } cases[] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2},
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3},
    };
    for (const auto& c : cases) {
        const SearchResult result = run(c.fen, 20, 1, {}, c.moves);
        ASSERT_FALSE(lines.empty());
        EXPECT_GE(result.score, MATE_SCORE - (2 * c.moves - 1)) << c.fen;
        EXPECT_LE(lines.back().depth, 2 * c.moves - 1 + 1) << c.fen;
        EXPECT_TRUE(legal_line(root_position, root_side, lines.back().moves)) << c.fen;
        EXPECT_EQ(int(lines.back().moves.size()), 2 * c.moves - 1) << c.fen << ": the line ends in the mate";
    }
}

// A search whose every root move repeats a position searches no node: it ends
// after one such iteration when asked to, instead of running through them all.
TEST_F(Analysis, IterationsWithoutNodesEndTheSearchWhenAsked) {
    // In check, Kg1 only (g2 and h2 are covered): a king's move, after which
    // the position can have come before.
    const korvan_test::FenPosition f = korvan_test::load_fen("7k/8/8/8/8/5q2/8/5n1K w - - 0 1");
    Position child = f.p;
    const Move only = korvan_test::find_move(child, WHITE, NO_MOVE, "h1g1");
    make_move(child, only, WHITE, 1, NO_MOVE);
    for (const bool idle_stops : {false, true}) {
        KeyHistory[0] = child.words[KEY];  // the position after the move came before the root, at ply 1
        root_position = f.p;
        root_side = WHITE;
        lines.clear();
        SearchLimits limits;
        limits.depth_limit = 10;
        limits.use_book = false;
        limits.stop_when_idle = idle_stops;
        limits.reporter = &RECORDER;
        Position p = f.p;
        const SearchResult result = search_with_limits(p, WHITE, NO_MOVE, 1, limits);
        EXPECT_TRUE(same_move(result.best, only));
        EXPECT_EQ(result.score, DRAW_SCORE);
        EXPECT_EQ(node_count, 0u);
        EXPECT_EQ(lines.size(), idle_stops ? 1u : 10u);
    }
}

}  // namespace
}  // namespace korvan
