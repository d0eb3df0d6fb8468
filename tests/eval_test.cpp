// Piece values, placement values and the static evaluation.
#include "test_support.h"

namespace korvan_test {
namespace {

// Pins the evaluation at three levels: one piece on one square, a whole position, and the running
// score that make_move keeps in words[SCORE]. Each test loops over a table of expected numbers.
// Piece and position scores count from White's side, so Black's material is negative. The levels
// check one another: the pawn values 97 and 100 come back as the position total 197, and the 18 of
// 1.e4 comes back after the move is made.
struct PieceValueCase {
    const char* fen;  // supplies the pawns for the doubled-pawn test
    int colour;
    PieceCode kind;
    const char* square;
    int expected;
};

// The doubled-pawn charge falls on the pawn in front: e3 is worth 107 with a black pawn behind it
// but 97 with a white one, while the pawn on e2 keeps its 100.
TEST(PieceValue, MaterialPlacementAndDoubledPawns) {
    const char* bare = "8/8/8/8/8/8/8/8 w - - 0 1";
    const PieceValueCase cases[] = {
        // The white tables mirror both rank and file: the queen table is not symmetric.
        {bare, WHITE, QUEEN, "a4", 1195},
        {bare, WHITE, QUEEN, "h4", 1200},
        {bare, BLACK, QUEEN, "h5", -1195},
        {bare, BLACK, QUEEN, "a5", -1200},
        {bare, WHITE, KING, "e1", 5},
        {bare, WHITE, KING, "g1", 0},
        {bare, WHITE, EMPTY, "e4", 0},
        {bare, BLACK, EMPTY, "a1", 0},
        {bare, BLACK, EMPTY, "h8", 0},
        {"8/8/8/8/8/4P3/4P3/8 w - - 0 1", WHITE, PAWN, "e3", 97},
        {"8/8/8/8/8/4P3/4P3/8 w - - 0 1", WHITE, PAWN, "e2", 100},
        {"8/4p3/4p3/8/8/8/8/8 w - - 0 1", BLACK, PAWN, "e6", -97},
        {"8/4p3/4p3/8/8/8/8/8 w - - 0 1", BLACK, PAWN, "e7", -100},
        // A pawn of the other colour behind is no doubled pawn.
        {"8/8/8/8/8/4P3/4p3/8 w - - 0 1", WHITE, PAWN, "e3", 107},
        // Nothing lies behind a pawn on its own first rank.
        {"4p3/8/8/8/8/8/8/4P3 w - - 0 1", WHITE, PAWN, "e1", 105},
        {"4p3/8/8/8/8/8/8/4P3 w - - 0 1", BLACK, PAWN, "e8", -105},
    };
    for (const PieceValueCase& c : cases) {
        const FenPosition s = load_fen(c.fen);
        // Kind and square are passed apart from the board, so a queen can be valued on a4 though
        // the bare board holds none.
        EXPECT_EQ(piece_value(s.p, c.colour, c.kind, sq(c.square)), c.expected)
            << (c.colour == WHITE ? "white " : "black ") << c.kind << " on " << c.square << " in " << c.fen;
    }
}

TEST(PieceValue, PlacementWithoutMaterialIsAlikeForBothColours) {
    EXPECT_EQ(piece_square_value(KNIGHT, sq("g1"), WHITE), -40);
    EXPECT_EQ(piece_square_value(KNIGHT, sq("g8"), BLACK), -40);
    // s ^ 63 flips rank and file together, pairing White's a4 (24) with Black's h5 (39). Placement
    // has the same sign for both colours, unlike piece_value.
    for (PieceCode kind = PAWN; kind <= KING; ++kind)
        for (Square s = 0; s < 64; ++s)
            EXPECT_EQ(piece_square_value(kind, s, WHITE), piece_square_value(kind, s ^ 63, BLACK)) << kind << " " << s;
}

struct EvalCase {
    const char* name;
    const char* fen;
    int mate_test;
    int expected_white_to_move;
    int expected_black_to_move;
};

TEST(Evaluate, MaterialSumsAndMateScores) {
    // Not zero, so that a mate score that ignored the ply would fail: White mated here scores 3 -
    // 30000 = -29997.
    const int ply = 3;
    // With three pawns on a file, each one with a pawn behind it pays once: 100 + 97 + 108 = 305.
    const EvalCase cases[] = {
        {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 0},
        {"1.e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 0, 18, 18},
        {"1.d4", "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1", 0, 18, 18},
        {"1.Nf3", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 0 1", 0, 60, 60},
        {"pawns e2 e3", "8/8/8/8/8/4P3/4P3/8 w - - 0 1", 0, 197, 197},
        {"pawns e2 e3 e4", "8/8/8/8/4P3/4P3/4P3/8 w - - 0 1", 0, 305, 305},
        {"stalemate without the test", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, 1205, 1205},
        {"check that is no mate", "4k3/8/8/b7/8/8/8/4K3 w - - 0 1", 1, -390, -390},
    };
    for (const EvalCase& c : cases) {
        FenPosition s = load_fen(c.fen);
        EXPECT_EQ(evaluate(s.p, s.p.squares, WHITE, c.mate_test, ply), c.expected_white_to_move) << c.name;
        EXPECT_EQ(evaluate(s.p, s.p.squares, BLACK, c.mate_test, ply), c.expected_black_to_move) << c.name;
    }

    const struct {
        const char* name;
        const char* fen;
        int expected;
    } mates[] = {
        {"white mated", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", -29997},
        {"black mated", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 29997},
        // The test has no previous move, so the en passant escape c5xb6 is not seen.
        {"only escape en passant", "3b3k/8/p7/1pP5/K7/8/2n5/1r6 w - - 0 1", -29997},
    };
    for (const auto& m : mates) {
        FenPosition s = load_fen(m.fen);
        EXPECT_EQ(evaluate(s.p, s.p.squares, s.side, 1, ply), m.expected) << m.name;
        // The cast takes the low 16 bits of the 64-bit word as a signed number, so that a score
        // below zero compares correctly.
        EXPECT_EQ(evaluate(s.p, s.p.squares, s.side, 0, ply), int16_t(s.p.words[SCORE]))
            << m.name << " without the test";
    }
}

TEST(Evaluate, IncrementalScoreAfterFirstMoves) {
    const struct {
        const char* move;
        int score;
    } cases[] = {{"e2e4", 18}, {"d2d4", 18}, {"g1f3", 60}, {"b1c3", 60}};
    for (const auto& c : cases) {
        FenPosition s = load_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        // From a zero start, the score after the move is exactly what that move changed.
        ASSERT_EQ(int16_t(s.p.words[SCORE]), 0);
        const Move m = find_move(s.p, WHITE, NO_MOVE, c.move);
        ASSERT_NE(m, NO_MOVE) << c.move;
        make_move(s.p, m, WHITE, 1, NO_MOVE);
        EXPECT_EQ(int16_t(s.p.words[SCORE]), c.score) << c.move;
    }
}

}  // namespace
}  // namespace korvan_test
