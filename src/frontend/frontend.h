// Front end: the xboard command loop, move text, the board display, FEN setup
// and the game commands.
#pragma once

#include "board/types.h"
#include "frontend/state.h"

namespace korvan {

// ---- Move text and board display ------------------------------------------

// Square named by two characters (file a-h, rank 1-8), or -1.
Square parse_square(const char* text);

// Builds the move named by coordinate text for the side to move, recognising en
// passant from the board. Returns NO_MOVE for text whose first four characters
// do not name two squares, or an en passant reading whose captured pawn would
// lie off the board.
Move parse_move(const char* text, const uint64_t* squares, int side, uint64_t castling);

// Writes the four- or five-character text of m and its terminating NUL.
void move_to_text(Move m, char text[6]);
void print_move(Move m);       // "move e2e4\n", flushed
void print_move_text(Move m);  // "e2e4\n", flushed
void print_board(const Position& p);

// ---- FEN setup ---------------------------------------------------------------

constexpr const char* START_POSITION_COMMAND = "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Reads a "setboard <FEN>" line into p and side (side keeps its value for an
// unknown colour letter), with key and score. Returns false, leaving both
// untouched, for a line the engine does not take (see fen.cpp).
bool parse_setboard(const char* line, Position& p, int& side);

// Replaces the game position with the line's position and shows the board.
// Returns false, changing nothing and writing nothing, for a rejected line.
bool setup_position(const char* line);

// ---- Commands ------------------------------------------------------------------

// Carries out one command line; returns false on "quit".
bool handle_command(const char* line);

// Game commands, given the whole command line.
void command_new();
void command_setboard(const char* line);
void command_force();
void command_go();
void command_usermove(const char* line);
void command_result(const char* line);

// Start-up work for either protocol: unbuffered streams, the attack tables,
// the transposition table, the book and the start position.
void start_engine();

// What command_loop returns when the first command line is "uci".
constexpr int SWITCH_TO_UCI = -1;

// Start-up, the banner and the read loop; returns the exit status, or
// SWITCH_TO_UCI.
int command_loop();

}  // namespace korvan
