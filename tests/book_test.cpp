// Opening book: lookup in Polyglot files built here entry by entry, move
// conversion, the candidate rules, damaged files, and the shipped book.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "book/book.h"
#include "engine/input.h"
#include "game/state.h"
#include "search/search.h"
#include "engine_fixture.h"
#include "test_support.h"

namespace korvan {
namespace {

constexpr PositionKey START_KEY = 5060803636482931868ULL;
constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Square sq(const char* name) { return 8 * (name[1] - '1') + (name[0] - 'a'); }

// Polyglot move word of coordinate text ("e2e4"), with an optional promotion field.
uint16_t book_move(const char* text, int promotion = 0) {
    return uint16_t((promotion << 12) | (sq(text) << 6) | sq(text + 2));
}

struct Entry {
    PositionKey key;
    uint16_t move;
    uint16_t weight;
};

std::string encode(const std::vector<Entry>& entries) {
    std::string bytes;
    auto put = [&](uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bytes.push_back(char((v >> (8 * i)) & 0xFF));
    };
    for (const Entry& e : entries) {
        put(e.key, 8);
        put(e.move, 2);
        put(e.weight, 2);
        put(0xDEADBEEF, 4);  // learn: read, never used
    }
    return bytes;
}

// A book file on disk, installed as the engine's book for the object's lifetime.
class InstalledBook {
public:
    explicit InstalledBook(const std::string& bytes) : saved_(book_file) {
        static int counter = 0;
        path_ = testing::TempDir() + "korvan_book_" + std::to_string(getpid()) + "_" + std::to_string(counter++) +
                ".bin";
        std::FILE* out = std::fopen(path_.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        if (out) {
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
            std::fclose(out);
        }
        book_file = std::fopen(path_.c_str(), "rb");
        EXPECT_NE(book_file, nullptr);
    }
    explicit InstalledBook(const std::vector<Entry>& entries) : InstalledBook(encode(entries)) {}
    ~InstalledBook() {
        if (book_file) std::fclose(book_file);
        book_file = saved_;
        std::remove(path_.c_str());
    }
    InstalledBook(const InstalledBook&) = delete;
    InstalledBook& operator=(const InstalledBook&) = delete;

private:
    std::FILE* saved_;
    std::string path_;
};

struct Probe {
    Move move;
    std::string output;
};

class BookTest : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        load(START_FEN);
    }

    void load(const std::string& fen) {
        side_ = WHITE;
        ASSERT_TRUE(parse_fen(fen.c_str(), pos_, side_)) << fen;
    }

    Probe probe(Move previous = NO_MOVE) {
        const BookLookup lookup = look_up_book(pos_, pos_.squares, side_, previous);
        testing::internal::CaptureStdout();
        print_book_lookup(lookup);
        return {lookup.move, testing::internal::GetCapturedStdout()};
    }

    // The generated move with this identity, or NO_MOVE.
    Move generated(Move wanted, Move previous = NO_MOVE) {
        MoveList list;
        const int n = generate_moves(pos_, list, side_, previous, 0);
        for (int i = 0; i < n; ++i)
            if (same_move(list[i], wanted)) return list[i];
        return NO_MOVE;
    }

