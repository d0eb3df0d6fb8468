// Position key: the published Polyglot test keys and the en passant term.
#include "test_support.h"

namespace korvan_test {
namespace {

struct KeyCase {
    std::vector<std::string> moves;
    PositionKey key;
};

// Plays the moves from the start position with key upkeep and checks both the
// full computation and the incrementally kept word after every one.
TEST(PositionKey, PublishedTestValues) {
    const KeyCase cases[] = {
        {{}, 0x463B96181691FC9CULL},
        {{"e2e4"}, 0x823C9B50FD114196ULL},
        {{"e2e4", "d7d5"}, 0x0756B94461C50FB0ULL},
        {{"e2e4", "d7d5", "e4e5"}, 0x662FAFB965DB29D4ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5"}, 0x22A48B5A8E47FF78ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"}, 0x652A607CA3F242C1ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"}, 0x00FDD303C946BDD9ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"}, 0x3C8123EA7B067637ULL},
    };
    for (const KeyCase& c : cases) {
        std::string played;
        FenPosition s = load_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        Move previous = NO_MOVE;
        for (const std::string& text : c.moves) {
            const Move m = find_move(s.p, s.side, previous, text);
            ASSERT_NE(m, NO_MOVE) << text << " not generated after" << played;
            make_move(s.p, m, s.side, 1, previous);
            s.side = other_side(s.side);
            previous = m;
            played += " " + text;
        }
        EXPECT_EQ(compute_key(s.p, s.side, previous), c.key) << "after" << played;
        EXPECT_EQ(s.p.words[KEY], c.key) << "incremental key after" << played;
    }
}

// The en passant term: the file of the double-stepped pawn, present only when
// a pawn of the side to move stands directly beside it on the same rank.
struct EnPassantCase {
    const char* name;
    const char* fen;  // position before the previous move
    const char* previous_move;
    int file;  // file of the expected term, -1 for none
};

TEST(PositionKey, EnPassantTerm) {
    const EnPassantCase cases[] = {
        {"black pawn beside on the right", "4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1", "e2e4", 4},
        {"black pawn beside on the left", "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "e2e4", 4},
        {"white pawn beside a black double step", "4k3/6p1/8/5P2/8/8/8/4K3 b - - 0 1", "g7g5", 6},
        {"no pawn beside", "4k3/8/8/8/8/5p2/4P3/4K3 w - - 0 1", "e2e4", -1},
        {"own pawn beside does not count", "4k3/8/8/8/5P2/8/4P3/4K3 w - - 0 1", "e2e4", -1},
        {"h4 and a5 are not neighbours", "4k3/8/8/p7/8/8/7P/4K3 w - - 0 1", "h2h4", -1},
        {"a4 and h3 are not neighbours", "4k3/8/8/8/8/7p/P7/4K3 w - - 0 1", "a2a4", -1},
        {"a single step gives no term", "4k3/8/8/8/5p2/4P3/8/4K3 w - - 0 1", "e3e4", -1},
    };
    for (const EnPassantCase& c : cases) {
        FenPosition s = load_fen(c.fen);
        const Move m = find_move(s.p, s.side, NO_MOVE, c.previous_move);
        ASSERT_NE(m, NO_MOVE) << c.name;
        s.p.words[KEY] = compute_key(s.p, s.side, NO_MOVE);
        make_move(s.p, m, s.side, 1, NO_MOVE);
        const int side = other_side(s.side);
        const PositionKey expected =
            compute_key(s.p, side, NO_MOVE) ^ (c.file < 0 ? 0 : Random64[RANDOM_EN_PASSANT + c.file]);
        EXPECT_EQ(compute_key(s.p, side, m), expected) << c.name;
        EXPECT_EQ(s.p.words[KEY], expected) << c.name;

        // The next move takes the term out again, whatever it is.
        const Move reply = find_move(s.p, side, m, side == WHITE ? "e1d1" : "e8d8");
        ASSERT_NE(reply, NO_MOVE) << c.name;
        make_move(s.p, reply, side, 1, m);
        EXPECT_EQ(s.p.words[KEY], compute_key(s.p, s.side, reply)) << c.name << ", after the reply";
        EXPECT_EQ(s.p.words[KEY], compute_key(s.p, s.side, NO_MOVE)) << c.name << ", after the reply";
    }
}

TEST(PositionKey, EnPassantFieldOfAFen) {
    const FenPosition with = load_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(with.p.words[KEY], compute_key(with.p, WHITE, NO_MOVE) ^ Random64[RANDOM_EN_PASSANT + 3]);
    // No white pawn beside d5: no term.
    const FenPosition without = load_fen("4k3/8/8/3p4/8/8/4P3/4K3 w - d6 0 1");
    EXPECT_EQ(without.p.words[KEY], compute_key(without.p, WHITE, NO_MOVE));
    // NO_MOVE as previous move never gives a term.
    EXPECT_EQ(compute_key(with.p, WHITE, NO_MOVE), load_fen("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1").p.words[KEY]);
}

TEST(PositionKey, SideToMoveAndCastlingTerms) {
    const FenPosition s = load_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(compute_key(s.p, WHITE, NO_MOVE) ^ compute_key(s.p, BLACK, NO_MOVE), Random64[RANDOM_TURN]);
    const uint64_t rights[] = {CASTLE_WK, CASTLE_WQ, CASTLE_BK, CASTLE_BQ};
    for (int i = 0; i < 4; ++i) {
        Position p = s.p;
        p.words[CASTLING] &= ~rights[i];
        EXPECT_EQ(compute_key(s.p, WHITE, NO_MOVE) ^ compute_key(p, WHITE, NO_MOVE), Random64[RANDOM_CASTLE + i]);
    }
}

// After a capture on a corner the key is the standard key of the position
// reached, whose castling field has lost that corner's right.
TEST(PositionKey, CornerCaptureDropsThatCornersRight) {
    const struct {
        const char* fen;
        const char* capture;
        const char* fen_after;
    } cases[] = {
        {"r3k2r/6P1/8/8/8/8/8/R3K2R w KQkq - 0 1", "g7h8q", "r3k2Q/8/8/8/8/8/8/R3K2R b KQq - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1"},
        {"r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1", "g2h1", "r3k2r/8/8/8/8/8/8/R3K2b w Qkq - 0 1"},
        {"r3k2r/8/8/8/8/8/1b6/R3K2R b KQkq - 0 1", "b2a1", "r3k2r/8/8/8/8/8/8/b3K2R w Kkq - 0 1"},
    };
    for (const auto& c : cases) {
        FenPosition s = load_fen(c.fen);
        const Move m = find_move(s.p, s.side, NO_MOVE, c.capture);
        ASSERT_NE(m, NO_MOVE) << c.capture;
        const PositionKey predicted = key_after_move(s.p, m, s.side, NO_MOVE);
        make_move(s.p, m, s.side, 1, NO_MOVE);
        const FenPosition after = load_fen(c.fen_after);
        EXPECT_EQ(s.p.words[KEY], after.p.words[KEY]) << c.capture << " in " << c.fen;
        EXPECT_EQ(compute_key(s.p, after.side, m), after.p.words[KEY]) << c.capture << " in " << c.fen;
        EXPECT_EQ(predicted, after.p.words[KEY]) << c.capture << " in " << c.fen;
    }
}

}  // namespace
}  // namespace korvan_test
