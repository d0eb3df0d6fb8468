#include "book/book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/board.h"
#include "board/notation.h"

namespace korvan {

std::FILE* book_file = nullptr;

namespace {

// Only a regular file is a book: a named pipe would block until some writer
// came, and a folder or a device reads as nothing or forever. The file is
// opened without waiting and looked at before it is used; its size is not
// checked, since the reader takes only the whole entries at its start.
BookOpening open_book_file(const char* path, std::FILE*& file) {
    file = nullptr;
    const int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return BookOpening::NOT_OPENED;
    struct stat info;
    BookOpening result = BookOpening::OPENED;
    if (fstat(fd, &info) != 0) result = BookOpening::NOT_OPENED;
    else if (S_ISDIR(info.st_mode)) result = BookOpening::FOLDER;
    else if (!S_ISREG(info.st_mode)) result = BookOpening::NOT_A_FILE;
    else if (fcntl(fd, F_SETFL, 0) != 0 || !(file = fdopen(fd, "rb"))) result = BookOpening::NOT_OPENED;
    if (!file) close(fd);
    return result;
}

}  // namespace

void open_book() { open_book_file(BOOK_FILE_NAME, book_file); }

BookOpening reopen_book(std::string_view path) {
    if (book_file) std::fclose(book_file);
    book_file = nullptr;
    if (path.find('\0') != std::string_view::npos) return BookOpening::NOT_OPENED;
    return open_book_file(std::string(path).c_str(), book_file);
}

int book_read_uint(std::FILE* f, int n, uint64_t& value) {
    value = 0;
    for (int i = 0; i < n; ++i) {
        const int c = std::fgetc(f);
        if (c == EOF) return 1;
        value = value * 256 + uint64_t(c);
    }
    return 0;
}

int book_read_entry(std::FILE* f, BookEntry& entry) {
    uint64_t v;
    if (book_read_uint(f, 8, v)) return 1;
    entry.key = v;
    if (book_read_uint(f, 2, v)) return 1;
    entry.move = uint16_t(v);
    if (book_read_uint(f, 2, v)) return 1;
    entry.weight = uint16_t(v);
    if (book_read_uint(f, 4, v)) return 1;
    entry.learn = uint32_t(v);
    return 0;
}

namespace {

// Positions the file at entry number index: offsets of 64 bits in both
// widths (off_t is 64-bit throughout the build), so a book of any size is
// read whole.
static_assert(sizeof(off_t) == 8, "book offsets need 64 bits");
bool seek_entry(std::FILE* f, int64_t index) { return fseeko(f, off_t(index * 16), SEEK_SET) == 0; }

}  // namespace

BookEntry book_find_first(std::FILE* f, uint64_t key) {
    const BookEntry miss{key + 1, 0, 0, 0};
    if (fseeko(f, 0, SEEK_END) != 0) return miss;
    const off_t size = ftello(f);
    // Only whole 16-byte entries count; a trailing partial entry does not exist.
    if (size < 16) return miss;
    int64_t hi = int64_t(size / 16) - 1;
    int64_t lo = -1;
    BookEntry best;
    if (!seek_entry(f, hi) || book_read_entry(f, best)) return miss;
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        BookEntry e;
        if (!seek_entry(f, mid) || book_read_entry(f, e)) return miss;
        if (e.key < key) {
            lo = mid;
        } else {
            best = e;
            hi = mid;
        }
    }
    // Leave the file at the entry after the one found, where gathering goes on.
    seek_entry(f, hi + 1);
    return best;
}

int compare_weight(const BookEntry& a, const BookEntry& b) { return int(b.weight) - int(a.weight); }

