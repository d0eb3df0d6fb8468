// The modern search and the move generation by the rules it plays with:
// perft against the published counts, every move and line it reports legal
// by the rules and whole, mates at their distance, tactics within a node
// budget, MultiPV lines distinct and sorted, and no null move in a pawn
// ending's zugzwang.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "engine/engine.h"
#include "engine_fixture.h"
#include "game/state.h"
#include "search/modern.h"
#include "search/search.h"
#include "search/table.h"
#include "search/tree.h"

namespace korvan {
namespace {

std::string text_of(Move m) {
    char text[6];
    move_to_text(m, text);
    return text;
}

// ---- Perft by the rules ---------------------------------------------------------

struct PerftCase {
    const char* fen;
    int depth;
    uint64_t leaves;
};

// The published counts of the standard test positions (start position,
// Kiwipete and positions 3 to 6 of the chess programming wiki, the fourth
// also mirrored), and two castlings that only the rules allow: king side with
// the rook attacked, queen side with b1 attacked.
const PerftCase RULES_PERFT[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
    {"4k3/8/8/8/4b3/8/8/4K2R w K - 0 1", 1, 15},
    {"4k3/8/8/8/4b3/8/8/R3K3 w Q - 0 1", 1, 16},
};

TEST(RulesPerft, PublishedCounts) {
    for (const PerftCase& c : RULES_PERFT) {
        Position p;
        int side = WHITE;
        ASSERT_TRUE(parse_fen(c.fen, p, side)) << c.fen;
        EXPECT_EQ(perft_by_rules(p, side, NO_MOVE, c.depth), c.leaves) << c.fen;
    }
}

// Every move of the reference generator is legal by the rules, and the rules
// add only under-promotions and castlings, each legal: the moves of a small
// tree compared list by list.
void compare_lists(Position& p, int side, Move previous, int depth) {
    MoveList reference, rules;
    const int n = generate_moves(p, reference, side, previous, 0);
    const int m = generate_legal_moves(p, side, previous, rules);
    for (int i = 0; i < n; ++i) {
        bool found = false;
        for (int j = 0; j < m && !found; ++j) found = same_move(reference[i], rules[j]);
        ASSERT_TRUE(found) << text_of(reference[i]);
    }
    for (int j = 0; j < m; ++j) {
        bool found = false;
        for (int i = 0; i < n && !found; ++i) found = same_move(reference[i], rules[j]);
        if (!found) {
            const Move x = rules[j];
            ASSERT_TRUE(is_castling(x) || (move_piece(x) == PAWN && move_placed(x) != QUEEN)) << text_of(x);
            make_move(p, x, side, 0, previous);
            ASSERT_FALSE(in_check(p, side)) << text_of(x);
            unmake_move(p, x, side, 0, 0);
        }
    }
    if (depth <= 1) return;
    for (int j = 0; j < m; ++j) {
        make_move(p, rules[j], side, 0, previous);
        compare_lists(p, other_side(side), rules[j], depth - 1);
        unmake_move(p, rules[j], side, 0, 0);
    }
}

TEST(RulesPerft, ReferenceMovesAreAmongTheRules) {
    for (const PerftCase& c : RULES_PERFT) {
        Position p;
        int side = WHITE;
        ASSERT_TRUE(parse_fen(c.fen, p, side)) << c.fen;
        compare_lists(p, side, NO_MOVE, 2);
    }
}

// ---- Searches --------------------------------------------------------------------

// The lines a search reports, as the reporter hears them.
struct Reported {
    int depth;
    int multipv;
    int score;
    bool complete;
    std::vector<Move> line;
};
std::vector<Reported> reported;

void keep(const IterationReport& r) {
    reported.push_back({r.depth, r.multipv, r.score, r.complete, std::vector<Move>(r.pv, r.pv + r.pv_length)});
}

const SearchReporter KEEPER{nullptr, nullptr, nullptr, nullptr, keep, nullptr, nullptr};

class ModernSearchTest : public EngineStateTest {
protected:
    SearchResult search(const char* fen, int depth, int multipv = 1, unsigned long nodes = ~0UL) {
        side_ = WHITE;
        EXPECT_TRUE(parse_fen(fen, pos_, side_)) << fen;
        SearchLimits limits;
        limits.modern = true;
        limits.use_book = false;
        limits.guarded = true;
        limits.collect_pv = true;
        limits.depth_limit = depth;
        limits.multipv = multipv;
        limits.node_limit = nodes;
        limits.reporter = &KEEPER;
        reported.clear();
        return search_with_limits(pos_, side_, NO_MOVE, 0, limits);
    }

