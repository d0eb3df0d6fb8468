// The UCI front end's reading of "position" and "go": received moves of every
// kind (under-promotions included) against moves made directly on a board,
// the key history a search starts from, and the limits a go line asks for.
#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "test_support.h"
#include "engine/engine.h"
#include "uci/commands.h"

namespace korvan {
namespace {

using korvan_test::board_inconsistency;
using korvan_test::move_text;

std::vector<std::string> position_words(const std::string& setup, const std::vector<std::string>& moves) {
    std::vector<std::string> words = words_of("position " + setup);
    if (!moves.empty()) words.push_back("moves");
    words.insert(words.end(), moves.begin(), moves.end());
    return words;
}

// Every legal move of side with each queen promotion also offered as the
// three other pieces.
std::vector<Move> moves_with_every_promotion(Position& p, int side, Move previous) {
    MoveList list;
    const int count = generate_moves(p, list, side, previous, 0);
    std::vector<Move> moves;
    for (int i = 0; i < count; ++i) {
        moves.push_back(list[i]);
        if (move_piece(list[i]) == PAWN && move_placed(list[i]) == QUEEN)
            for (const PieceCode kind : {ROOK, BISHOP, KNIGHT}) moves.push_back(with_placed(list[i], kind));
    }
    return moves;
}

// What the game must hold after the moves: the same words and squares as the
// board the moves were made on directly, and a key as computed afresh.
void expect_game_is(const Position& expected, int side, Move last, const std::string& what) {
    const Position& p = game.game_position;
    for (int i = 0; i < POSITION_WORDS; ++i) EXPECT_EQ(p.words[i], expected.words[i]) << what << ", word " << i;
    EXPECT_TRUE(std::equal(std::begin(p.squares), std::end(p.squares), std::begin(expected.squares))) << what;
    EXPECT_EQ(game.side_to_move, side) << what;
    EXPECT_EQ(game.last_move, last) << what;
    EXPECT_EQ(board_inconsistency(p), "") << what;
    EXPECT_EQ(p.words[KEY], compute_key(p, side, last)) << what;
}

class UciPositionTest : public EngineStateTest {};

// Each received promotion places its piece, whatever the letter's case or an
// "=" before it, with or without a capture, for either side.
TEST_F(UciPositionTest, ReceivedPromotionsPlaceTheirPiece) {
    struct Case {
        const char* fen;
        const char* move;
        const char* target;
        PieceCode placed;
    };
    const Case cases[] = {
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "a8", QUEEN},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8r", "a8", ROOK},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8B", "a8", BISHOP},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8=n", "a8", KNIGHT},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", "b8", KNIGHT},
        {"4k3/8/8/8/8/8/2p5/3QK3 b - - 0 1", "c2d1b", "d1", BISHOP},
        {"4k3/8/8/8/8/8/2p5/3QK3 b - - 0 1", "c2d1=R", "d1", ROOK},
        {"4k3/8/8/8/8/8/2p5/4K3 b - - 0 1", "c2c1n", "c1", KNIGHT},
    };
    for (const Case& c : cases) {
        command_position(position_words(std::string("fen ") + c.fen, {c.move}));
        const Square to = parse_square(c.target);
        EXPECT_EQ(game.game_position.squares[to], uint64_t(c.placed)) << c.fen << " " << c.move;
        EXPECT_EQ(board_inconsistency(game.game_position), "") << c.move;
        EXPECT_EQ(game.plies_played, 1) << c.move;
    }
    // Text that names no promotion, or a promotion where there is none, is no move.
    for (const char* bad : {"a7a8", "a7a8k", "a7a8qq", "a7a8=", "e1e2q", "e1e2=q"}) {
        command_position(position_words("fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1", {bad}));
        EXPECT_EQ(game.plies_played, 0) << bad;
    }
}