    Position pos_{};
    int side_ = WHITE;
};

Move plain(const char* text, PieceCode piece, PieceCode captured = EMPTY) {
    return build_move(sq(text), sq(text + 2), sq(text + 2), piece, piece, captured, 0);
}

// The start position's probe either finds e2e4 or reports the miss.
void expect_start_probe(const Probe& r, bool found, const char* name) {
    if (found) {
        EXPECT_EQ(r.move, plain("e2e4", PAWN)) << name;
        EXPECT_EQ(r.output, "# Bookmove:move e2e4\n") << name;
    } else {
        EXPECT_EQ(r.move, NO_MOVE) << name;
        EXPECT_EQ(r.output, "# No Scuh Book-KEY: 5060803636482931868\n") << name;
    }
}

// Candidates of one key: the heaviest wins, the earlier entry in the file among
// equals, weights are unsigned, weight 0 is no move, and neighbouring keys (one
// heavier entry just below and just above) are never candidates.
TEST_F(BookTest, HeaviestCandidateWinsFileOrderBreaksTies) {
    struct Case {
        std::vector<Entry> run;  // entries of the start key, in file order
        const char* expected;    // move text, or nullptr for no move
    };
    const Case cases[] = {
        {{{START_KEY, book_move("e2e4"), 10}, {START_KEY, book_move("d2d4"), 10}, {START_KEY, book_move("g1f3"), 5}},
         "e2e4"},
        {{{START_KEY, book_move("g1f3"), 5}, {START_KEY, book_move("d2d4"), 10}, {START_KEY, book_move("e2e4"), 10}},
         "d2d4"},
        {{{START_KEY, book_move("d2d4"), 32767}, {START_KEY, book_move("c2c4"), 65535}}, "c2c4"},
        {{{START_KEY, book_move("e2e4"), 0}, {START_KEY, book_move("g1f3"), 1}}, "g1f3"},
        {{{START_KEY, book_move("e2e4"), 0}, {START_KEY, book_move("d2d4"), 0}, {START_KEY, book_move("g1f3"), 0}},
         nullptr},
    };
    for (const Case& c : cases) {
        std::vector<Entry> entries = {{START_KEY - 1, book_move("b1c3"), 60000}};
        entries.insert(entries.end(), c.run.begin(), c.run.end());
        entries.push_back({START_KEY + 1, book_move("b2b3"), 60000});
        InstalledBook book(entries);
        const Probe r = probe();
        if (c.expected) {
            const std::string text = c.expected;
            const PieceCode piece = text == "g1f3" ? KNIGHT : PAWN;
            EXPECT_EQ(r.move, plain(c.expected, piece)) << text;
            EXPECT_EQ(r.output, "# Bookmove:move " + text + "\n");
        } else {
            EXPECT_EQ(r.move, NO_MOVE);
            EXPECT_EQ(r.output, "");
        }
    }
}

// Drawn by weights: over every draw below the total weight, each entry of
// the key is taken exactly as many times as it weighs (neighbouring keys and
// weight 0 never), and a key whose entries weigh nothing gives no move.
TEST_F(BookTest, DrawnMovesFollowTheWeights) {
    const std::vector<Entry> entries = {{START_KEY - 1, book_move("b1c3"), 60000},
                                        {START_KEY, book_move("e2e4"), 3},
                                        {START_KEY, book_move("a2a3"), 0},
                                        {START_KEY, book_move("d2d4"), 5},
                                        {START_KEY, book_move("g1f3"), 1},
                                        {START_KEY + 1, book_move("b2b3"), 60000}};
    InstalledBook book(entries);
    std::map<std::string, int> taken;
    for (uint64_t draw = 1000 * 9; draw < 1000 * 9 + 9; ++draw) {
        const BookLookup lookup = draw_book_move(pos_, pos_.squares, side_, NO_MOVE, draw);
        ASSERT_EQ(lookup.outcome, BookOutcome::FOUND);
        EXPECT_EQ(lookup.key, START_KEY);
        ++taken[korvan_test::move_text(lookup.move)];
    }
    EXPECT_EQ(taken, (std::map<std::string, int>{{"d2d4", 5}, {"e2e4", 3}, {"g1f3", 1}}));
    InstalledBook weightless(std::vector<Entry>{{START_KEY, book_move("e2e4"), 0}});
    EXPECT_EQ(draw_book_move(pos_, pos_.squares, side_, NO_MOVE, 7).outcome, BookOutcome::NO_WEIGHT);
}

// Where the key stands in the file, or that it is not there at all.
TEST_F(BookTest, BinarySearchFindsTheKeyAnywhereAndMissesOtherwise) {
    const Entry hit{START_KEY, book_move("e2e4"), 7};
    std::vector<Entry> many_below;
    for (int i = 40; i >= 1; --i) many_below.push_back({START_KEY - uint64_t(i) * 1000, book_move("a2a3"), 9});
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        bool found;
    };
    std::vector<Case> cases = {
        {"one entry", {hit}, true},
        {"first of two", {hit, {START_KEY + 5, book_move("a2a3"), 9}}, true},
        {"last of two", {{START_KEY - 5, book_move("a2a3"), 9}, hit}, true},
        {"only smaller keys", {{1, book_move("a2a3"), 9}, {START_KEY - 1, book_move("a2a3"), 9}}, false},
        {"only larger keys", {{START_KEY + 1, book_move("a2a3"), 9}, {~0ULL, book_move("a2a3"), 9}}, false},
        {"one smaller key", {{START_KEY - 1, book_move("a2a3"), 9}}, false},
        {"one larger key", {{START_KEY + 1, book_move("a2a3"), 9}}, false},
        {"gap between keys", {{START_KEY - 1, book_move("a2a3"), 9}, {START_KEY + 1, book_move("a2a3"), 9}}, false},
    };
    Case deep{"after 40 smaller keys", many_below, true};
    deep.entries.push_back(hit);
    deep.entries.push_back({START_KEY + 1, book_move("a2a3"), 9});
    cases.push_back(deep);
    Case above{"above 40 smaller keys", many_below, false};
    cases.push_back(above);