    // Whether the line is legal move by move from the searched position, by
    // the rules; ends tells whether it ends where the side to move has no move.
    bool legal_line(const std::vector<Move>& line, bool& ends) {
        Position p = pos_;
        int side = side_;
        Move previous = NO_MOVE;
        for (const Move m : line) {
            MoveList list;
            const int count = generate_legal_moves(p, side, previous, list);
            bool found = false;
            for (int i = 0; i < count && !found; ++i) found = same_move(list[i], m);
            if (!found) return false;
            make_move(p, m, side, 1, previous);
            previous = m;
            side = other_side(side);
        }
        MoveList list;
        ends = generate_legal_moves(p, side, previous, list) == 0;
        return true;
    }

    Position pos_{};
    int side_ = WHITE;
};

// Every line of every iteration is legal, and a whole iteration's line
// reaches its depth unless it ends in a mate, a stalemate or a repetition
// (whose draw is then the score of the line).
TEST_F(ModernSearchTest, LinesAreLegalAndWhole) {
    const struct {
        const char* fen;
        int depth;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 9},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 7},
        {"8/P7/8/8/8/8/7p/K6k w - - 0 1", 10},
        {"8/3q1P2/6k1/8/8/8/8/K7 w - - 0 1", 8},
        {"4k3/8/8/8/4b3/8/8/4K2R w K - 0 1", 8},
    };
    for (const auto& c : cases) {
        const SearchResult result = search(c.fen, c.depth);
        ASSERT_FALSE(reported.empty()) << c.fen;
        for (const Reported& r : reported) {
            bool ends = false;
            ASSERT_FALSE(r.line.empty()) << c.fen;
            EXPECT_TRUE(legal_line(r.line, ends)) << c.fen << " depth " << r.depth;
            if (r.complete && int(r.line.size()) < r.depth) {
                EXPECT_TRUE(ends || r.score == DRAW_SCORE || is_mate_score(r.score))
                    << c.fen << " depth " << r.depth << ": a line of " << r.line.size() << " moves";
            }
        }
        EXPECT_TRUE(same_move(result.best, reported.back().line[0])) << c.fen;
    }
}

// The static scores the search takes from the sums it keeps along its lines
// are the tapered evaluation of the positions they stand for: over searches
// with castlings, en passant captures, promotions and under-promotions (with
// and without capture), null moves and checks.
TEST_F(ModernSearchTest, StaticScoresAreTheTaperedEvaluation) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "1r2k3/2P5/8/8/8/8/5p2/4K1R1 b - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    modern_check_static_scores = true;
    modern_static_score_checks = modern_static_score_errors = 0;
    for (const char* fen : fens) search(fen, 7);
    modern_check_static_scores = false;
    EXPECT_GT(modern_static_score_checks, 10000UL);
    EXPECT_EQ(modern_static_score_errors, 0UL);
}

// Mates at their distance, for either side (each distance as the reference
// search, which prunes nothing, finds it).
TEST_F(ModernSearchTest, MatesAtTheirDistance) {
    const struct {
        const char* fen;
        int moves;  // mate in so many moves; negative: the side to move is mated
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", -1},
        {"2k5/8/1K6/8/8/8/8/1Q6 w - - 0 1", 2},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1},
        {"7k/8/5K2/6Q1/8/8/8/8 w - - 0 1", 1},
        {"5k2/8/5K2/8/8/8/8/7R w - - 0 1", 1},
        {"1k6/ppp5/8/8/8/8/8/K2R4 w - - 0 1", 1},
        {"k7/8/8/3K4/8/8/8/7R w - - 0 1", 3},
        {"1k6/8/2K5/8/8/8/8/7R b - - 0 1", -2},
    };
    for (const auto& c : cases) {
        // Reductions and pruning hide a mate from the iterations of its own
        // plies: a deeper search finds the shortest.
        const SearchResult result = search(c.fen, 18);
        EXPECT_EQ(mate_in_moves(result.score, 0), c.moves) << c.fen << " best " << text_of(result.best);
    }
}

// Tactics solved within a node budget: the move found.
TEST_F(ModernSearchTest, TacticsWithinANodeBudget) {
    const struct {
        const char* fen;
        const char* best;
    } cases[] = {
        {"8/3q1P2/6k1/8/8/8/8/K7 w - - 0 1", "f7f8n"},                                  // a knight's promotion that forks
        {"r3k3/8/8/1N6/8/8/8/4K3 w - - 0 1", "b5c7"},                                   // a knight's fork
        {"4k3/8/8/8/3q4/8/3R4/3K4 w - - 0 1", "d2d4"},                                  // a queen left hanging
        {"6k1/5ppp/8/8/8/8/1q3PPP/3R2K1 w - - 0 1", "d1d8"},                            // back-rank mate
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6"},  // Nf6+ gxf6 Bxf7#
    };
    for (const auto& c : cases) {
        const SearchResult result = search(c.fen, DEFAULT_DEPTH_LIMIT, 1, 400000);
        EXPECT_EQ(text_of(result.best), c.best) << c.fen;
    }
}

