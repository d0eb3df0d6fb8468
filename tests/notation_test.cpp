// The board's text forms: move text in both directions, the board display and
// FEN setup (as the xboard setboard line reads it), at the level of single calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "game/state.h"
#include "xboard/xboard.h"

namespace korvan {
namespace {

constexpr PositionKey START_KEY = 0x463b96181691fc9cULL;  // published Polyglot key of the start position

Square sq(const char* name) { return 8 * (name[1] - '1') + (name[0] - 'a'); }

// The move word laid out bit by bit: from 0-5, to 6-11, capture square 12-17,
// piece 18-21, placed 22-25, captured 26-29, castling 30-33, order score 34 up.
Move word(const char* from, const char* to, const char* capture_square, PieceCode piece, PieceCode placed,
          PieceCode captured, uint64_t castling) {
    return uint64_t(sq(from)) | uint64_t(sq(to)) << 6 | uint64_t(sq(capture_square)) << 12 | uint64_t(piece) << 18 |
           uint64_t(placed) << 22 | uint64_t(captured) << 26 | castling << 30;
}

struct Loaded {
    Position p{};
    int side = WHITE;
};

Loaded load(const std::string& fen) {
    Loaded s;
    EXPECT_TRUE(parse_setboard(("setboard " + fen).c_str(), s.p, s.side)) << fen;
    return s;
}

Move parse(const Loaded& s, const char* text) {
    return parse_move(text, s.p.squares, s.side, s.p.words[CASTLING] & 15);
}

std::string text_of(Move m) {
    char text[6];
    std::memset(text, 'x', sizeof text);
    move_to_text(m, text);
    return text;
}

// ---- parse_move ------------------------------------------------------------------

struct ParseCase {
    const char* fen;
    const char* text;
    Move expected;
};

TEST(ParseMove, BuildsEveryFieldFromTheTextAndTheBoard) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* promote = "3k4/4P3/8/8/8/8/8/4K3 w - - 0 1";
    const char* white_ep = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
    const char* black_ep = "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1";
    const std::vector<ParseCase> cases = {
        {start, "e2e4", word("e2", "e4", "e4", PAWN, PAWN, EMPTY, 15)},
        {start, "g1f3", word("g1", "f3", "f3", KNIGHT, KNIGHT, EMPTY, 15)},
        // An empty from-square is built all the same, with piece EMPTY.
        {start, "e3e4", word("e3", "e4", "e4", EMPTY, EMPTY, EMPTY, 15)},
        // Text after the fourth character other than a promotion letter is not read.
        {start, "e2e4 ", word("e2", "e4", "e4", PAWN, PAWN, EMPTY, 15)},
        {start, "e2e4x", word("e2", "e4", "e4", PAWN, PAWN, EMPTY, 15)},
        // Promotion letters of either case; none leaves the pawn.
        {promote, "e7e8q", word("e7", "e8", "e8", PAWN, QUEEN, EMPTY, 0)},
        {promote, "e7e8Q", word("e7", "e8", "e8", PAWN, QUEEN, EMPTY, 0)},
        {promote, "e7e8r", word("e7", "e8", "e8", PAWN, ROOK, EMPTY, 0)},
        {promote, "e7e8R", word("e7", "e8", "e8", PAWN, ROOK, EMPTY, 0)},
        {promote, "e7e8b", word("e7", "e8", "e8", PAWN, BISHOP, EMPTY, 0)},
        {promote, "e7e8B", word("e7", "e8", "e8", PAWN, BISHOP, EMPTY, 0)},
        {promote, "e7e8n", word("e7", "e8", "e8", PAWN, KNIGHT, EMPTY, 0)},
        {promote, "e7e8N", word("e7", "e8", "e8", PAWN, KNIGHT, EMPTY, 0)},
        {promote, "e7e8", word("e7", "e8", "e8", PAWN, PAWN, EMPTY, 0)},
        {promote, "e7e8k", word("e7", "e8", "e8", PAWN, PAWN, EMPTY, 0)},
        // The fifth character is honoured on any move.
        {promote, "e1e2q", word("e1", "e2", "e2", KING, QUEEN, EMPTY, 0)},
        {"1r1k4/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", word("a7", "b8", "b8", PAWN, KNIGHT, ROOK, 0)},
        {"4k3/8/8/8/8/8/p7/1N2K3 b - - 0 1", "a2b1Q", word("a2", "b1", "b1", PAWN, QUEEN, KNIGHT, 0)},
        // En passant is recognised from the board alone.
        {white_ep, "e5d6", word("e5", "d6", "d5", PAWN, PAWN, PAWN, 0)},
        {black_ep, "d4e3", word("d4", "e3", "e4", PAWN, PAWN, PAWN, 0)},
        // ... also where no pawn stands behind: the capture square still moves.
        {white_ep, "e5f6", word("e5", "f6", "f5", PAWN, PAWN, EMPTY, 0)},
        // Straight pushes and ordinary captures from the same ranks.
        {white_ep, "e5e6", word("e5", "e6", "e6", PAWN, PAWN, EMPTY, 0)},
        {black_ep, "d4d3", word("d4", "d3", "d3", PAWN, PAWN, EMPTY, 0)},
        {"4k3/8/3n4/4P3/8/8/8/4K3 w - - 0 1", "e5d6", word("e5", "d6", "d6", PAWN, PAWN, KNIGHT, 0)},
        // A pawn off its fifth rank moving diagonally to an empty square is no en passant.
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "e4d5", word("e4", "d5", "d5", PAWN, PAWN, EMPTY, 0)},
        // With white to move the black rule does not apply, and the other way round.
        {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", "d4e3", word("d4", "e3", "e3", PAWN, PAWN, EMPTY, 0)},
        // Castling is a plain two-file king move carrying the rights before it.
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", "e1g1", word("e1", "g1", "g1", KING, KING, EMPTY, 9)},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", "e8c8", word("e8", "c8", "c8", KING, KING, EMPTY, 9)},
    };
    for (const ParseCase& c : cases) {
        const Loaded s = load(c.fen);
        const Move m = parse(s, c.text);
        EXPECT_EQ(m, c.expected) << c.fen << " / " << c.text << ": order score must be 0, fields as laid out";
    }
}

