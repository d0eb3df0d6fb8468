// The xboard front end, on the top floor: the command loop, the protocol's
// settings and state, the game commands, the xboard search with its progress
// lines, and main. May include every floor below (board/, eval/, game/,
// book/, search/, engine/); nothing else includes frontend/.
#pragma once

#include <cstdint>

#include "board/notation.h"
#include "board/types.h"
#include "engine/engine.h"
#include "game/state.h"
#include "search/search.h"

namespace korvan {

// ---- The protocol's settings and state -------------------------------------------

// Kept across games; each changed only by its own command.
struct XboardSettings {
    int32_t max_depth = DEFAULT_DEPTH_LIMIT;  // "sd": the last iteration that may run
    int32_t cores = 1;                        // "cores": the player mode's search threads; the default mode only reads it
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

struct XboardState {
    bool force_mode = false;   // moves received are made without a reply
    bool xboard_mode = false;  // "xboard" was received: no prompt
    bool has_replied = false;  // the engine answered a received move; "go" then does nothing
};
extern XboardState xboard;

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

// A word that is a move in coordinate notation, "e2e4" or "e7e8q". Front ends
// that skip the "protover" handshake (GNOME Chess is one) never learn of
// "feature usermove=1" and send their moves as such bare words.
bool is_bare_move(const char* word);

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
// The protocol's result claim when the side to move has no legal move:
// "1-0 {White mates}", "0-1 {Black mates}" or "1/2-1/2 {Stalemate}".
void claim_result();

// The nine feature lines before "feature done=1" in answer to "protover".
void write_common_features();

// What command_loop returns when the first command line is "uci".
constexpr int SWITCH_TO_UCI = -1;

// Start-up, the banner and the read loop; returns the exit status, or
// SWITCH_TO_UCI.
int command_loop();

}  // namespace korvan