// Random games full of promotions, sent as one position command, end on the
// board the same moves give when made directly.
TEST_F(UciPositionTest, RandomGamesReplayExactly) {
    const char* starts[] = {
        "startpos",
        "fen 1n2k1n1/PP4PP/8/8/8/8/pp4pp/1N2K1N1 w - - 0 1",
        "fen r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R b KQkq - 0 1",
    };
    std::mt19937 random(20261220);
    int under_promotions = 0;
    for (int game_number = 0; game_number < 60; ++game_number) {
        const std::string setup = starts[game_number % 3];
        game.plies_played = -1;
        command_position(words_of("position " + setup));
        ASSERT_EQ(game.plies_played, 0) << setup;
        Position p = game.game_position;
        int side = game.side_to_move;
        Move last = game.last_move;
        std::vector<std::string> texts;
        for (int ply = 0; ply < 120; ++ply) {
            const std::vector<Move> moves = moves_with_every_promotion(p, side, last);
            if (moves.empty()) break;
            const Move m = moves[random() % moves.size()];
            std::string text = move_text(m);
            if (move_placed(m) != move_piece(m) && move_piece(m) == PAWN) {
                under_promotions += move_placed(m) != QUEEN;
                if (random() % 2) text[4] = char(text[4] - 'a' + 'A');
            }
            texts.push_back(text);
            make_move(p, m, side, 1, last);
            last = m;
            side = other_side(side);
        }
        command_position(position_words(setup, texts));
        expect_game_is(p, side, last, setup + " game " + std::to_string(game_number));
        EXPECT_EQ(game.plies_played, int(texts.size()));
        if (HasFailure()) return;
    }
    EXPECT_GT(under_promotions, 50);
}

// The search starts at the fixed root entry, with the positions since the
// last capture or pawn move just below it and nothing further down, however
// long the game.
TEST_F(UciPositionTest, HistoryKeepsTheRepeatableTailBelowAFixedRoot) {
    std::vector<std::string> moves = {"e2e4", "e7e5", "g1f3", "b8c6", "f3e5", "c6e5"};  // the last is a capture
    const std::vector<std::string> shuffle = {"b1c3", "g8f6", "c3b1", "f6g8"};
    for (int i = 0; i < 300; ++i) moves.push_back(shuffle[i % 4]);  // 300 plies without capture or pawn move
    command_position(position_words("startpos", moves));
    ASSERT_EQ(game.plies_played, int(moves.size()));
    EXPECT_EQ(game.game_ply, FIXED_ROOT_PLY);

    // The same game made move by move: the keys of its last FIXED_ROOT_PLY
    // positions before the current one.
    command_position(words_of("position startpos"));
    std::vector<PositionKey> keys;
    while (keys.size() < moves.size()) {
        keys.push_back(compute_key(game.game_position, game.side_to_move, game.last_move));
        command_position(position_words("startpos", std::vector<std::string>(moves.begin(), moves.begin() + keys.size())));
    }
    command_position(position_words("startpos", moves));
    for (int i = 0; i < FIXED_ROOT_PLY; ++i)
        EXPECT_EQ(KeyHistory[i], keys[keys.size() - FIXED_ROOT_PLY + i]) << "entry " << i;

    // After a capture only the positions since it remain.
    const std::vector<std::string> short_game = {"e2e4", "d7d5", "e4d5", "g8f6", "b1c3", "f6g8"};
    command_position(position_words("startpos", short_game));
    EXPECT_EQ(game.game_ply, FIXED_ROOT_PLY);
    for (int i = 0; i < FIXED_ROOT_PLY - 3; ++i) EXPECT_EQ(KeyHistory[i], 0u) << "entry " << i;
    command_position(position_words("startpos", std::vector<std::string>(short_game.begin(), short_game.begin() + 3)));
    const PositionKey after_capture = compute_key(game.game_position, game.side_to_move, game.last_move);
    command_position(position_words("startpos", short_game));
    EXPECT_EQ(KeyHistory[FIXED_ROOT_PLY - 3], after_capture);
}

