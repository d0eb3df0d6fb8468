// The default xboard face, on the top floor beside player/ and uci/: the
// command loop, its clock, the game commands, and the xboard search with its
// progress lines. May include the CECP pieces both xboard faces share
// (cecp/) and every floor below them (board/ to engine/); only main includes
// xboard/.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "book/book.h"
#include "cecp/cecp.h"

namespace korvan {

// ---- The clock ---------------------------------------------------------------------

// Kept across games; each changed only by its own command.
struct XboardSettings {
    int32_t time_left_cs = 0;                 // "time": the engine's clock
    int32_t level_base_min = 0;               // the base of "level"
    int32_t increment_s = 0;                  // the increment of "level"
    // A "level" with its base came after the last "time": a "time" whose
    // number cannot be read then takes the base's number of minutes as its
    // centiseconds, and --keep-clock's clock is the base.
    bool level_since_time = false;
    int32_t move_time_budget_ms = 0;          // worked out by "time": one search's allowance
    // Command-line --keep-clock: searches stop inside an iteration before they
    // overrun the clock.
    bool keep_clock = false;
};
extern XboardSettings xboard_settings;

// ---- The search --------------------------------------------------------------------

// The line before a search's progress lines.
constexpr const char* PROGRESS_HEADER = "depth score time nodes move";

// The book's comment line for a look-up: "# no book.bin found", "# No Scuh
// Book-KEY: KEY" or "# Bookmove:move M" (nothing for entries without weight).
void print_book_lookup(const BookLookup& lookup);

// The engine's clock in milliseconds as --keep-clock plans from it: the last
// "time", or the base of a "level" that came after it.
int64_t keep_clock_ms();

// The xboard search: depth limit and the budget of the last "time" command,
// guarded by the remaining clock with --keep-clock. Writes the book's comment
// lines and the progress lines, and sets game.last_score from a search.
// Returns NO_MOVE when side has no legal move.
Move search_root(Position& p, int side, int depth_limit, Move previous_move);

// ---- Game setup ---------------------------------------------------------------

// What "new" sets up, as the setboard line it stands for.
constexpr const char* START_POSITION_COMMAND = "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Reads a "setboard <FEN>" line (the word at the very start of the line) into p
// and side as parse_fen reads the FEN; false, leaving both, for a line it
// does not take.
bool parse_setboard(const char* line, Position& p, int& side);

// Starts the game at the line's position (start_game) and shows the board.
// Returns false, changing nothing and writing nothing, for a rejected line.
bool setup_position(const char* line);

// ---- Commands ------------------------------------------------------------------

// Carries out one command line; returns false on "quit".
bool handle_command(const char* line);

// Game commands, given the whole command line.
void command_new();
void command_setboard(const char* line);
void command_force();
void command_xboard_go();
void command_usermove(const char* line);
// Take back one move ("undo") or two ("remove"); past the start of the game
// nothing changes.
void command_undo();
void command_remove();
void command_result(const char* line);

// The read loop, after the banner; returns the exit status, or SWITCH_TO_UCI.
int command_loop();

}  // namespace korvan