TEST(ParseMove, TextThatNamesNoTwoSquaresGivesNoMove) {
    const Loaded s = load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (const char* text : {"", "e", "e2", "e2e", "i2e4", "e0e4", "e2e9", "e2i4", "E2E4", "e2 e4", "2e4e"})
        EXPECT_EQ(parse(s, text), NO_MOVE) << "'" << text << "'";
}

TEST(ParseMove, EnPassantReadingOffTheBoardGivesNoMove) {
    // A pawn on its fifth (fourth) rank sent diagonally past the edge rank would
    // take a pawn behind a square outside the board.
    const Loaded white = load("4k3/8/8/4P3/8/8/8/7K w - - 0 1");
    EXPECT_EQ(parse(white, "e5a1"), NO_MOVE);
    EXPECT_EQ(parse(white, "e5b2"), word("e5", "b2", "b1", PAWN, PAWN, EMPTY, 0));
    const Loaded black = load("k7/8/8/8/3p4/8/8/4K3 b - - 0 1");
    EXPECT_EQ(parse(black, "d4h8"), NO_MOVE);
}

// ---- move_to_text -------------------------------------------------------------

TEST(MoveToText, PromotionLetterOnlyForPawnsReachingTheLastRank) {
    const struct {
        Move m;
        const char* text;
    } cases[] = {
        {word("e2", "e4", "e4", PAWN, PAWN, EMPTY, 15), "e2e4"},
        {word("e7", "e8", "e8", PAWN, ROOK, EMPTY, 0), "e7e8r"},
        {word("d7", "c8", "c8", PAWN, QUEEN, ROOK, 0), "d7c8q"},
        {word("b7", "b8", "b8", PAWN, BISHOP, EMPTY, 0), "b7b8b"},
        {word("e2", "e1", "e1", PAWN, KNIGHT, EMPTY, 0), "e2e1n"},
        {word("a2", "b1", "b1", PAWN, QUEEN, KNIGHT, 0), "a2b1q"},
        // Not a pawn, or not the last rank: no letter, whatever the placed field says.
        {word("e7", "e8", "e8", KNIGHT, KNIGHT, EMPTY, 0), "e7e8"},
        {word("a1", "a8", "a8", ROOK, QUEEN, EMPTY, 0), "a1a8"},
        {word("e6", "e7", "e7", PAWN, QUEEN, EMPTY, 0), "e6e7"},
        // A pawn on the last rank whose placed field is none of the four kinds.
        {word("e7", "e8", "e8", PAWN, PAWN, EMPTY, 0), "e7e8"},
        {word("e7", "e8", "e8", PAWN, KING, EMPTY, 0), "e7e8"},
        {word("e7", "e8", "e8", PAWN, EMPTY, EMPTY, 0), "e7e8"},
        {word("e7", "e8", "e8", PAWN, 15, EMPTY, 0), "e7e8"},
        {word("e7", "e8", "e8", PAWN, 0, EMPTY, 0), "e7e8"},
        // The castling field and the order score are not part of the text.
        {with_order_score(word("e1", "g1", "g1", KING, KING, EMPTY, 15), -1), "e1g1"},
        {word("h8", "a1", "a1", QUEEN, QUEEN, EMPTY, 0), "h8a1"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(c.m), c.text) << c.text;
}

TEST(MoveToText, EveryGeneratedMoveReadsBackAsItself) {
    // Castling, en passant and promotions among them.
    const struct {
        const char* fen;
        const char* previous_from;
        const char* previous_to;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, nullptr},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", nullptr, nullptr},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/Pp2P3/2N2Q1p/1PPBBPPP/R3K2R b KQkq a3 0 1", "a2", "a4"},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "f7", "f5"},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        Loaded s = load(c.fen);
        const Move previous = c.previous_from
                                  ? word(c.previous_from, c.previous_to, c.previous_to, PAWN, PAWN, EMPTY, 0)
                                  : NO_MOVE;
        MoveList list;
        const int count = generate_moves(s.p, list, s.side, previous, 0);
        ASSERT_GT(count, 0) << c.fen;
        for (int i = 0; i < count; ++i) {
            const std::string text = text_of(list[i]);
            const Move back = parse(s, text.c_str());
            EXPECT_EQ(move_identity(back), move_identity(list[i])) << c.fen << " / " << text;
            EXPECT_EQ(move_castling(back), move_castling(list[i])) << c.fen << " / " << text;
        }
    }
}

