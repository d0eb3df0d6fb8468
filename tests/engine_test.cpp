// The engine floor the faces stand on: the table's size rule, a new game,
// mate distances, searches and book look-ups that write nothing, and the
// reply expected after the engine's move.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "search/table.h"
#include "engine_fixture.h"
#include "test_support.h"

namespace korvan {
namespace {

class EngineFloor : public EngineStateTest {};

TEST_F(EngineFloor, TableSizesAreKeptWithinTheirBounds) {
    const struct {
        int64_t asked;
        int32_t kept;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {64, 64}, {2047, 2047}, {2048, 2047}, {int64_t(1) << 40, 2047}};
    for (const auto& c : cases) EXPECT_EQ(clamp_memory_mb(c.asked), c.kept) << c.asked;

    set_table_size(0, true);
    EXPECT_EQ(settings.memory_mb, 1);
    EXPECT_EQ(tt_entries, transposition_entries_for(1));
    tt_store(0x1234, NO_MOVE, 7, BOUND_EXACT, 3, 0);
    ASSERT_NE(tt_probe(0x1234), nullptr);
    empty_table(false);
    EXPECT_EQ(tt_probe(0x1234), nullptr);
    EXPECT_EQ(settings.memory_mb, 1);
    set_table_size(2, false);
    EXPECT_EQ(tt_entries, transposition_entries_for(2));
}

// Scores of a search whose root is key-history entry root: a side mated at
// entry p scores p - 30000.
TEST(MateDistance, CountsMovesFromTheRoot) {
    const struct {
        int score, root, moves;
    } cases[] = {
        {30000 - 1, 0, 1},     // mates at once
        {30000 - 3, 0, 2},     // mates with its second move
        {30000 - 9, 8, 1},     // the root counts from entry 8
        {-(30000 - 2), 0, -1}, // mated after its move and the mating reply
        {-(30000 - 6), 0, -3},
        {-(30000 - 134), 128, -3},
        {-(30000 - 6), 128, -1},  // carried from an earlier root: never less than a move, the sign kept
        {30000 - 5, 128, 1},
        {28976, 0, 0},  // the largest score that is no mate
        {-28976, 0, 0},
        {0, 0, 0},
        {-540, 5, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(mate_in_moves(c.score, c.root), c.moves) << c.score << " at " << c.root;
    EXPECT_TRUE(is_mate_score(28977));
    EXPECT_FALSE(is_mate_score(28976));
}

// A new game has no half-move played; its position stands at entry 0 of the
// key history by game ply, at the fixed root otherwise, with no entry below
// it that could recur.
TEST_F(EngineFloor, StartGameSetsThePositionAtItsRoot) {
    const korvan_test::FenPosition f = korvan_test::load_fen("4k3/8/8/8/4Pp2/8/8/4K3 b - e3 0 1");
    const Move double_step = build_move(12, 28, 28, PAWN, PAWN, EMPTY, 0);
    const struct {
        HistoryLayout layout;
        int root;
    } cases[] = {{HistoryLayout::GAME_PLY, 0}, {HistoryLayout::FIXED_ROOT, FIXED_ROOT_PLY}};
    for (const auto& c : cases) {
        game.game_ply = game.repetition_floor = game.plies_played = game.irreversible_plies = 17;
        start_game(f.p, f.side, double_step, c.layout);
        EXPECT_EQ(game.plies_played, 0) << c.root;
        EXPECT_EQ(game.irreversible_plies, 0) << c.root;
        EXPECT_EQ(game.game_ply, c.root);
        EXPECT_EQ(game.repetition_floor, c.root);
        EXPECT_EQ(game.side_to_move, BLACK);
        EXPECT_EQ(game.last_move, double_step);
        EXPECT_EQ(game.game_position.words[KEY], f.p.words[KEY]);
    }
}

// Without a reporter a search, with or without a book, and a look-up in the
// book write nothing on standard output: only the front ends speak.
TEST_F(EngineFloor, SearchesAndBookLookUpsWriteNothing) {
    std::FILE* book = std::fopen(KORVAN_DATA_DIR "/book-sample.bin", "rb");
    ASSERT_NE(book, nullptr);
    const char* fens[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                          "r3k2r/pppqbppp/2npbn2/4p3/4P3/2NPBN2/PPPQBPPP/R3K2R w KQkq - 0 1",
                          "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"};
    std::string written;
    for (std::FILE* file : {static_cast<std::FILE*>(nullptr), book}) {
        book_file = file;
        for (const char* fen : fens) {
            korvan_test::FenPosition f = korvan_test::load_fen(fen);
            SearchLimits limits;
            limits.depth_limit = 3;
            testing::internal::CaptureStdout();
            const BookLookup lookup = look_up_book(f.p, f.p.squares, f.side, NO_MOVE);
            const SearchResult result = search_with_limits(f.p, f.side, NO_MOVE, 0, limits);
            written += testing::internal::GetCapturedStdout();
            if (file && std::string(fen).rfind("rnbqkbnr", 0) == 0) {
                EXPECT_EQ(lookup.outcome, BookOutcome::FOUND);
                EXPECT_FALSE(result.searched);  // the book's move was played
            }
        }
    }
    book_file = nullptr;
    std::fclose(book);
    EXPECT_EQ(written, "");
}

// The reply expected after e2e4 from the start position: the search's line
// when it is of e2e4 and its reply is legal, else only a move the table
// proved (exact or lower bound) and that is legal; never a move whose entry
// is an upper bound. The game is left as it was.
TEST_F(EngineFloor, ExpectedReplyTakesTheLineOrAProvedTableMove) {
    const korvan_test::FenPosition f = korvan_test::load_fen(START_FEN);
    start_game(f.p, f.side, NO_MOVE, HistoryLayout::FIXED_ROOT);
    const Position root = game.game_position;
    const Move e2e4 = legal_move_named("e2e4"), d2d4 = legal_move_named("d2d4");
    // Black's moves, named on the board after e2e4.
    start_game(root, WHITE, NO_MOVE, HistoryLayout::FIXED_ROOT);
    make_move(game.game_position, e2e4, WHITE, 1, NO_MOVE);
    game.side_to_move = BLACK;
    game.last_move = e2e4;
    const uint64_t key = game.game_position.words[KEY];
    const Move c7c5 = legal_move_named("c7c5"), e7e5 = legal_move_named("e7e5"), g8f6 = legal_move_named("g8f6");
    start_game(root, WHITE, NO_MOVE, HistoryLayout::FIXED_ROOT);
    ASSERT_NE(c7c5, NO_MOVE);

    constexpr uint8_t NO_ENTRY = 7;
    const struct {
        const char* name;
        std::vector<Move> line;
        Move best;
        uint8_t bound;  // of the table's entry after e2e4
        Move table_move;
        Move expected;
    } cases[] = {
        {"the line's reply", {e2e4, c7c5}, e2e4, NO_ENTRY, NO_MOVE, c7c5},
        {"the line before the table", {e2e4, c7c5}, e2e4, BOUND_EXACT, e7e5, c7c5},
        {"a line of the move alone: the table", {e2e4}, e2e4, BOUND_EXACT, e7e5, e7e5},
        {"no line, a lower bound", {}, e2e4, BOUND_LOWER, e7e5, e7e5},
        {"no line, an upper bound", {}, e2e4, BOUND_UPPER, e7e5, NO_MOVE},
        {"a line of another move: the table", {d2d4, c7c5}, e2e4, BOUND_EXACT, e7e5, e7e5},
        {"an illegal reply in the line: the table", {e2e4, d2d4}, e2e4, BOUND_LOWER, g8f6, g8f6},
        {"an illegal table move", {}, e2e4, BOUND_EXACT, d2d4, NO_MOVE},
        {"nothing known", {}, e2e4, NO_ENTRY, NO_MOVE, NO_MOVE},
        {"no move", {e2e4, c7c5}, NO_MOVE, BOUND_EXACT, e7e5, NO_MOVE},
    };
    for (const auto& c : cases) {
        empty_table(false);
        if (c.bound != NO_ENTRY) tt_store(key, c.table_move, 0, c.bound, 5, 0);
        EXPECT_EQ(expected_reply(c.best, c.line.data(), int(c.line.size())), c.expected) << c.name;
        EXPECT_EQ(std::memcmp(&game.game_position, &root, sizeof root), 0) << c.name << ": the game is unchanged";
        EXPECT_EQ(game.side_to_move, WHITE) << c.name;
    }
}

}  // namespace
}  // namespace korvan