Move book_move_to_move(const Position& p, const uint64_t* squares, int side, uint16_t book_move) {
    if (book_move == 0) return NO_MOVE;
    const Square to = book_move & 63;
    const Square from = (book_move >> 6) & 63;
    const int promotion = (book_move >> 12) & 7;
    const PieceCode piece = PieceCode(squares[from]);
    const uint64_t castling = p.words[CASTLING];

    const int distance = from > to ? from - to : to - from;
    if (piece == KING && (distance == 3 || distance == 4)) {
        Square king_to = -1;
        if (from == 4 && to == 7) king_to = 6;
        if (from == 4 && to == 0) king_to = 2;
        if (from == 60 && to == 63) king_to = 62;
        if (from == 60 && to == 56) king_to = 58;
        if (king_to >= 0) return build_move(from, king_to, king_to, KING, KING, EMPTY, castling);
    }
    if (piece == PAWN && squares[to] == EMPTY && distance != 8) {
        const bool fifth_rank = side == WHITE ? from / 8 == 4 : from / 8 == 3;
        const Square capture_square = side == WHITE ? to - 8 : to + 8;
        // A capture square off the board comes only from a corrupt entry; such a
        // move is read as a plain one and matches no legal move.
        if (fifth_rank && capture_square >= 0 && capture_square < 64)
            return build_move(from, to, capture_square, PAWN, PAWN, PieceCode(squares[capture_square]), castling);
    }
    PieceCode placed = piece;
    if (piece == PAWN && promotion != 0) {
        static const PieceCode kinds[8] = {EMPTY, KNIGHT, BISHOP, ROOK, QUEEN, EMPTY, EMPTY, EMPTY};
        placed = kinds[promotion];
    }
    return build_move(from, to, to, piece, placed, PieceCode(squares[to]), castling);
}

namespace {

// Reads the key's entries (at most BOOK_MAX_CANDIDATES, in the file's order)
// into candidates; the outcome is NO_FILE or NO_KEY when there are none.
BookOutcome gather_candidates(uint64_t key, BookEntry* candidates, int& count) {
    count = 0;
    if (!book_file) return BookOutcome::NO_FILE;
    candidates[0] = book_find_first(book_file, key);
    if (candidates[0].key != key) return BookOutcome::NO_KEY;
    count = 1;
    BookEntry e;
    while (count < BOOK_MAX_CANDIDATES && book_read_entry(book_file, e) == 0 && e.key == key) candidates[count++] = e;
    return BookOutcome::FOUND;
}

// The heaviest of the key's entries (the first of them on equal weights).
BookLookup choose_book_move(const Position& p, const uint64_t* squares, int side, uint64_t key) {
    BookEntry candidates[BOOK_MAX_CANDIDATES];
    int count = 0;
    const BookOutcome found = gather_candidates(key, candidates, count);
    if (found != BookOutcome::FOUND) return {found, key, NO_MOVE};

    // Stable insertion sort, heaviest first.
    for (int i = 1; i < count; ++i) {
        const BookEntry x = candidates[i];
        int j = i;
        while (j > 0 && compare_weight(candidates[j - 1], x) > 0) {
            candidates[j] = candidates[j - 1];
            --j;
        }
        candidates[j] = x;
    }
    if (candidates[0].weight == 0) return {BookOutcome::NO_WEIGHT, key, NO_MOVE};
    const Move m = book_move_to_move(p, squares, side, candidates[0].move) & MOVE_IDENTITY_MASK;
    return {BookOutcome::FOUND, key, m};
}

}  // namespace

BookLookup look_up_book(const Position& p, const uint64_t* squares, int side, Move previous_move) {
    return choose_book_move(p, squares, side, compute_key(p, side, previous_move));
}

}  // namespace korvan

namespace korvan {

BookLookup draw_book_move(const Position& p, const uint64_t* squares, int side, Move previous_move, uint64_t draw) {
    const uint64_t key = compute_key(p, side, previous_move);
    BookEntry candidates[BOOK_MAX_CANDIDATES];
    int count = 0;
    const BookOutcome found = gather_candidates(key, candidates, count);
    if (found != BookOutcome::FOUND) return {found, key, NO_MOVE};
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) total += candidates[i].weight;
    if (total == 0) return {BookOutcome::NO_WEIGHT, key, NO_MOVE};
    uint64_t point = draw % total;
    int chosen = 0;
    while (point >= candidates[chosen].weight) point -= candidates[chosen++].weight;
    const Move m = book_move_to_move(p, squares, side, candidates[chosen].move) & MOVE_IDENTITY_MASK;
    return {BookOutcome::FOUND, key, m};
}

}  // namespace korvan