TEST(MoveText, PrintedLines) {
    const Move e2e4 = word("e2", "e4", "e4", PAWN, PAWN, EMPTY, 15);
    const Move promotion = word("g2", "h1", "h1", PAWN, KNIGHT, ROOK, 0);
    ::testing::internal::CaptureStdout();
    print_move(e2e4);
    print_move_text(e2e4);
    print_move(promotion);
    print_move_text(promotion);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "move e2e4\ne2e4\nmove g2h1n\ng2h1n\n");
}

// ---- print_board ------------------------------------------------------------------

TEST(PrintBoard, EmptyBoardAndColoursFromTheColourWords) {
    Position empty{};
    for (uint64_t& s : empty.squares) s = EMPTY;
    ::testing::internal::CaptureStdout();
    print_board(empty);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "###ABCDEFGH###\n#8 --------\n#7 --------\n#6 --------\n#5 --------\n"
              "#4 --------\n#3 --------\n#2 --------\n#1 --------\n");

    const Loaded s = load("r3k2r/1P6/8/8/8/8/6p1/R3K2R w KQkq - 0 1");
    ::testing::internal::CaptureStdout();
    print_board(s.p);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "###ABCDEFGH###\n#8 r---k--r\n#7 -P------\n#6 --------\n#5 --------\n"
              "#4 --------\n#3 --------\n#2 ------p-\n#1 R---K--R\n");
}

// ---- parse_setboard ------------------------------------------------------------------

