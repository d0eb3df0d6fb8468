// Legal move generation: perft counts, order scores, en passant, castling,
// captures-only mode and the no-legal-move test.
#include <algorithm>
#include <cstring>

#include "reference.h"
#include "test_support.h"

namespace korvan_test {
namespace {

// Generation order: pieces by kind, then by square, then targets by square;
// then en passant captures; then castling, king side first.
int generation_rank(Move m) {
    if (move_capture_square(m) != move_to(m)) return 6 * 4096 + move_from(m);
    if (move_piece(m) == KING && (move_to(m) - move_from(m) == 2 || move_from(m) - move_to(m) == 2))
        return 7 * 4096 + (move_to(m) < move_from(m));
    return (move_piece(m) - PAWN) * 4096 + move_from(m) * 64 + move_to(m);
}

// Counts the nodes whose list is not sorted by descending score with generation
// order kept among equal scores, whose captures-only list is not exactly the
// captures of the full list in the same order, or that hold a move word without
// the position's castling rights or with a score that is not sign-extended.
long list_faults(Position& p, int side, Move previous, int depth) {
    MoveList all, captures;
    const int count = generate_moves(p, all, side, previous, 0);
    const int capture_count = generate_moves(p, captures, side, previous, 1);
    std::vector<Move> expected;
    for (int i = 0; i < count; ++i)
        if (move_captured(all[i]) != EMPTY) expected.push_back(all[i]);
    long faults = std::vector<Move>(captures, captures + capture_count) == expected ? 0 : 1;
    for (int i = 0; i < count; ++i) {
        if (move_castling(all[i]) != (p.words[CASTLING] & 15) || (int64_t(all[i]) >> 34) != move_order_score(all[i])) {
            ++faults;
            break;
        }
    }
    for (int i = 1; i < count; ++i) {
        const int a = move_order_score(all[i - 1]), b = move_order_score(all[i]);
        if (a < b || (a == b && generation_rank(all[i - 1]) > generation_rank(all[i]))) {
            ++faults;
            break;
        }
    }
    if (depth > 1) {
        for (int i = 0; i < count; ++i) {
            make_move(p, all[i], side, 0, previous);
            faults += list_faults(p, other_side(side), all[i], depth - 1);
            unmake_move(p, all[i], side, 0, 0);
        }
    }
    return faults;
}

class PerftTree : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftTree, LeafCountsMatch) {
    const PerftCase& c = GetParam();
    ASSERT_EQ(c.problem, "");
    // The deepest listed depth within the leaf budget (always at least depth 1).
    const uint64_t budget = KORVAN_SANITIZE_BUILD ? 5000000 : 20000000;
    int depth = 1;
    while (depth < int(c.leaves.size()) && c.leaves[depth] <= budget) ++depth;
    FenPosition s = load_fen(c.fen);
    const Position root = s.p;
    for (int d = 1; d <= std::min(depth, 3); ++d)
        EXPECT_EQ(perft(s.p, s.side, NO_MOVE, d), c.leaves[d - 1]) << "depth " << d << ", " << c.fen;
    if (depth > 3) {
        EXPECT_EQ(perft(s.p, s.side, NO_MOVE, depth), c.leaves[depth - 1]) << "depth " << depth << ", " << c.fen;
    }
    EXPECT_EQ(std::memcmp(&s.p, &root, sizeof root), 0) << "position changed by the generator";
}

TEST_P(PerftTree, MoveListsAreWellFormed) {
    ASSERT_EQ(GetParam().problem, "");
    FenPosition s = load_fen(GetParam().fen);
    EXPECT_EQ(list_faults(s.p, s.side, NO_MOVE, 3), 0) << GetParam().fen;
}

INSTANTIATE_TEST_SUITE_P(PerftPositions, PerftTree, ::testing::ValuesIn(load_perft_cases()), perft_case_name);

TEST(MoveOrder, StartPositionKnightsThenCentrePawnsInGenerationOrder) {
    FenPosition s = load_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    MoveList list;
    ASSERT_EQ(generate_moves(s.p, list, WHITE, NO_MOVE, 0), 20);
    const struct {
        const char* move;
        int score;
    } first[] = {{"b1c3", 60}, {"g1f3", 60}, {"d2d4", 18}, {"e2e4", 18}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(move_text(list[i]), first[i].move) << "entry " << i;
        EXPECT_EQ(move_order_score(list[i]), first[i].score) << first[i].move;
    }
}

// The sort also serves the search driver, whose root scores can be anything.
TEST(MoveOrder, SortIsStableAndDescendingForAnyScores) {
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(range));
    };
    const struct {
        const char* name;
        int count;
        int capture_percent;
        int capture_low, capture_range, quiet_low, quiet_range;
    } kinds[] = {
        {"short list", 8, 50, -100, 200, -100, 200},
        {"quiet band", 40, 0, 0, 1, -60, 120},
        {"captures above a quiet band", 60, 20, 300, 20000, -80, 160},
        {"captures inside the quiet band", 60, 20, -20, 40, -80, 160},
        {"wide quiet range", 100, 0, 0, 1, -30000, 60000},
        {"search scores", 218, 10, -32000, 64000, -32000, 64000},
        {"all equal", 218, 30, 7, 1, 7, 1},
    };
    for (const auto& k : kinds) {
        Move list[MAX_MOVES];
        for (int i = 0; i < k.count; ++i) {
            const bool capture = next(100) < k.capture_percent;
            const int score = capture ? k.capture_low + next(k.capture_range) : k.quiet_low + next(k.quiet_range);
            list[i] = with_order_score(
                build_move(i % 64, i / 64 + 1, i / 64 + 1, KNIGHT, KNIGHT, capture ? PAWN : EMPTY, 15), int16_t(score));
        }
        std::vector<Move> expected(list, list + k.count);
        std::stable_sort(expected.begin(), expected.end(),
                         [](Move a, Move b) { return move_order_score(a) > move_order_score(b); });
        sort_moves(list, k.count);
        EXPECT_EQ(std::vector<Move>(list, list + k.count), expected) << k.name;
        EXPECT_LT(compare_moves(expected[0], expected[k.count - 1]), 1) << k.name;
    }
}