    for (const Case& c : cases) {
        InstalledBook book(c.entries);
        expect_start_probe(probe(), c.found, c.name);
    }
}

// The key comes from the position, side and previous move, not from the KEY word.
TEST_F(BookTest, ProbeKeysOnTheComputedKeyNotTheKeyWord) {
    InstalledBook book(std::vector<Entry>{{START_KEY, book_move("e2e4"), 1}});
    pos_.words[KEY] = 12345;
    EXPECT_EQ(probe().move, plain("e2e4", PAWN));
}

TEST_F(BookTest, NoBookFileIsReportedAtEveryProbe) {
    ASSERT_EQ(book_file, nullptr);
    for (int i = 0; i < 2; ++i) {
        const Probe r = probe();
        EXPECT_EQ(r.move, NO_MOVE);
        EXPECT_EQ(r.output, "# no book.bin found\n");
    }
}

// At most 100 entries of one key are read, counted from the found entry in file
// order; the 100th is a candidate, the 101st is not. Varying the number of
// smaller keys in front moves the binary search's last read around the found
// entry, so a probe that went on reading from wherever the search stopped
// (reading the found entry twice) would lose the 100th.
TEST_F(BookTest, OnlyTheFirstHundredEntriesOfAKeyAreCandidates) {
    for (int leading = 0; leading <= 9; ++leading) {
        std::vector<Entry> entries;
        for (int i = leading; i >= 1; --i) entries.push_back({START_KEY - uint64_t(i), book_move("h2h3"), 60000});
        for (int i = 1; i <= 99; ++i) entries.push_back({START_KEY, book_move("a2a3"), 1});
        entries.push_back({START_KEY, book_move("d2d4"), 2});   // 100th
        entries.push_back({START_KEY, book_move("e2e4"), 50});  // 101st
        entries.push_back({START_KEY + 1, book_move("h2h4"), 60000});
        InstalledBook book(entries);
        const Probe r = probe();
        EXPECT_EQ(r.move, plain("d2d4", PAWN)) << leading << " smaller keys in front";
        EXPECT_EQ(r.output, "# Bookmove:move d2d4\n") << leading << " smaller keys in front";
    }
}

