// Front end, the top floor: the xboard command loop, the game commands and
// main. May include every floor below (board/, eval/, game/, book/, search/);
// nothing else includes frontend/.
#pragma once

#include "board/notation.h"
#include "board/types.h"
#include "game/state.h"

namespace korvan {

// ---- Game setup ---------------------------------------------------------------

// What "new" sets up, as the setboard line it stands for.
constexpr const char* START_POSITION_COMMAND = "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Reads a "setboard <FEN>" line (the word at the very start of the line) into p
// and side as parse_fen reads the FEN; false, leaving both, for a line it
// does not take.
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
// Take back one move ("undo") or two ("remove"); past the start of the game
// nothing changes.
void command_undo();
void command_remove();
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