// MultiPV: each iteration's lines have distinct first moves, scores best
// first, and every line is legal.
TEST_F(ModernSearchTest, MultiPvLinesDistinctAndSorted) {
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"}) {
        search(fen, 6, 4);
        ASSERT_EQ(reported.size(), 6u * 4u) << fen;
        for (size_t at = 0; at < reported.size(); at += 4) {
            for (int k = 0; k < 4; ++k) {
                const Reported& r = reported[at + k];
                bool ends = false;
                EXPECT_EQ(r.multipv, k + 1);
                EXPECT_TRUE(r.complete);
                EXPECT_TRUE(legal_line(r.line, ends)) << fen << " depth " << r.depth;
                for (int j = 0; j < k; ++j) {
                    EXPECT_FALSE(same_move(reported[at + j].line[0], r.line[0])) << fen << " depth " << r.depth;
                    EXPECT_GE(reported[at + j].score, r.score) << fen << " depth " << r.depth;
                }
            }
        }
    }
}

// A pawn ending in mutual zugzwang, each king guarding its pawn against the
// other: whoever moves loses his pawn. Searched with a null window just
// below its static score, the side to move must fail low; a null move, which
// would hand the zugzwang to the other side, would fail high.
TEST_F(ModernSearchTest, NoNullMoveInAPawnEndingZugzwang) {
    for (const char* fen : {"8/8/8/1pK5/kP6/8/8/8 w - - 0 1", "8/8/8/1pK5/kP6/8/8/8 b - - 0 1"}) {
        side_ = WHITE;
        ASSERT_TRUE(parse_fen(fen, pos_, side_)) << fen;
        const int stand = evaluate_tapered(pos_, side_);
        ModernThread tree;
        prepare_modern_thread(tree, 0, pos_);
        tree.tapered[1] = tree.tapered[0];  // the node searched is a ply below the root
        filter_game_history(-1);
        // A king move of the other side before it, which lets a null move be tried.
        const Square king = bit_scan(pos_.words[other_side(side_)] & pos_.words[KING]);
        const Move before = build_move(king + 8, king, king, KING, KING, EMPTY, 0);
        const int score = modern_search(pos_, side_, 8, 1, before, stand - 1, stand, false);
        EXPECT_LT(score, stand) << fen;
    }
}

// The fifty-move rule: a game that has gone 96 plies without a capture or
// pawn move (the rook and both kings walked around, no position twice, no
// check) is a draw within four more, since nothing can be captured and no
// pawn pushed. The same position without that history is a rook up; with it,
// the score is the draw and no line goes past the hundredth ply. When the
// rook's side makes the hundredth ply, its move there may give check: that
// ends the game too, as only a mate would not.
TEST_F(ModernSearchTest, FiftyMoveRuleEndsTheLines) {
    const auto search_game = [&] {
        SearchLimits limits;
        limits.modern = true;
        limits.use_book = false;
        limits.guarded = true;
        limits.collect_pv = true;
        limits.depth_limit = 9;
        limits.reporter = &KEEPER;
        reported.clear();
        pos_ = game.game_position;
        side_ = game.side_to_move;
        return search_with_limits(pos_, side_, game.last_move, game.game_ply, limits);
    };
    const auto set_up = [&](const char* fen) {
        game = GameState{};
        game.layout = HistoryLayout::FIXED_ROOT;
        int side = WHITE;
        ASSERT_TRUE(parse_fen(fen, game.game_position, side));
        game.side_to_move = side;
        place_game_history();
        allocate_transposition_table();
    };
    std::vector<PositionKey> seen;
    const auto walk = [&](const char* fen, int plies) {
        set_up(fen);
        seen = {game.game_position.words[KEY]};
        while (game.plies_played < plies) {
            MoveList list;
            const int count = generate_legal_moves(game.game_position, game.side_to_move, game.last_move, list);
            bool played = false;
            for (int i = 0; i < count && !played; ++i) {
                Position next = game.game_position;
                make_move(next, list[i], game.side_to_move, 1, game.last_move);
                const bool fresh = std::find(seen.begin(), seen.end(), next.words[KEY]) == seen.end();
                if (fresh && !move_is_irreversible(list[i]) && !in_check(next, other_side(game.side_to_move))) {
                    seen.push_back(next.words[KEY]);
                    play_in_game(list[i]);
                    played = true;
                }
            }
            ASSERT_TRUE(played) << "the walk is stuck after " << game.plies_played << " plies";
        }
    };
    // Black starts the first walk, so that White moves at the hundredth ply.
    const std::pair<const char*, int> walks[] = {{"8/8/3k4/8/8/8/8/R3K3 b - - 0 1", 97}, {"8/8/3k4/8/8/8/8/R3K3 w - - 0 1", 96}};
    for (const auto& [fen, plies] : walks) {
        walk(fen, plies);
        const SearchResult drawn = search_game();
        EXPECT_EQ(drawn.score, DRAW_SCORE) << plies << " plies";
        for (const Reported& r : reported)
            EXPECT_LE(r.line.size(), size_t(100 - plies)) << plies << " plies, depth " << r.depth;
    }
    const Position walked = game.game_position;
    const Move walked_last = game.last_move;

    // Nor does a line the table completes: eight more plies of the walk
    // stored as exact, a line of one move completed to depth 8.
    {
        Position p = game.game_position;
        int s = game.side_to_move;
        Move previous = game.last_move;
        Move line[8];
        for (Move& m : line) {
            MoveList list;
            const int count = generate_legal_moves(p, s, previous, list);
            m = NO_MOVE;
            for (int i = 0; i < count && m == NO_MOVE; ++i) {
                Position next = p;
                make_move(next, list[i], s, 1, previous);
                if (!move_is_irreversible(list[i]) && std::find(seen.begin(), seen.end(), next.words[KEY]) == seen.end()) {
                    m = list[i];
                    seen.push_back(next.words[KEY]);
                }
            }
            ASSERT_NE(m, NO_MOVE);
            tt_store(p.words[KEY], m, 0, BOUND_EXACT, 8, 0, TablePolicy::REPLACE);
            make_move(p, m, s, 1, previous);
            previous = m;
            s = other_side(s);
        }
        Move pv[MAX_PV_LENGTH];
        EXPECT_EQ(complete_pv(game.game_position, game.side_to_move, game.last_move, line, 1, 8, pv), 4);
    }

    set_up("8/8/3k4/8/8/8/8/R3K3 w - - 0 1");
    game.game_position = walked;
    game.last_move = walked_last;
    const SearchResult fresh = search_game();
    EXPECT_GT(fresh.score, 300);
    EXPECT_FALSE(is_mate_score(fresh.score));
}