// Only whole 16-byte entries exist; a file shorter than one entry misses.
TEST_F(BookTest, PartialTrailingEntryIsIgnored) {
    const std::string hit = encode({{START_KEY, book_move("e2e4"), 3}});
    // The first 15 bytes of a heavier entry of the same key.
    const std::string heavier = encode({{START_KEY, book_move("d2d4"), 900}}).substr(0, 15);
    struct Case {
        const char* name;
        std::string bytes;
        bool found;
    };
    const Case cases[] = {
        {"entry plus 7 stray bytes", hit + "\x01\x02\x03\x04\x05\x06\x07", true},
        {"entry plus 15 bytes of a heavier one", hit + heavier, true},
        {"smaller key plus entry plus partial", encode({{START_KEY - 1, book_move("a2a3"), 1}}) + hit + heavier, true},
        {"15 bytes", heavier, false},
        {"1 byte", "\x46", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        InstalledBook book(c.bytes);
        expect_start_probe(probe(), c.found, c.name);
    }
}

// Only a regular file is opened as a book, whatever its size, and without
// waiting: a named pipe with no writer must not block. Each case replaces a
// working book, which must be gone after a refused file.
TEST_F(BookTest, ReopenTakesRegularFilesOnly) {
    const std::string dir = testing::TempDir() + "korvan_reopen_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string good = dir + "/good.bin", short_file = dir + "/short.bin", partial = dir + "/partial.bin",
                      folder = dir + "/folder", pipe = dir + "/pipe";
    auto write = [](const std::string& path, const std::string& bytes) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr) << path;
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
    };
    const std::string hit = encode({{START_KEY, book_move("e2e4"), 3}});
    write(good, hit);
    write(short_file, hit.substr(0, 7));
    write(partial, hit + hit.substr(0, 9));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        BookOpening outcome;
        bool found;  // with a book open: does the start position's probe find e2e4?
    };
    const Case cases[] = {
        {dir + "/missing.bin", BookOpening::NOT_OPENED, false},
        {folder, BookOpening::FOLDER, false},
        {pipe, BookOpening::NOT_A_FILE, false},
        {"/dev/null", BookOpening::NOT_A_FILE, false},
        {short_file, BookOpening::OPENED, false},
        {partial, BookOpening::OPENED, true},
        {good + std::string(1, '\0') + "x", BookOpening::NOT_OPENED, false},  // a NUL: no file's name
    };
    for (const Case& c : cases) {
        ASSERT_EQ(reopen_book(good.c_str()), BookOpening::OPENED);
        EXPECT_EQ(reopen_book(c.path), c.outcome) << shown(c.path);
        if (c.outcome == BookOpening::OPENED) expect_start_probe(probe(), c.found, c.path.c_str());
        else EXPECT_EQ(book_file, nullptr) << shown(c.path);
    }
    if (book_file) std::fclose(book_file);
    book_file = nullptr;
    for (const std::string& path : {good, short_file, partial, pipe}) std::remove(path.c_str());
    rmdir(folder.c_str());
    rmdir(dir.c_str());
}

// A book of 2^31 entries (32 GiB, made up on the fly: entry i has key i): it
// is read whole, in both widths, past 2 GiB and up to its last entry.
ssize_t read_numbered_entries(void* cookie, char* buffer, size_t size) {
    auto* offset = static_cast<off64_t*>(cookie);
    const off64_t end = off64_t(1) << 35;
    size_t n = 0;
    for (; n < size && *offset < end; ++n, ++*offset) {
        const uint64_t entry = uint64_t(*offset / 16);
        const int at = int(*offset % 16);
        buffer[n] = at < 8 ? char(entry >> (8 * (7 - at))) : at == 11 ? char(1) : char(0);
    }
    return ssize_t(n);
}

int seek_numbered_entries(void* cookie, off64_t* position, int whence) {
    auto* offset = static_cast<off64_t*>(cookie);
    *offset = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? *offset : off64_t(1) << 35) + *position;
    *position = *offset;
    return 0;
}