TEST(Setboard, StartPosition) {
    Position p{};
    int side = BLACK;
    ASSERT_TRUE(parse_setboard(START_POSITION_COMMAND, p, side));
    EXPECT_EQ(side, WHITE);
    EXPECT_EQ(p.words[WHITE], 0x000000000000FFFFULL);
    EXPECT_EQ(p.words[BLACK], 0xFFFF000000000000ULL);
    EXPECT_EQ(p.words[PAWN], 0x00FF00000000FF00ULL);
    EXPECT_EQ(p.words[KNIGHT], 0x4200000000000042ULL);
    EXPECT_EQ(p.words[BISHOP], 0x2400000000000024ULL);
    EXPECT_EQ(p.words[ROOK], 0x8100000000000081ULL);
    EXPECT_EQ(p.words[QUEEN], 0x0800000000000008ULL);
    EXPECT_EQ(p.words[KING], 0x1000000000000010ULL);
    EXPECT_EQ(p.words[EMPTY], 0u);
    EXPECT_EQ(p.words[CASTLING], 15u);
    EXPECT_EQ(p.words[KEY], START_KEY);
    const PieceCode back_rank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
    for (Square s = 0; s < 64; ++s) {
        const int rank = s / 8;
        const uint64_t expected = rank == 0 || rank == 7 ? uint64_t(back_rank[s % 8])
                                  : rank == 1 || rank == 6 ? uint64_t(PAWN)
                                                           : uint64_t(EMPTY);
        EXPECT_EQ(p.squares[s], expected) << "square " << s;
    }
}

TEST(Setboard, CastlingField) {
    const struct {
        const char* field;
        uint64_t rights;
    } cases[] = {
        {"KQkq", 15}, {"Kq", 9}, {"kq", 12}, {"KQ", 3}, {"K", 1}, {"Q", 2}, {"k", 4},
        {"q", 8},     {"-", 0},  {"qkQK", 15}, {"KK", 1}, {"xKz", 1}, {"abc", 0},
    };
    for (const auto& c : cases) {
        const Loaded s = load(std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + c.field + " - 0 1");
        EXPECT_EQ(s.p.words[CASTLING], c.rights) << c.field;
    }
}

TEST(Setboard, ActiveColour) {
    const struct {
        char letter;
        int before;
        int after;
    } cases[] = {
        {'w', BLACK, WHITE}, {'W', BLACK, WHITE}, {'b', WHITE, BLACK}, {'B', WHITE, BLACK},
        {'x', WHITE, WHITE}, {'x', BLACK, BLACK}, {'-', BLACK, BLACK},
    };
    for (const auto& c : cases) {
        Position p{};
        int side = c.before;
        const std::string line = std::string("setboard 4k3/8/8/8/8/8/8/4K3 ") + c.letter + " - - 0 1";
        ASSERT_TRUE(parse_setboard(line.c_str(), p, side)) << line;
        EXPECT_EQ(side, c.after) << line;
        // The key follows the colour taken.
        EXPECT_EQ(p.words[KEY], compute_key(p, c.after, NO_MOVE)) << line;
    }
}

TEST(Setboard, EnPassantFieldAddsTheFileTermOnlyWhenACaptureIsReady) {
    const PositionKey NONE = 0;
    const auto term = [](char file) { return Random64[RANDOM_EN_PASSANT + (file - 'a')]; };
    const struct {
        const char* fen;
        PositionKey expected_term;
    } cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", term('d')},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", NONE},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - e6 0 1", NONE},    // the pawn beside e5 is black
        {"4k3/8/8/3pP3/8/8/8/4K3 b - d6 0 1", NONE},    // black to move
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1", NONE},    // wrong rank for white
        {"4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1", term('d')},  // two capturers: one term
        {"4k3/8/8/p6P/8/8/8/4K3 w - a6 0 1", NONE},     // h5 is not beside a5
        {"4k3/8/8/P6p/8/8/8/4K3 w - h6 0 1", NONE},     // a5 is not beside h5
        {"4k3/8/8/6pP/8/8/8/4K3 w - g6 0 1", term('g')},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", term('e')},
        {"4k3/8/8/8/3pP3/8/8/4K3 w - e3 0 1", NONE},    // white to move
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e6 0 1", NONE},    // wrong rank for black
        {"4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1", term('a')},
        {"4k3/8/8/8/p6P/8/8/4K3 b - h3 0 1", NONE},     // a4 is not beside h4
        // Only the field's first two characters name the square; other text adds nothing.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6xyz 0 1", term('d')},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - z9 0 1", NONE},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d 0 1", NONE},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - D6 0 1", NONE},
    };
    for (const auto& c : cases) {
        const Loaded s = load(c.fen);
        EXPECT_EQ(s.p.words[KEY] ^ compute_key(s.p, s.side, NO_MOVE), c.expected_term) << c.fen;
    }
}

