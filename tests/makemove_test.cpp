// Make, unmake and the attack tests.
#include <cstring>

#include "test_support.h"

namespace korvan_test {
namespace {

// Checks that making and unmaking moves keeps the board, KEY and SCORE right, mostly by comparing
// incremental results with values worked out from scratch. A tree walk over the perft positions
// tries the generated moves with and without upkeep, and fixed cases then pin down the square
// numbering, the packed move word, castling, en passant, promotion and the attack tests. The calls
// come in pairs: an unmake gets the move, side and update_flag of the make before it, plus the old
// KEY when the flag is 1. Round trips are compared byte for byte, while boards made with different
// flags are compared without KEY and SCORE.
bool same_position(const Position& a, const Position& b) { return std::memcmp(&a, &b, sizeof(Position)) == 0; }

// Leaves out KEY and SCORE because a make with update_flag 0 does not touch them, so they differ
// from those of a make with flag 1 even when the pieces and castling rights agree.
bool same_board(const Position& a, const Position& b) {
    for (int w = 0; w < POSITION_WORDS; ++w)
        if (w != KEY && w != SCORE && a.words[w] != b.words[w]) return false;
    return std::memcmp(a.squares, b.squares, sizeof a.squares) == 0;
}

// The score is the low 16 bits of its word, read as signed: a low half of 0xFFFF is -1, not 65535.
int16_t score_of(const Position& p) { return int16_t(uint16_t(p.words[SCORE])); }

// Walks a whole move tree and records every broken property with the line that broke it.
class TreeCheck {
public:
    // Counts every broken property, while first_failure describes only the earliest one.
    long failures = 0;
    std::string first_failure;

    // Makes and takes back each legal move twice, first without and then with upkeep, and descends
    // only from the second. The caller's p must be unchanged on return, since the loop goes on
    // using it for the next move. KEY and SCORE must be valid on entry, as the checks measure
    // changes from them.
    void walk(Position& p, int side, Move previous, int depth) {
        MoveList list;
        const int count = generate_moves(p, list, side, previous, 0);
        const int16_t eval_before = evaluate(p, p.squares, side, 0, 0);
        for (int i = 0; i < count; ++i) {
            const Move m = list[i];
            // Serves both as the reference for the round trips and as the source of the KEY and
            // SCORE handed to the unmake calls.
            const Position before = p;
            line_.push_back(move_text(m));

            make_move(p, m, side, 0, previous);
            const Position without_upkeep = p;
            if (p.words[KEY] != before.words[KEY] || p.words[SCORE] != before.words[SCORE])
                fail("make with update_flag 0 changed KEY or SCORE");
            // The 0 passed as the old key must have no effect here: KEY was never changed, and the
            // comparison that follows would show it if it were overwritten.
            unmake_move(p, m, side, 0, 0);
            if (!same_position(p, before)) fail("round trip with update_flag 0 did not restore the position");

            make_move(p, m, side, 1, previous);
            if (!same_board(p, without_upkeep)) fail("update_flag changes the board itself");
            const std::string broken = board_inconsistency(p);
            if (!broken.empty()) fail(broken);
            // The move just made goes in as the previous move, because the key also depends on an
            // en passant chance that a double pawn step opens.
            if (p.words[KEY] != compute_key(p, other_side(side), m)) fail("incremental KEY differs from compute_key");
            // Only the doubled-pawn term of untouched pawns may lag behind the full evaluation.
            const int lag = int16_t(score_of(p) - score_of(before)) -
                            int16_t(evaluate(p, p.squares, other_side(side), 0, 0) - eval_before);
            // A promotion counts as a pawn move, since move_piece gives the piece that left the
            // square. For pawn moves and pawn captures the lag may be any multiple of the penalty,
            // of either sign, as the remainder of a negative multiple is 0 too; for other moves it
            // must be exactly 0.
            const bool touches_pawns = move_piece(m) == PAWN || move_captured(m) == PAWN;
            if (touches_pawns ? lag % DOUBLED_PAWN_PENALTY != 0 : lag != 0)
                fail("SCORE change differs from the evaluation change by " + std::to_string(lag));

            // Descends while the move stands with KEY and SCORE maintained, so errors that build
            // up over several plies show as well. The checks below rely on the recursion having
            // restored p.
            if (depth > 1) walk(p, other_side(side), m, depth - 1);
            // A copy lets both ways of unmaking start from the same position: one is given the old
            // score, the other has to work it out from the move.
            Position saved = p;
            unmake_move_saved(saved, m, side, before.words[KEY], before.words[SCORE]);
            unmake_move(p, m, side, 1, before.words[KEY]);
            if (!same_position(p, before)) fail("round trip with update_flag 1 did not restore the position");
            if (!same_position(saved, p)) fail("unmake with the saved score differs from working it out");
            // Must stay after the last check of the loop, so that a failure text still names the
            // current move.
            line_.pop_back();
        }
    }

private:
    // The moves from the root to the current node, printed to make a failure reproducible.
    std::vector<std::string> line_;