struct OrderCase {
    const char* fen;
    const char* first;
    int first_score;
    const char* second;
    int second_score;
};

TEST(MoveOrder, CapturesByVictimThenByCapturer) {
    const OrderCase cases[] = {
        {"4k3/7p/8/8/2q5/1P6/8/K6Q w - - 0 1", "b3c4", 19100, "h1h7", 400},  // pawn takes queen, queen takes pawn
        {"4k3/8/8/8/8/1p6/P3p3/4K3 w - - 0 1", "e1e2", 1600, "a2b3", 1500},  // king takes pawn, pawn takes pawn
        {"k2r4/4P3/8/8/8/8/8/K7 w - - 0 1", "e7d8q", 8400, "e7e8q", -55},    // the promoted queen is the capturer
    };
    for (const OrderCase& c : cases) {
        FenPosition s = load_fen(c.fen);
        MoveList list;
        const int count = generate_moves(s.p, list, s.side, NO_MOVE, 0);
        int first = -1, second = -1;
        for (int i = 0; i < count; ++i) {
            if (move_text(list[i]) == c.first) first = i;
            if (move_text(list[i]) == c.second) second = i;
        }
        ASSERT_GE(first, 0) << c.first;
        ASSERT_GE(second, 0) << c.second;
        EXPECT_EQ(first, 0) << c.first;
        EXPECT_LT(first, second) << c.fen;
        EXPECT_EQ(move_order_score(list[first]), c.first_score) << c.first;
        EXPECT_EQ(move_order_score(list[second]), c.second_score) << c.second;
        for (int i = 1; i < count; ++i) EXPECT_GE(move_order_score(list[i - 1]), move_order_score(list[i])) << c.fen;
    }
}

TEST(Promotion, OnlyToAQueenAndAQuietPushIsNoCapture) {
    FenPosition s = load_fen("k7/4P3/8/8/8/8/8/K7 w - - 0 1");
    MoveList list;
    const int count = generate_moves(s.p, list, WHITE, NO_MOVE, 0);
    int pawn_moves = 0;
    for (int i = 0; i < count; ++i) {
        if (move_piece(list[i]) != PAWN) continue;
        ++pawn_moves;
        EXPECT_EQ(move_text(list[i]), "e7e8q");
        EXPECT_EQ(move_placed(list[i]), QUEEN);
        EXPECT_EQ(move_captured(list[i]), EMPTY);
    }
    EXPECT_EQ(pawn_moves, 1);
    EXPECT_EQ(generate_moves(s.p, list, WHITE, NO_MOVE, 1), 0);
}

struct EnPassantCase {
    const char* fen;
    int side;
    Move previous;
    std::vector<std::string> captures;  // expected en passant captures
    const char* capture_square;
};

