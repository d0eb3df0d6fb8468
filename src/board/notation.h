// Move text, the board diagram and FEN setup: the board's text forms, for the
// book, the search, the front ends and the tools alike.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace korvan {

// Longest command line the engine reads, with its terminating NUL.
constexpr int LINE_BUFFER_SIZE = 256;

// ---- Move text and board display ------------------------------------------

// Square named by two characters (file a-h, rank 1-8), or -1.
Square parse_square(const char* text);

// Builds the move named by coordinate text for the side to move, recognising en
// passant from the board. Returns NO_MOVE for text whose first four characters
// do not name two squares, or an en passant reading whose captured pawn would
// lie off the board.
Move parse_move(const char* text, const uint64_t* squares, int side, uint64_t castling);

// Whether a move read from text may be made on p for side. Move text is
// trusted, except where making it would break the board: no piece of side on
// the from-square, an en passant reading whose pawn behind the target is
// side's own, a piece that stays on its square but changes its kind, or
// castling without side's rook on the rook's square or with the rook's target
// taken. Such a move is dropped whole.
bool received_move_fits(const Position& p, int side, Move m);

// Writes the four- or five-character text of m and its terminating NUL.
void move_to_text(Move m, char text[6]);
// The same with castling written as the king taking its own rook (e1h1,
// e8a8), as Chess960 writes every castling.
void move_to_chess960_text(Move m, char text[6]);
void print_move(Move m);       // "move e2e4\n", flushed
void print_move_text(Move m);  // "e2e4\n", flushed
void print_board(const Position& p);

// ---- FEN setup ---------------------------------------------------------------

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Reads a FEN into p and side (side keeps its value for an unknown colour
// letter), with key and score: at least the placement, colour, castling and
// en passant fields, each field at most 255 characters. Returns false,
// leaving both untouched, for a FEN the engine does not take (see fen.cpp).
bool parse_fen(const char* fen, Position& p, int& side);

// Reads the castling field of a Chess960 FEN for p: Shredder-FEN (the
// castling rooks' files, upper case for White: HAha) or X-FEN (KQkq for the
// outermost rook on that side of the king, a file letter for another one),
// or "-". A right needs its colour's king on its first rank and a rook of
// that colour on the file, on that side of the king; a letter that names
// none (or a right named twice) is left out, and all_read says whether any
// was. Returns the rights; rooks gets their squares (the ordinary ones for
// the rights not given).
struct CastlingRooks;
uint64_t read_chess960_castling(const Position& p, const char* field, CastlingRooks& rooks, bool& all_read);
// parse_fen with the castling field read so, its squares in rooks (for
// set_castling_rooks once the position is taken).
bool parse_chess960_fen(const char* fen, Position& p, int& side, CastlingRooks& rooks, bool& all_read);

}  // namespace korvan