TEST_F(BookTest, EveryEntryOfABookBeyond2GiBIsFound) {
    off64_t offset = 0;
    std::FILE* huge = fopencookie(&offset, "rb", {read_numbered_entries, nullptr, seek_numbered_entries, nullptr});
    ASSERT_NE(huge, nullptr);
    const uint64_t entries = uint64_t(1) << 31;
    for (const uint64_t key : {uint64_t(0), uint64_t(12345), (uint64_t(1) << 27) - 1, uint64_t(1) << 27,
                               (uint64_t(1) << 28) + 7, entries - 1}) {
        EXPECT_EQ(book_find_first(huge, key).key, key) << key;
        BookEntry next;
        ASSERT_EQ(book_read_entry(huge, next), key + 1 < entries ? 0 : 1) << key;  // the file stands after it
        if (key + 1 < entries) {
            EXPECT_EQ(next.key, key + 1) << key;
        }
    }
    EXPECT_NE(book_find_first(huge, entries).key, entries);
    std::fclose(huge);
}

// A real file beyond 2 GiB, opened by name: korvan32 opens it too, and an
// entry past 2 GiB is found. The file is sparse (a hole, then one entry), so
// it takes no room on disk; where the file system cannot hold it so, the test
// is skipped.
TEST_F(BookTest, BookFileBeyond2GiBOpensAndIsReadPastIt) {
    const std::string path = testing::TempDir() + "korvan_large_book_" + std::to_string(getpid()) + ".bin";
    const off64_t at = off64_t(1) << 31;  // entry 2^27, the first beyond 2 GiB
    const std::string entry = encode({{START_KEY, book_move("e2e4"), 1}});
    const int fd = open64(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    struct stat64 info;
    const bool written = ftruncate64(fd, at) == 0 && pwrite64(fd, entry.data(), entry.size(), at) == ssize_t(entry.size()) &&
                         fstat64(fd, &info) == 0;
    close(fd);
    if (!written || info.st_blocks * 512 > (off64_t(64) << 20)) {
        std::remove(path.c_str());
        GTEST_SKIP() << "the file system holds no sparse file of 2 GiB here";
    }
    ASSERT_EQ(reopen_book(path), BookOpening::OPENED);
    expect_start_probe(probe(), true, "entry past 2 GiB");
    std::fclose(book_file);
    book_file = nullptr;
    std::remove(path.c_str());
}

// Castling is written king-takes-rook; it becomes the generated castling word,
// which the driver then plays.
TEST_F(BookTest, CastlingEntriesBecomeTheEnginesCastlingMoves) {
    struct Case {
        const char* fen;
        const char* book_text;
        const char* engine_text;
    };
    const Case cases[] = {
        {"r3k2r/pppqbppp/2npbn2/4p3/4P3/2NPBN2/PPPQBPPP/R3K2R w KQkq - 0 1", "e1h1", "e1g1"},
        {"r3k2r/pppqbppp/2npbn2/4p3/4P3/2NPBN2/PPPQBPPP/R3K2R w KQkq - 0 1", "e1a1", "e1c1"},
        {"r3k2r/pppqbppp/2npbn2/4p3/4P3/2NPBN2/PPPQBPPP/R3K2R b KQkq - 0 1", "e8h8", "e8g8"},
        {"r3k2r/pppqbppp/2npbn2/4p3/4P3/2NPBN2/PPPQBPPP/R3K2R b KQkq - 0 1", "e8a8", "e8c8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.book_text);
        load(c.fen);
        const PositionKey key = compute_key(pos_, side_, NO_MOVE);
        InstalledBook book(std::vector<Entry>{{key, book_move(c.book_text), 1}});
        const Move expected = build_move(sq(c.engine_text), sq(c.engine_text + 2), sq(c.engine_text + 2), KING,
                                         KING, EMPTY, 0);

        const Probe r = probe();
        EXPECT_EQ(r.move, expected);
        EXPECT_EQ(r.output, std::string("# Bookmove:move ") + c.engine_text + "\n");
        EXPECT_NE(generated(expected), NO_MOVE);

        game.game_ply = 4;
        xboard_settings.move_time_budget_ms = 0;
        testing::internal::CaptureStdout();
        const Move played = search_root(pos_, side_, 1, NO_MOVE);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.output);
        EXPECT_TRUE(same_move(played, expected));
    }
}

// A diagonal pawn step from the fifth rank to an empty square takes the pawn
// behind the target; the key carries the en passant term of the double step.
TEST_F(BookTest, EnPassantEntryCapturesThePawnBehind) {
    struct Case {
        const char* fen;
        const char* double_step;
        const char* book_text;
        const char* victim;
    };
    const Case cases[] = {
        {"rnbqkbnr/1pppp1pp/p7/4Pp2/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", "f7f5", "e5f6", "f5"},
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 3", "e2e4", "d4e3", "e4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.book_text);
        load(c.fen);
        const Move previous =
            build_move(sq(c.double_step), sq(c.double_step + 2), sq(c.double_step + 2), PAWN, PAWN, EMPTY, 15);
        const PositionKey key = compute_key(pos_, side_, previous);
        ASSERT_NE(key, compute_key(pos_, side_, NO_MOVE));
        InstalledBook book(std::vector<Entry>{{key, book_move(c.book_text), 1}});

        const Probe r = probe(previous);
        const Move expected =
            build_move(sq(c.book_text), sq(c.book_text + 2), sq(c.victim), PAWN, PAWN, PAWN, 0);
        EXPECT_EQ(r.move, expected);
        EXPECT_EQ(r.output, std::string("# Bookmove:move ") + c.book_text + "\n");
        EXPECT_NE(generated(expected, previous), NO_MOVE);
    }
}

