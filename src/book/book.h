// Book floor: look-up of a position in a Polyglot book file ("book.bin"),
// which writes nothing (the front ends say what it found). May include
// board/, eval/ and game/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "board/types.h"

namespace korvan {

constexpr int BOOK_MAX_CANDIDATES = 100;
constexpr const char* BOOK_FILE_NAME = "book.bin";

struct BookEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint32_t learn;
};

// The book's open handle, or null when "book.bin" could not be opened.
extern std::FILE* book_file;

// What opening a book file came to: only a regular file that can be read is
// a book; anything else leaves book_file null.
enum class BookOpening { OPENED, NOT_OPENED, FOLDER, NOT_A_FILE };

// Opens "book.bin" of the working directory.
void open_book();

// What a look-up found: no book open, no entry for the key, entries that all
// weigh nothing, or a move.
enum class BookOutcome { NO_FILE, NO_KEY, NO_WEIGHT, FOUND };
struct BookLookup {
    BookOutcome outcome;
    PositionKey key;  // the position's standard key
    Move move;        // the heaviest entry's move (its identity bits), or NO_MOVE
};

// The book's choice for the position, as the heaviest of its entries; writes
// nothing.
BookLookup look_up_book(const Position& p, const uint64_t* squares, int side, Move previous_move);

// A move of the position's entries drawn by their weights, as Polyglot books
// mean them: an entry of weight w out of a total W is taken for w of every W
// values of draw (draw modulo W, walked through the entries in the file's
// order). Entries of weight 0 are never drawn. Writes nothing.
BookLookup draw_book_move(const Position& p, const uint64_t* squares, int side, Move previous_move, uint64_t draw);

// Closes the book and opens the file at path instead, on the terms of open_book
// (a path with a NUL byte in it names no file).
BookOpening reopen_book(std::string_view path);

// File readers: 0 on success, 1 at end of file.
int book_read_uint(std::FILE* f, int n, uint64_t& value);
int book_read_entry(std::FILE* f, BookEntry& entry);
// The first entry whose key is not below key, or an entry with another key.
BookEntry book_find_first(std::FILE* f, uint64_t key);
Move book_move_to_move(const Position& p, const uint64_t* squares, int side, uint16_t book_move);
int compare_weight(const BookEntry& a, const BookEntry& b);

}  // namespace korvan