TEST(EnPassant, OnlyStraightAfterTheDoubleStep) {
    const char* both_sides = "4k3/8/8/2PpP3/8/8/8/4K3 w - - 0 1";
    const EnPassantCase cases[] = {
        {both_sides, WHITE, pawn_step("d7", "d5"), {"c5d6", "e5d6"}, "d5"},
        {both_sides, WHITE, NO_MOVE, {}, "d5"},
        {both_sides, WHITE, pawn_step("d6", "d5"), {}, "d5"},
        {both_sides, WHITE, build_move(sq("d7"), sq("d5"), sq("d5"), ROOK, ROOK, EMPTY, 0), {}, "d5"},
        {both_sides, WHITE, pawn_step("h7", "h5"), {}, "d5"},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1", BLACK, pawn_step("e2", "e4"), {"d4e3"}, "e4"},
        // An a-file pawn has no neighbour on the h-file.
        {"4k3/8/8/p7/7P/8/8/4K3 w - - 0 1", WHITE, pawn_step("a7", "a5"), {}, "a5"},
        // A trusted double step over a piece, or backwards: the target is taken.
        {"4k3/8/8/8/3pP3/4p3/8/4K3 b - - 0 1", BLACK, pawn_step("e2", "e4"), {}, "e4"},
        {"4k3/8/8/8/3pP3/4N3/8/4K3 b - - 0 1", BLACK, pawn_step("e6", "e4"), {}, "e4"},
    };
    for (const EnPassantCase& c : cases) {
        FenPosition s = load_fen(c.fen);
        for (int captures_only = 0; captures_only <= 1; ++captures_only) {
            MoveList list;
            const int count = generate_moves(s.p, list, c.side, c.previous, captures_only);
            std::vector<std::string> found;
            for (int i = 0; i < count; ++i) {
                if (move_capture_square(list[i]) == move_to(list[i])) continue;
                found.push_back(move_text(list[i]));
                EXPECT_EQ(move_capture_square(list[i]), sq(c.capture_square));
                EXPECT_EQ(move_captured(list[i]), PAWN);
                EXPECT_EQ(move_placed(list[i]), PAWN);
                EXPECT_EQ(move_order_score(list[i]), 1500);
            }
            EXPECT_EQ(found, c.captures) << c.fen << " after " << move_text(c.previous) << ", captures only "
                                         << captures_only;
        }
    }
}

struct CastlingCase {
    const char* fen;
    const char* move;
    bool listed;
    int score;  // placement of king and rook before minus after
};

TEST(Castling, EveryKingAndRookSquareMustBeSafe) {
    const CastlingCase cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", true, 0},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true, -10},
        {"b3k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false, 0},   // h1 attacked
        {"4kr2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false, 0},   // f1 attacked
        {"4k3/8/8/8/8/8/8/r3K2R w K - 0 1", "e1g1", false, 0},   // in check
        {"4k3/8/8/8/8/n7/8/R3K3 w Q - 0 1", "e1c1", false, 0},   // b1 attacked
        {"4k2b/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", false, 0},   // a1 attacked
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "e1c1", false, 0},   // b1 occupied
        {"r3k2N/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8", false, 0},  // right kept, rook gone
        {"r3k2N/8/8/8/8/8/8/4K3 b kq - 0 1", "e8c8", true, -10},
        {"r3k3/8/N7/8/8/8/8/4K3 b q - 0 1", "e8c8", false, 0},  // b8 attacked
        {"r3k2r/8/8/8/8/8/8/4K3 b k - 0 1", "e8c8", false, 0},  // no right
    };
    for (const CastlingCase& c : cases) {
        FenPosition s = load_fen(c.fen);
        const Move m = find_move(s.p, s.side, NO_MOVE, c.move);
        EXPECT_EQ(m != NO_MOVE, c.listed) << c.move << " in " << c.fen;
        if (m != NO_MOVE) {
            EXPECT_EQ(move_piece(m), KING);
            EXPECT_EQ(move_captured(m), EMPTY);
            EXPECT_EQ(move_order_score(m), c.score) << c.move;
            EXPECT_EQ(find_move(s.p, s.side, NO_MOVE, c.move, 1), NO_MOVE) << "castling in captures-only mode";
        }
    }
}