// Placement letters and side letters that a FEN does not have refuse the
// position; the game stays as it was.
TEST_F(UciPositionTest, UnknownFenLettersAreRefused) {
    command_position(position_words("startpos", {"e2e4"}));
    const Position before = game.game_position;
    for (const char* fen : {"rnbqkbnrXYZ/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq - 0 1",
                            "rnbqkbnr/pppp.ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}) {
        command_position(words_of(std::string("position fen ") + fen));
        EXPECT_TRUE(std::equal(std::begin(before.words), std::end(before.words), std::begin(game.game_position.words)))
            << fen;
        EXPECT_EQ(game.side_to_move, BLACK) << fen;
    }
}

// Castling written as the king taking its own rook is castling where the
// king stands on its square with that right and its rook on the corner: the
// game is the one the king's two-square move gives, also where only the rules
// allow it (the rook's square attacked). Elsewhere the text is no move.
TEST_F(UciPositionTest, KingTakingItsOwnRookIsCastling) {
    const struct {
        const char* fen;
        const char* written;
        const char* meant;  // nullptr: refused
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", "e8g8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "e8c8"},
        {"r3k2r/p6p/8/8/8/8/P6P/R3K2R w KQkq - 0 1", "E1H1", "e1g1"},
        {"r3k2r/p6p/8/8/8/8/P6P/R3K2R b KQkq - 0 1", "e8A8", "e8c8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1h1", nullptr},     // no right
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e1h1", nullptr},    // not White's move
        {"r3k2r/8/8/8/8/8/8/R4K1R w kq - 0 1", "f1h1", nullptr},      // the king not on its square
        {"r3k2r/8/8/8/8/8/8/R3KB1R w KQkq - 0 1", "e1h1", nullptr},   // a piece between
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "e1h1", nullptr},  // crossing an attacked square
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1q", nullptr},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1=q", nullptr},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.fen) + " " + c.written;
        const std::string setup = std::string("fen ") + c.fen;
        if (!c.meant) {
            command_position(position_words(setup, {c.written}));
            EXPECT_FALSE(uci_position_taken) << what;
            EXPECT_EQ(game.plies_played, 0) << what;
            continue;
        }
        command_position(position_words(setup, {c.meant}));
        ASSERT_EQ(game.plies_played, 1) << what;
        const Position expected = game.game_position;
        const int side = game.side_to_move;
        const Move last = game.last_move;
        command_position(position_words(setup, {c.written}));
        EXPECT_TRUE(uci_position_taken) << what;
        expect_game_is(expected, side, last, what);
        EXPECT_EQ(move_text(game.last_move), c.meant) << what;
    }
}

// A position line is taken whole, or the game it leaves is not the front
// end's: a refused setup keeps the game before it, and an illegal move (or a
// word other than "moves" after the setup) cuts the moves short there.
TEST_F(UciPositionTest, OnlyAPositionTakenWholeIsTheFrontEndsGame) {
    const struct {
        const char* line;
        bool taken;
        int plies;  // -1: the game before it stays
    } cases[] = {
        {"position startpos", true, 0},
        {"position startpos moves", true, 0},
        {"position startpos moves e2e4 e7e5", true, 2},
        {"position startpos moves e2e4 zz e7e5", false, 1},
        {"position startpos moves e2e4 e7e5 e1e3", false, 2},
        {"position startpos e2e4", false, 0},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1", true, 0},  // a right dropped
        {"position fen 8/8/8 w - - 0 1 moves e2e4", false, -1},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2 e8e7", true, 2},
        {"position", false, -1},
        {"position middle", false, -1},
    };
    for (const auto& c : cases) {
        command_position(words_of("position startpos moves d2d4"));
        ASSERT_TRUE(uci_position_taken);
        command_position(words_of(c.line));
        EXPECT_EQ(uci_position_taken, c.taken) << c.line;
        EXPECT_EQ(game.plies_played, c.plies < 0 ? 1 : c.plies) << c.line;
    }
}