bool same_position(const Position& a, const Position& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Setboard, MoveCountersMayBeAnythingOrMissing) {
    const Loaded reference = load("r3k2r/pppq1ppp/8/3pP3/8/8/PPPQ1PPP/R3K2R w Kq d6 0 1");
    for (const char* counters : {"57 99", "0", "", "x y", "-5 0x10"}) {
        const Loaded s = load(std::string("r3k2r/pppq1ppp/8/3pP3/8/8/PPPQ1PPP/R3K2R w Kq d6 ") + counters);
        EXPECT_TRUE(same_position(s.p, reference.p)) << "'" << counters << "'";
        EXPECT_EQ(s.side, reference.side);
    }
}

TEST(Setboard, PlacementReading) {
    // Characters that are no FEN letters are skipped; nothing after the 64th square is read.
    const Loaded plain = load("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    for (const char* placement : {"4k3/8/8/8/8/8/8/4K3Q", "4k3/8/8/8/8/8/8/4K3/8/8", "4k3/8/8/8/8/8/8/4K3pp/pp",
                                  "4k3/8/8/8/8/8/8/4K3K",
                                  "4?k3/8/8/8/8/8/8/4K3", "4kx3/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K03"}) {
        const Loaded s = load(std::string(placement) + " w - - 0 1");
        EXPECT_TRUE(same_position(s.p, plain.p)) << placement;
    }
}

TEST(Setboard, RejectedLinesChangeNothing) {
    const char* lines[] = {
        "setboard",
        "setboard 4k3/8/8/8/8/8/8/4K3",
        "setboard 4k3/8/8/8/8/8/8/4K3 w",
        "setboard 4k3/8/8/8/8/8/8/4K3 w -",
        "setboard 4k3/8/8/8/8/8/4K3 w - - 0 1",    // seven ranks
        "setboard 4k3/8/8/8/8/8/8/4K2 w - - 0 1",  // first rank short
        "setboard 4k4/8/8/8/8/8/8/4K3 w - - 0 1",  // nine squares
        "setboard 44k/8/8/8/8/8/8/4K3 w - - 0 1",  // a piece after the eighth file
        "setboard 4k3/9/8/8/8/8/8/4K3 w - - 0 1",  // '9' is skipped: an empty rank
        "setboard 4k3//8/8/8/8/8/4K3 w - - 0 1",
        "setboard 4k3/7/8/8/8/8/8/4K3 w - - 0 1",
    };
    const Loaded before = load("r3k2r/pppq1ppp/8/3pP3/8/8/PPPQ1PPP/R3K2R b Kq - 0 1");
    for (const char* line : lines) {
        Position p = before.p;
        int side = before.side;
        EXPECT_FALSE(parse_setboard(line, p, side)) << line;
        EXPECT_TRUE(same_position(p, before.p)) << line;
        EXPECT_EQ(side, before.side) << line;
    }
}

TEST(Setboard, SettingUpTwiceLeavesNothingOfTheOldPosition) {
    const std::string first = "setboard r3k2r/pppq1ppp/2n2n2/3pP3/8/2N2N2/PPPQ1PPP/R3K2R w KQkq d6 0 1";
    const std::string second = "setboard 8/8/8/8/8/8/8/K6k b - - 0 1";
    Position fresh{};
    int fresh_side = WHITE;
    ASSERT_TRUE(parse_setboard(second.c_str(), fresh, fresh_side));

    Position reused{};
    int side = WHITE;
    ASSERT_TRUE(parse_setboard(first.c_str(), reused, side));
    ASSERT_TRUE(parse_setboard(second.c_str(), reused, side));
    EXPECT_TRUE(same_position(reused, fresh));
    EXPECT_EQ(side, BLACK);

    // Nor of whatever the record held before.
    Position garbage;
    std::memset(&garbage, 0xA5, sizeof garbage);
    ASSERT_TRUE(parse_setboard(second.c_str(), garbage, side));
    EXPECT_TRUE(same_position(garbage, fresh));
    EXPECT_EQ(fresh.words[CASTLING], 0u);
    EXPECT_EQ(fresh.words[WHITE], 1u);
    EXPECT_EQ(fresh.words[BLACK], 0x80u);
}

}  // namespace
}  // namespace korvan