// The modern search's table keeps deeper and newer entries at one thread
// too: an entry of another position stored deeper in the same search keeps
// its slot, as does one of the same position more than two plies deeper
// unless the new one is exact; a later search's store takes any slot, and a
// store without a move keeps the move of the same position. The reference
// search's stores, at one thread, still replace every slot.
TEST_F(ModernSearchTest, TableKeepsDeeperAndNewerEntries) {
    const PositionKey deep = 0x463B96181691FC9CULL;
    const PositionKey other = deep ^ 0x77;  // the same slot
    ASSERT_EQ(&tt_slot(deep), &tt_slot(other));
    const struct {
        PositionKey second;
        Move move;
        int depth;
        uint8_t bound;
        bool new_search;
        TablePolicy policy;
        bool replaced;
        Move move_held;
    } cases[] = {
        {other, 222, 19, BOUND_LOWER, false, TablePolicy::DEPTH_AND_AGE, false, 111},
        {other, 222, 20, BOUND_LOWER, false, TablePolicy::DEPTH_AND_AGE, true, 222},
        {other, 222, 0, BOUND_LOWER, true, TablePolicy::DEPTH_AND_AGE, true, 222},
        {deep, 222, 17, BOUND_LOWER, false, TablePolicy::DEPTH_AND_AGE, false, 111},
        {deep, 222, 18, BOUND_LOWER, false, TablePolicy::DEPTH_AND_AGE, true, 222},
        {deep, 222, 3, BOUND_EXACT, false, TablePolicy::DEPTH_AND_AGE, true, 222},
        {deep, NO_MOVE, 18, BOUND_UPPER, false, TablePolicy::DEPTH_AND_AGE, true, 111},
        {other, 222, 0, BOUND_LOWER, false, TablePolicy::REPLACE, true, 222},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", bound " << int(c.bound) << ", new search " << c.new_search);
        allocate_transposition_table();
        tt_store(deep, 111, 50, BOUND_EXACT, 20, 0, TablePolicy::DEPTH_AND_AGE);
        if (c.new_search) search("4k3/8/8/8/8/8/8/4K2R w K - 0 1", 1);
        tt_store(c.second, c.move, -5, c.bound, c.depth, 0, c.policy);
        const TranspositionEntry e = tt_read_slot(deep);
        EXPECT_EQ(e.key, c.replaced ? c.second : deep);
        EXPECT_EQ(e.depth, c.replaced ? c.depth : 20);
        EXPECT_EQ(e.move, c.move_held);
    }
}

}  // namespace
}  // namespace korvan