// The generator makes queen promotions only and castles only with the rook's
// square unattacked: such received moves are legal, but the reference search
// never plays them. The modern search plays every legal move.
TEST_F(UciPositionTest, LegalMovesTheSearchCannotPlay) {
    const struct {
        const char* fen;
        const char* move;
        bool searchable;
    } cases[] = {
        {"8/P7/8/8/8/8/1k6/4K3 w - - 0 1", "a7a8q", true},
        {"8/P7/8/8/8/8/1k6/4K3 w - - 0 1", "a7a8n", false},
        {"8/P7/8/8/8/8/1k6/4K3 w - - 0 1", "a7a8r", false},
        {"8/P7/8/8/8/8/1k6/4K3 w - - 0 1", "e1d1", true},
        {"4k2r/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},  // h1 attacked
        {"4k2r/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", false},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", true},
    };
    for (const auto& c : cases) {
        command_position(words_of(std::string("position fen ") + c.fen));
        const Move m = legal_move_named(c.move);
        ASSERT_NE(m, NO_MOVE) << c.fen << " " << c.move;
        EXPECT_EQ(searchable_move(m, false), c.searchable) << c.fen << " " << c.move;
        EXPECT_TRUE(searchable_move(m, true)) << c.fen << " " << c.move;
    }
}

TEST(UciGo, WordsAreReadInAnyMixAndAfterSearchmoves) {
    struct Case {
        const char* line;
        int64_t wtime, btime, winc, depth, nodes, movetime, moves_to_go;
        bool infinite;
    };
    constexpr int64_t NONE = GoRequest::NOT_GIVEN;
    const Case cases[] = {
        {"go", NONE, NONE, 0, 96, -1, -1, 0, false},
        {"go searchmoves e2e4 wtime 1000 btime 900", 1000, 900, 0, 96, -1, -1, 0, false},
        {"go searchmoves e2e4 d2d4 depth 5 winc 10", NONE, NONE, 10, 5, -1, -1, 0, false},
        {"go wtime 1 searchmoves a2a3 movestogo 7 btime 2", 1, 2, 0, 96, -1, -1, 7, false},
        {"go mate 3 nodes 5000", NONE, NONE, 0, 96, 5000, -1, 0, false},
        {"go infinite searchmoves e2e4 depth 3", NONE, NONE, 0, 3, -1, -1, 0, true},
        {"go ponder wtime 500 btime 500 winc 5 binc 5", 500, 500, 5, 96, -1, -1, 0, true},
        {"go movetime 300 depth 4", NONE, NONE, 0, 4, -1, 300, 0, false},
        {"go nodes -5 movetime -1 depth 1", NONE, NONE, 0, 1, -1, -1, 0, false},
    };
    for (const Case& c : cases) {
        const GoRequest go = parse_go(words_of(c.line));
        EXPECT_EQ(go.time[WHITE], c.wtime) << c.line;
        EXPECT_EQ(go.time[BLACK], c.btime) << c.line;
        EXPECT_EQ(go.inc[WHITE], c.winc) << c.line;
        EXPECT_EQ(go.depth, c.depth) << c.line;
        EXPECT_EQ(go.nodes, c.nodes) << c.line;
        EXPECT_EQ(go.movetime, c.movetime) << c.line;
        EXPECT_EQ(go.moves_to_go, c.moves_to_go) << c.line;
        EXPECT_EQ(go.infinite, c.infinite) << c.line;
    }
}

// Only a search under the clock alone plans its time (a ponder search too,
// for after its hit); a fixed movetime and a depth, node or mate limit keep
// their deadlines as limits. The plan's clock starts at the line's arrival.
TEST(UciGo, OnlyASearchUnderTheClockAlonePlansItsTime) {
    const struct {
        const char* line;
        bool planned;
    } cases[] = {
        {"go wtime 60000 btime 60000 winc 600 binc 600", true},
        {"go wtime 1000 btime 1000 movestogo 5", true},
        {"go ponder wtime 1000 btime 1000", true},
        {"go wtime 1000 searchmoves e2e4 d2d4", true},
        {"go btime 1000", false},  // not White's clock
        {"go movetime 300", false},
        {"go movetime 300 wtime 1000", false},
        {"go depth 6 wtime 1000", false},
        {"go nodes 5000 wtime 1000", false},
        {"go mate 3 wtime 1000", false},
        {"go infinite", false},
        {"go", false},
    };
    for (const auto& c : cases) {
        const SearchLimits limits = limits_of(parse_go(words_of(c.line)), WHITE, 1234, 30, 20);
        EXPECT_EQ(limits.plan_time, c.planned) << c.line;
        EXPECT_EQ(limits.clock_start_ms, 1234) << c.line;
    }
}

// A go may play from the book when it asks for a move of a game: under a
// clock (whatever limit is added to it) or with no limit at all. Analysis
// never does: infinite, searchmoves, mate, anything while UCI_AnalyseMode is
// on, and a movetime, depth or node limit without a clock. A ponder search
// goes as the search it stands for.
TEST(UciGo, OnlyAMoveOfAGamePlaysFromTheBook) {
    const struct {
        const char* line;
        bool analysing;
        bool book;
    } cases[] = {
        {"go wtime 60000 btime 60000 winc 500 binc 500", false, true},
        {"go btime 1000", false, true},
        {"go wtime 60000 btime 60000 depth 6", false, true},  // as GNOME Chess sends it
        {"go wtime 60000 btime 60000 movestogo 20 nodes 5000", false, true},
        {"go wtime 60000 btime 60000 movetime 3000", false, true},
        {"go", false, true},
        {"go ponder wtime 60000 btime 60000", false, true},
        {"go ponder", false, true},
        {"go infinite", false, false},
        {"go infinite wtime 60000 btime 60000", false, false},
        {"go movetime 3000", false, false},  // as ChessX analyses
        {"go depth 12", false, false},
        {"go nodes 100000", false, false},
        {"go ponder depth 8", false, false},
        {"go mate 3", false, false},
        {"go mate 3 wtime 60000 btime 60000", false, false},
        {"go wtime 60000 btime 60000 searchmoves e2e4 d2d4", false, false},
        {"go searchmoves e2e4", false, false},
        {"go wtime 60000 btime 60000", true, false},
        {"go ponder wtime 60000 btime 60000", true, false},
        {"go", true, false},
    };
    own_book = true;
    for (const auto& c : cases) {
        analyse_mode = c.analysing;
        EXPECT_EQ(limits_of(parse_go(words_of(c.line)), WHITE, 0, 30, 20).use_book, c.book)
            << c.line << (c.analysing ? " (analysing)" : "");
    }
    analyse_mode = false;
    own_book = false;
    EXPECT_FALSE(limits_of(parse_go(words_of("go wtime 60000 btime 60000")), WHITE, 0, 30, 20).use_book);
    own_book = true;
}

// Move Overhead comes off every budget, never turning one negative or empty.
TEST(UciGo, MoveOverheadComesOffEveryBudget) {
    GoRequest fixed = parse_go(words_of("go movetime 300"));
    EXPECT_EQ(limits_of(fixed, WHITE, 1000, 30, 20).hard_deadline_ms, 1270);
    EXPECT_EQ(limits_of(fixed, WHITE, 1000, 0, 20).hard_deadline_ms, 1300);
    EXPECT_EQ(limits_of(fixed, WHITE, 1000, 5000, 20).hard_deadline_ms, 1150);  // never more than half
    fixed = parse_go(words_of("go movetime 0"));
    EXPECT_EQ(limits_of(fixed, WHITE, 1000, 30, 20).hard_deadline_ms, 1001);

    // A clock with an increment of 10 ms, worked out by hand: the usable clock
    // is the clock less the overhead, at least an eighth of it; of that a
    // margin (a tenth, at least 10 ms or half, at most 50 ms) is never
    // planned for; the rest, spread over 40 moves plus three quarters of the
    // increment, is the soft limit, at most half the rest, and the hard limit
    // is four soft ones, at most a fifth of the rest or three quarters of the
    // increment, the larger; an empty clock gives 0 and 0.
    const struct {
        int64_t clock, overhead, usable, soft, hard;
    } cases[] = {
        {-50, 0, -6, 0, 0},        {-50, 30, -6, 0, 0},        {-50, 100, -6, 0, 0},       {-50, 5000, -6, 0, 0},
        {0, 0, 0, 0, 0},           {0, 30, 0, 0, 0},           {0, 100, 0, 0, 0},          {0, 5000, 0, 0, 0},
        {5, 0, 5, 1, 3},           {5, 30, 0, 0, 0},           {5, 100, 0, 0, 0},          {5, 5000, 0, 0, 0},
        {40, 0, 40, 7, 7},        {40, 30, 10, 2, 5},         {40, 100, 5, 1, 3},         {40, 5000, 5, 1, 3},
        {120, 0, 120, 9, 21},      {120, 30, 90, 9, 16},       {120, 100, 20, 5, 7},      {120, 5000, 15, 4, 7},
        {1000, 0, 1000, 30, 120},  {1000, 30, 970, 30, 120},   {1000, 100, 900, 28, 112},  {1000, 5000, 125, 9, 22},
        {60000, 0, 60000, 1505, 6020}, {60000, 30, 59970, 1505, 6020}, {60000, 100, 59900, 1503, 6012},
        {60000, 5000, 55000, 1380, 5520},
    };
    for (const auto& c : cases) {
        const GoRequest go = parse_go(words_of("go wtime " + std::to_string(c.clock) + " btime 1 winc 10"));
        const SearchLimits limits = limits_of(go, WHITE, 0, c.overhead, 20);
        EXPECT_EQ(usable_clock_ms(c.clock, c.overhead), c.usable) << c.clock << " " << c.overhead;
        EXPECT_EQ(limits.soft_deadline_ms, c.soft) << c.clock << " " << c.overhead;
        EXPECT_EQ(limits.hard_deadline_ms, c.hard) << c.clock << " " << c.overhead;
        if (c.clock > 0) {
            EXPECT_LE(c.hard, std::max(c.clock - c.overhead, c.clock / 2)) << c.clock << " " << c.overhead;
        }
    }
    EXPECT_EQ(usable_clock_ms(1000, 30), 970);
    EXPECT_EQ(usable_clock_ms(100, 200), 12);  // the floor: an eighth of the clock
    EXPECT_LE(usable_clock_ms(-40, 30), 0);  // an empty clock stays empty
    const GoRequest none = parse_go(words_of("go infinite wtime 10"));
    EXPECT_EQ(limits_of(none, WHITE, 0, 30, 20).hard_deadline_ms, INT64_MAX);
}

}  // namespace
}  // namespace korvan