// A capture on a corner takes that corner's right, so a rook that comes back
// to the corner later cannot castle: each line captures on a corner, brings
// another rook there, and leaves the king free to castle but for the right.
TEST(Castling, NotWithARookThatReachedACapturedCorner) {
    const struct {
        const char* fen;
        std::vector<std::string> line;
        const char* castling;
    } cases[] = {
        {"4k2r/6P1/8/8/8/8/7r/4K3 w k - 0 1", {"g7h8q", "h2h8", "e1d1"}, "e8g8"},
        {"r3k3/1P6/8/8/8/8/r7/4K3 w q - 0 1", {"b7a8q", "a2a8", "e1d1"}, "e8c8"},
        {"4k3/7R/8/8/8/8/6p1/4K2R b K - 0 1", {"g2h1q", "h7h1", "e8d8"}, "e1g1"},
        {"4k3/R7/8/8/8/8/1p6/R3K3 b Q - 0 1", {"b2a1q", "a7a1", "e8d8"}, "e1c1"},
    };
    for (const auto& c : cases) {
        FenPosition s = load_fen(c.fen);
        Move previous = NO_MOVE;
        for (const std::string& text : c.line) {
            const Move m = find_move(s.p, s.side, previous, text);
            ASSERT_NE(m, NO_MOVE) << text << " in " << c.fen;
            make_move(s.p, m, s.side, 1, previous);
            s.side = other_side(s.side);
            previous = m;
        }
        EXPECT_EQ(s.p.words[CASTLING], 0u) << c.fen;
        EXPECT_EQ(find_move(s.p, s.side, previous, c.castling), NO_MOVE) << c.castling << " after the line from " << c.fen;
    }
}

TEST(CapturesOnly, KeepsCapturePromotionsAndEnPassantOnly) {
    FenPosition s = load_fen("r3k3/1P6/8/3pP3/8/8/8/4K2R w K - 0 1");
    const Move previous = pawn_step("d7", "d5");
    EXPECT_NE(find_move(s.p, WHITE, previous, "b7b8q"), NO_MOVE);
    EXPECT_NE(find_move(s.p, WHITE, previous, "e1g1"), NO_MOVE);
    MoveList list;
    const int count = generate_moves(s.p, list, WHITE, previous, 1);
    std::vector<std::string> found;
    for (int i = 0; i < count; ++i) found.push_back(move_text(list[i]));
    EXPECT_EQ(found, (std::vector<std::string>{"b7a8q", "e5d6"}));
}

struct NoMoveCase {
    const char* name;
    const char* fen;
    int in_check;
};

TEST(NoLegalMove, MateAndStalemate) {
    const NoMoveCase cases[] = {
        {"white mated", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 1},
        {"black mated", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 1},
        {"black stalemated", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},
    };
    for (const NoMoveCase& c : cases) {
        FenPosition s = load_fen(c.fen);
        MoveList list;
        EXPECT_EQ(generate_moves(s.p, list, s.side, NO_MOVE, 0), 0) << c.name;
        EXPECT_EQ(in_check(s.p, s.side), c.in_check) << c.name;
        EXPECT_EQ(has_no_legal_move(s.p, s.side, NO_MOVE, 1), 1) << c.name;
        EXPECT_EQ(has_no_legal_move(s.p, s.side, NO_MOVE, 0), 0) << c.name;
    }
    FenPosition start = load_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(has_no_legal_move(start.p, WHITE, NO_MOVE, 1), 0);
}

TEST(NoLegalMove, EnPassantAsTheOnlyEscape) {
    // The pawn that just came to b5 gives check; only c5xb6 en passant ends it.
    FenPosition s = load_fen("3b3k/8/p7/1pP5/K7/8/2n5/1r6 w - - 0 1");
    const Move previous = pawn_step("b7", "b5");
    ASSERT_EQ(in_check(s.p, WHITE), 1);
    MoveList list;
    ASSERT_EQ(generate_moves(s.p, list, WHITE, previous, 0), 1);
    EXPECT_EQ(move_text(list[0]), "c5b6");
    EXPECT_EQ(move_capture_square(list[0]), sq("b5"));
    EXPECT_EQ(has_no_legal_move(s.p, WHITE, previous, 1), 0);
    EXPECT_EQ(has_no_legal_move(s.p, WHITE, NO_MOVE, 1), 1);
}

// A made-up board can have more moves than any real game: the list stops at
// its capacity instead of running past it (the sanitizer build checks that no
// write lands beyond the list).
TEST(Capacity, CrowdedBoardFillsTheListAndNoMore) {
    struct Case {
        const char* fen;
        int moves;
    };
    const Case cases[] = {
        {"3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1", 218},  // the most a real game allows
        {"Q2Q3Q/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1", MAX_MOVES},
    };
    for (const Case& c : cases) {
        FenPosition s = load_fen(c.fen);
        Move list[MAX_MOVES + 1];
        list[MAX_MOVES] = 0x5a5a5a5a5a5a5a5aULL;
        EXPECT_EQ(generate_moves(s.p, list, s.side, NO_MOVE, 0), c.moves) << c.fen;
        EXPECT_EQ(list[MAX_MOVES], 0x5a5a5a5a5a5a5a5aULL) << c.fen;
    }
}

}  // namespace
}  // namespace korvan_test