// A book keyed by the standard key knows the position after a capture on a
// corner, whose castling rights have lost that corner's right.
TEST_F(BookTest, PositionAfterACornerCaptureIsFound) {
    load("r3k2r/6P1/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const Move capture = generated(build_move(sq("g7"), sq("h8"), sq("h8"), PAWN, QUEEN, ROOK, 0));
    ASSERT_NE(capture, NO_MOVE);
    make_move(pos_, capture, side_, 1, NO_MOVE);
    side_ = BLACK;
    Position standard{};
    int standard_side = WHITE;
    ASSERT_TRUE(parse_fen("r3k2Q/8/8/8/8/8/8/R3K2R b KQq - 0 1", standard, standard_side));
    InstalledBook book(std::vector<Entry>{{standard.words[KEY], book_move("e8d7"), 1}});

    const Probe r = probe(capture);
    EXPECT_EQ(r.output, "# Bookmove:move e8d7\n");
    EXPECT_EQ(r.move, plain("e8d7", KING));
}

// Other conversions: captures, promotions (only the queen is ever generated),
// and the unused promotion codes.
TEST_F(BookTest, MoveConversion) {
    load("r3k3/1P6/8/8/8/8/8/4K2R w K - 0 1");
    struct Case {
        uint16_t book;
        Move expected;
    };
    const Case cases[] = {
        {0, NO_MOVE},
        {book_move("h1h8"), build_move(sq("h1"), sq("h8"), sq("h8"), ROOK, ROOK, EMPTY, CASTLE_WK)},
        {book_move("b7a8", 4), build_move(sq("b7"), sq("a8"), sq("a8"), PAWN, QUEEN, ROOK, CASTLE_WK)},
        {book_move("b7b8", 1), build_move(sq("b7"), sq("b8"), sq("b8"), PAWN, KNIGHT, EMPTY, CASTLE_WK)},
        {book_move("b7b8", 3), build_move(sq("b7"), sq("b8"), sq("b8"), PAWN, ROOK, EMPTY, CASTLE_WK)},
        {book_move("b7b8", 5), build_move(sq("b7"), sq("b8"), sq("b8"), PAWN, EMPTY, EMPTY, CASTLE_WK)},
        {book_move("b7b8", 7), build_move(sq("b7"), sq("b8"), sq("b8"), PAWN, EMPTY, EMPTY, CASTLE_WK)},
        {book_move("e1g1"), build_move(sq("e1"), sq("g1"), sq("g1"), KING, KING, EMPTY, CASTLE_WK)},
    };
    for (const Case& c : cases) EXPECT_EQ(book_move_to_move(pos_, pos_.squares, side_, c.book), c.expected) << c.book;
}

TEST_F(BookTest, BookIsAskedUpToPly32Only) {
    InstalledBook book(std::vector<Entry>{{START_KEY, book_move("e2e4"), 1}});
    xboard_settings.move_time_budget_ms = 0;
    for (int ply : {0, 32, 33}) {
        SCOPED_TRACE(ply);
        game.game_ply = ply;
        game.last_score = 77;
        testing::internal::CaptureStdout();
        const Move m = search_root(pos_, WHITE, 3, NO_MOVE);
        const std::string out = testing::internal::GetCapturedStdout();
        if (ply <= 32) {
            EXPECT_EQ(out, "# Bookmove:move e2e4\n");
            EXPECT_EQ(m, plain("e2e4", PAWN));
            EXPECT_EQ(game.last_score, 77);
        } else {
            EXPECT_EQ(out, std::string(PROGRESS_HEADER) + "\n");
            EXPECT_EQ(game.last_score, -INFINITE_SCORE);
        }
    }
}

// A book move the position does not allow is announced but not played.
TEST_F(BookTest, IllegalBookMoveIsNotPlayed) {
    InstalledBook book(std::vector<Entry>{{START_KEY, book_move("e2e5"), 1}});
    xboard_settings.move_time_budget_ms = 0;
    game.last_score = 77;
    MoveList list;
    generate_moves(pos_, list, WHITE, NO_MOVE, 0);
    testing::internal::CaptureStdout();
    const Move m = search_root(pos_, WHITE, 3, NO_MOVE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "# Bookmove:move e2e5\n" + std::string(PROGRESS_HEADER) + "\n");
    EXPECT_TRUE(same_move(m, list[0]));
    EXPECT_EQ(game.last_score, -INFINITE_SCORE);
}

// A real book knows the common openings; its answer is a legal move and the
// same at every probe.
TEST_F(BookTest, RealBookGivesLegalRepeatableMoves) {
    const char* path = KORVAN_DATA_DIR "/book-sample.bin";
    std::FILE* f = std::fopen(path, "rb");
    ASSERT_NE(f, nullptr) << "cannot read " << path;
    std::FILE* saved = book_file;
    book_file = f;
    const std::vector<std::vector<const char*>> lines = {{}, {"e2e4"}, {"d2d4"}, {"e2e4", "e7e5"}, {"d2d4", "d7d5"}};
    for (const auto& line : lines) {
        load(START_FEN);
        Move previous = NO_MOVE;
        std::string trace = "after";
        for (const char* text : line) {
            const Move m = generated(plain(text, PAWN), previous);
            ASSERT_NE(m, NO_MOVE) << text;
            make_move(pos_, m, side_, 1, previous);
            side_ = other_side(side_);
            previous = m;
            trace += std::string(" ") + text;
        }
        SCOPED_TRACE(trace);
        const Probe first = probe(previous);
        ASSERT_NE(first.move, NO_MOVE);
        char text[6];
        move_to_text(first.move, text);
        EXPECT_EQ(first.output, std::string("# Bookmove:move ") + text + "\n");
        EXPECT_NE(generated(first.move, previous), NO_MOVE);
        EXPECT_EQ(first.move >> 30, 0u);
        const Probe again = probe(previous);
        EXPECT_EQ(again.move, first.move);
        EXPECT_EQ(again.output, first.output);

        game.game_ply = int(line.size());
        testing::internal::CaptureStdout();
        const Move played = search_root(pos_, side_, 5, previous);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), first.output);
        EXPECT_TRUE(same_move(played, first.move));
    }
    std::fclose(f);
    book_file = saved;
}

}  // namespace
}  // namespace korvan