namespace korvan {
namespace {

// What each Hash setting gives, as the info string after "setoption name
// Hash" says: entries counted at 32 bytes (28 in korvan32) and rounded down to
// a power of two, kept in 16 bytes each.
TEST(UciOptions, HashSettingNamesItsTable) {
    struct Case {
        int32_t mb;
        const char* text;
    };
    const Case cases[] = {
#if KORVAN_32BIT
        {1, "Hash 1 MB gives a table of 32768 entries in 512 KB of memory"},
        {64, "Hash 64 MB gives a table of 2097152 entries in 32 MB of memory, as does every value from 56 to 111"},
        {112, "Hash 112 MB gives a table of 4194304 entries in 64 MB of memory, as does every value from 112 to 223"},
        {1024, "Hash 1024 MB gives a table of 33554432 entries in 512 MB of memory, as does every value from 896 to 1791"},
        {2047, "Hash 2047 MB gives a table of 67108864 entries in 1024 MB of memory, as does every value from 1792 to 2047"},
#else
        {1, "Hash 1 MB gives a table of 32768 entries in 512 KB of memory"},
        {64, "Hash 64 MB gives a table of 2097152 entries in 32 MB of memory, as does every value from 64 to 127"},
        {112, "Hash 112 MB gives a table of 2097152 entries in 32 MB of memory, as does every value from 64 to 127"},
        {1024, "Hash 1024 MB gives a table of 33554432 entries in 512 MB of memory, as does every value from 1024 to 2047"},
        {2047, "Hash 2047 MB gives a table of 33554432 entries in 512 MB of memory, as does every value from 1024 to 2047"},
#endif
    };
    for (const Case& c : cases) EXPECT_EQ(table_description(c.mb), c.text);
    // Every setting lies in the range its text names, and the ranges tile 1 to 2047.
    int32_t next = MIN_MEMORY_MB;
    while (next <= MAX_MEMORY_MB) {
        const std::string text = table_description(next);
        const size_t from = text.find("from ");
        const int32_t high = from == std::string::npos ? next : std::stoi(text.substr(text.find(" to ", from) + 4));
        if (from != std::string::npos) {
            EXPECT_EQ(std::stoi(text.substr(from + 5)), next) << text;
        }
        const std::string last = table_description(high);
        EXPECT_EQ(last.substr(last.find(" MB gives")), text.substr(text.find(" MB gives"))) << text;
        next = high + 1;
    }
    EXPECT_EQ(next, MAX_MEMORY_MB + 1);
}

}  // namespace
}  // namespace korvan