    // The count is tested before it is raised, so only the first call writes the text; later calls
    // just count.
    void fail(const std::string& what) {
        if (failures++ > 0) return;
        first_failure = what + " after";
        for (const std::string& m : line_) first_failure += " " + m;
    }
};

class MoveTree : public ::testing::TestWithParam<PerftCase> {};

TEST_P(MoveTree, MakeUnmakeRoundTripsKeepKeyAndScore) {
    const PerftCase& c = GetParam();
    ASSERT_EQ(c.problem, "");
    // At least depth 3; small trees are walked deeper.
    const uint64_t budget = 300000;
    // leaves[0] belongs to depth 1, so leaves[depth] is the count one ply deeper than depth. From
    // the start position leaves[3] is 197281, within the budget, and gives depth 4; leaves[4] is
    // 4865609 and ends the loop. A case listing fewer than three depths is still walked to depth
    // 3.
    int depth = 3;
    while (depth < int(c.leaves.size()) && c.leaves[depth] <= budget) ++depth;

    FenPosition s = load_fen(c.fen);
    // A FEN's en passant field stays in KEY; the tree starts without a previous move.
    s.p.words[KEY] = compute_key(s.p, s.side, NO_MOVE);
    // Taken after KEY was replaced, otherwise the final comparison would fail on the key alone.
    const Position root = s.p;
    TreeCheck check;
    check.walk(s.p, s.side, NO_MOVE, depth);
    EXPECT_EQ(check.failures, 0) << "first: " << check.first_failure << " (depth " << depth << ", " << c.fen << ")";
    EXPECT_TRUE(same_position(s.p, root));
}

INSTANTIATE_TEST_SUITE_P(PerftPositions, MoveTree, ::testing::ValuesIn(load_perft_cases()), perft_case_name);

// Fixes the numbering the other tests build on: a1 is 0, h1 is 7, a8 is 56 and h8 is 63.
TEST(BoardLayout, StartPosition) {
    const FenPosition s = load_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(s.p.words[CASTLING], 15u);
    EXPECT_EQ(s.p.words[WHITE], 0x000000000000FFFFULL);
    EXPECT_EQ(s.p.words[BLACK], 0xFFFF000000000000ULL);
    EXPECT_EQ(s.p.words[KING], squares_of({"e1", "e8"}));
    // Empty squares have no bitboard; they are marked only in squares[], as d4 (27) is below.
    EXPECT_EQ(s.p.words[EMPTY], 0u);
    EXPECT_EQ(s.p.squares[4], uint64_t(KING));
    EXPECT_EQ(s.p.squares[60], uint64_t(KING));
    for (Square rook : {0, 7, 56, 63}) EXPECT_EQ(s.p.squares[rook], uint64_t(ROOK)) << rook;
    EXPECT_EQ(s.p.squares[27], uint64_t(EMPTY));
    EXPECT_EQ(board_inconsistency(s.p), "");
}

TEST(MoveWord, FieldsOfGeneratedMoves) {
    FenPosition s = load_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const Move e2e4 = find_move(s.p, WHITE, NO_MOVE, "e2e4");
    // e2 is 8 + 4 = 12 and e4 is 24 + 4 = 28. The target appears twice because the capture square
    // equals it except in en passant. The rights are given as 0 here, since they are no part of
    // the identity.
    EXPECT_EQ(move_identity(e2e4), move_identity(build_move(12, 28, 28, PAWN, PAWN, EMPTY, 0)));
    EXPECT_EQ(move_castling(e2e4), 15u);
    s = load_fen("r3k2r/p6p/8/8/8/8/P6P/R3K2R w KQkq - 0 1");
    const Move castle = find_move(s.p, WHITE, NO_MOVE, "e1g1");
    EXPECT_EQ(move_identity(castle), move_identity(build_move(4, 6, 6, KING, KING, EMPTY, 0)));
    // A move carries the rights held before it is made, so castling itself still shows all four.
    EXPECT_EQ(move_castling(castle), 15u);
}

TEST(MoveWord, OrderScoreIsSignExtendedAndNoPartOfTheIdentity) {
    const Move m = build_move(12, 28, 28, PAWN, PAWN, EMPTY, 15);
    const Move scored = with_order_score(m, -1);
    // The score sits above bit 34 and its sign fills the 30 bits there, so -1 reads as thirty
    // ones. A plain signed shift of the whole word therefore yields the score.
    EXPECT_EQ(scored >> 34, (Move(1) << 30) - 1);
    EXPECT_EQ(move_order_score(scored), -1);
    EXPECT_EQ(move_order_score(with_order_score(m, -32768)), -32768);
    EXPECT_EQ(move_order_score(with_order_score(m, 19100)), 19100);
    EXPECT_TRUE(same_move(m, scored));
    EXPECT_TRUE(same_move(m, with_castling(m, 0)));
    EXPECT_FALSE(same_move(m, build_move(12, 20, 20, PAWN, PAWN, EMPTY, 15)));
    EXPECT_EQ(move_identity(scored), move_identity(m));
}

// rights_after is what the other side keeps, as castling uses up both rights of the side that
// castles.
struct CastlingCase {
    const char* move;
    const char* king_to;
    const char* rook_from;
    const char* rook_to;
    uint64_t rights_after;
};

TEST(MakeMove, CastlingMovesTheRookAndClearsBothRights) {
    const CastlingCase cases[] = {
        {"e1g1", "g1", "h1", "f1", CASTLE_BK | CASTLE_BQ},
        {"e1c1", "c1", "a1", "d1", CASTLE_BK | CASTLE_BQ},
        {"e8g8", "g8", "h8", "f8", CASTLE_WK | CASTLE_WQ},
        {"e8c8", "c8", "a8", "d8", CASTLE_WK | CASTLE_WQ},
    };
    for (const CastlingCase& c : cases) {
        const int side = c.move[1] == '1' ? WHITE : BLACK;
        // Pawns close the files, so no rook attacks the other side's corner.
        FenPosition s =
            load_fen(std::string("r3k2r/p6p/8/8/8/8/P6P/R3K2R ") + (side == WHITE ? "w" : "b") + " KQkq - 0 1");
        const Position before = s.p;
        const Move m = find_move(s.p, side, NO_MOVE, c.move);
        ASSERT_NE(m, NO_MOVE) << c.move;
        make_move(s.p, m, side, 1, NO_MOVE);
        const Square from = move_from(m);
        EXPECT_EQ(s.p.squares[sq(c.king_to)], uint64_t(KING)) << c.move;
        EXPECT_EQ(s.p.squares[sq(c.rook_to)], uint64_t(ROOK)) << c.move;
        EXPECT_EQ(s.p.squares[sq(c.rook_from)], uint64_t(EMPTY)) << c.move;
        EXPECT_EQ(s.p.squares[from], uint64_t(EMPTY)) << c.move;
        EXPECT_EQ(s.p.words[side] & (SetMask[from] | SetMask[sq(c.rook_from)]), 0u) << c.move;
        // The mask covers just the rook's two squares, so the result shows that the rook was moved
        // and not copied, and the rook in the other corner does not disturb it.
        EXPECT_EQ(s.p.words[ROOK] & s.p.words[side] & (SetMask[sq(c.rook_from)] | SetMask[sq(c.rook_to)]),
                  SetMask[sq(c.rook_to)])
            << c.move;
        EXPECT_EQ(s.p.words[KING] & s.p.words[side], SetMask[sq(c.king_to)]) << c.move;
        EXPECT_EQ(s.p.words[CASTLING], c.rights_after) << c.move;
        EXPECT_EQ(board_inconsistency(s.p), "") << c.move;
        // An exact match is possible because castling moves no pawn, so the doubled-pawn term
        // cannot lag.
        EXPECT_EQ(score_of(s.p), evaluate(s.p, s.p.squares, other_side(side), 0, 0)) << c.move;
        unmake_move(s.p, m, side, 1, before.words[KEY]);
        EXPECT_TRUE(same_position(s.p, before)) << c.move << " not taken back";
        // unmake_move gets no rights as an argument; the move word holds those from before the
        // move.
        EXPECT_EQ(s.p.words[CASTLING], 15u) << c.move;
    }
}

struct RightsCase {
    const char* move;
    uint64_t rights_after;
    const char* position = "r3k2r/8/8/8/8/8/8/R3K2R";  // with the side to move: the mover of a rank-1 or rank-8 move
};

// A rook leaving its corner or the king leaving its square gives up rights; so
// does a capture on a corner, whatever stood there. A right without a rook on
// its corner stays until something is captured there.
TEST(MakeMove, CastlingRightsFollowTheMovingPieceAndCornerCaptures) {
    // The second field is what remains. For a8a1 the rook leaves a8, which costs black's queen
    // side, and captures on a1, which costs white's, so both king-side rights are left.
    const RightsCase cases[] = {
        {"a1a2", 15 & ~CASTLE_WQ},
        {"h1h2", 15 & ~CASTLE_WK},
        {"e1f1", CASTLE_BK | CASTLE_BQ},
        {"h1h8", CASTLE_WQ | CASTLE_BQ},  // the captured rook takes black's king-side right along
        {"a1a8", CASTLE_WK | CASTLE_BK},
        {"a8a7", 15 & ~CASTLE_BQ},
        {"h8h7", 15 & ~CASTLE_BK},
        {"e8d8", CASTLE_WK | CASTLE_WQ},
        {"h8h1", CASTLE_WQ | CASTLE_BQ},
        {"a8a1", CASTLE_WK | CASTLE_BK},
        {"g7h8", 15 & ~CASTLE_BK, "r3k2r/6B1/8/8/8/8/8/R3K2R w"},  // not a rook that captures
        {"b2a1", 15 & ~CASTLE_WQ, "r3k2r/8/8/8/8/8/1q6/R3K2R b"},
        {"g3h1", 15, "r3k2r/8/8/8/8/6N1/8/R3K3 w"},  // a quiet move to a corner without a rook
        {"b7a8", 15, "4k2r/1B6/8/8/8/8/8/R3K2R w"},
    };
    for (const RightsCase& c : cases) {
        std::string fen = c.position;
        // Only the default position lacks a side to move; the others contain a space and are used
        // as they stand.
        if (fen.find(' ') == std::string::npos) fen += c.move[1] == '1' ? " w" : " b";
        FenPosition s = load_fen(fen + " KQkq - 0 1");
        const Position before = s.p;
        const Move m = find_move(s.p, s.side, NO_MOVE, c.move);
        ASSERT_NE(m, NO_MOVE) << c.move;
        make_move(s.p, m, s.side, 1, NO_MOVE);
        EXPECT_EQ(s.p.words[CASTLING], c.rights_after) << c.move << " in " << fen;
        unmake_move(s.p, m, s.side, 1, before.words[KEY]);
        EXPECT_EQ(s.p.words[CASTLING], 15u) << c.move;
        // Repeated without upkeep because castling rights belong to the board and the generator
        // reads them whatever the flag.
        make_move(s.p, m, s.side, 0, NO_MOVE);
        EXPECT_EQ(s.p.words[CASTLING], c.rights_after) << c.move << " without key upkeep";
        unmake_move(s.p, m, s.side, 0, 0);
        EXPECT_TRUE(same_position(s.p, before)) << c.move;
    }
}

TEST(MakeMove, EnPassantRemovesThePawnBesideTheTarget) {
    FenPosition s = load_fen("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
    const Position before = s.p;
    // En passant comes from the previous move, not from the FEN, whose field is empty here;
    // without this move e5d6 would not be generated.
    const Move previous = pawn_step("d7", "d5");
    const Move m = find_move(s.p, WHITE, previous, "e5d6");
    ASSERT_NE(m, NO_MOVE);
    EXPECT_EQ(move_capture_square(m), sq("d5"));
    make_move(s.p, m, WHITE, 1, previous);
    EXPECT_EQ(s.p.squares[sq("d5")], uint64_t(EMPTY));
    EXPECT_EQ(s.p.squares[sq("e5")], uint64_t(EMPTY));
    EXPECT_EQ(s.p.squares[sq("d6")], uint64_t(PAWN));
    EXPECT_EQ(s.p.words[BLACK] & s.p.words[PAWN], 0u);
    EXPECT_EQ(s.p.words[WHITE] & s.p.words[PAWN], SetMask[sq("d6")]);
    EXPECT_EQ(board_inconsistency(s.p), "");
    EXPECT_EQ(score_of(s.p), evaluate(s.p, s.p.squares, BLACK, 0, 0));
    unmake_move(s.p, m, WHITE, 1, before.words[KEY]);
    EXPECT_TRUE(same_position(s.p, before));
}

TEST(MakeMove, CapturingPromotionReplacesTheVictimWithAQueen) {
    FenPosition s = load_fen("4r2k/3P4/8/8/8/8/8/4K3 w - - 0 1");
    const Position before = s.p;
    const Move m = find_move(s.p, WHITE, NO_MOVE, "d7e8q");
    ASSERT_NE(m, NO_MOVE);
    EXPECT_EQ(move_captured(m), ROOK);
    make_move(s.p, m, WHITE, 1, NO_MOVE);
    EXPECT_EQ(s.p.squares[sq("e8")], uint64_t(QUEEN));
    EXPECT_EQ(s.p.squares[sq("d7")], uint64_t(EMPTY));
    // The whole word is compared, so a queen left on any other square would fail too.
    EXPECT_EQ(s.p.words[QUEEN], SetMask[sq("e8")]);
    EXPECT_EQ(s.p.words[WHITE] & SetMask[sq("e8")], SetMask[sq("e8")]);
    EXPECT_EQ(s.p.words[BLACK], SetMask[sq("h8")]);
    // Covers both pieces that must vanish: the pawn that promoted and the captured rook.
    EXPECT_EQ(s.p.words[PAWN] | s.p.words[ROOK], 0u);
    EXPECT_EQ(board_inconsistency(s.p), "");
    EXPECT_EQ(score_of(s.p), evaluate(s.p, s.p.squares, BLACK, 0, 0));
    unmake_move(s.p, m, WHITE, 1, before.words[KEY]);
    // Taking it back has to turn the queen into a pawn on d7 again and return the rook to e8.
    EXPECT_TRUE(same_position(s.p, before));
}

struct AttackCase {
    const char* fen;
    int attacker;
    const char* square;
    int attacked;
};

// Tests both forward diagonals, the square straight ahead and one square behind, for each colour.
// The kings stand too far away to attack any of these squares, so the pawn alone decides the
// answer.
TEST(AttackTests, PawnsAttackDiagonallyForward) {
    const AttackCase cases[] = {
        {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", WHITE, "c5", 1}, {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", WHITE, "e5", 1},
        {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", WHITE, "d5", 0}, {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", WHITE, "c3", 0},
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", BLACK, "c4", 1}, {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", BLACK, "e4", 1},
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", BLACK, "d4", 0}, {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", BLACK, "e6", 0},
    };
    for (const AttackCase& c : cases) {
        const FenPosition s = load_fen(c.fen);
        EXPECT_EQ(square_attacked(s.p, c.attacker, sq(c.square)), c.attacked) << c.fen << " " << c.square;
    }
}

// The bishop's line is a5, b4, c3, d2, e1. A knight on c3 or b4 closes it, while one on b3 does
// not, and neither black knight gives check itself.
TEST(AttackTests, CheckAlongADiagonalIsBlockedByEitherColour) {
    const struct {
        const char* fen;
        int check;
    } cases[] = {
        {"4k3/8/8/b7/8/8/8/4K3 w - - 0 1", 1},
        {"4k3/8/8/b7/8/2N5/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/b7/1n6/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/b7/8/1n6/8/4K3 w - - 0 1", 1},  // off the diagonal
    };
    for (const auto& c : cases) EXPECT_EQ(in_check(load_fen(c.fen).p, WHITE), c.check) << c.fen;
}

}  // namespace
}  // namespace korvan_test
