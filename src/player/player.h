// The player mode (--player): the xboard protocol as graphical front ends
// speak it, beside the fixed default. Input is read while the engine thinks
// (the shared reader of engine/input.h), so "?", "ping", "." and a move that
// ends pondering or changes the analysed position are taken at once; the
// searches are guarded by the clock; features, thinking lines, analysis,
// pondering, hints and error replies follow the protocol's version 2. On the
// top floor beside xboard/ and uci/: may include the CECP pieces both xboard
// faces share (cecp/) and every floor below them; only main includes
// player/.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/types.h"
#include "engine/input.h"
#include "engine/options.h"
#include "search/search.h"

namespace korvan {

// Kept across games; set by the session's commands (post, nopost, hard and
// easy also by the input reader while a search runs).
struct PlayerSettings {
    std::atomic<bool> post{false};    // thinking lines
    std::atomic<bool> ponder{false};  // "hard": think on the expected reply
    bool analyzing = false;           // between "analyze" and "exit"
    // The clock: "level" (its moves per control, 0 for the whole game, and
    // its increment), "st" (a fixed most per move), "time" (what is left).
    int moves_per_control = 0;
    int64_t increment_ms = 0;
    int64_t move_time_ms = 0;
    bool clock_known = false;
    std::atomic<int64_t> clock_ms{0};
    // "variant fischerandom" until the next "new": FENs' castling fields read
    // as Shredder-FEN or X-FEN, castling written O-O and O-O-O, and the
    // modern search plays whatever ReferenceSearch says.
    bool chess960 = false;
};
extern PlayerSettings player;

// Whether the reference search plays the next search.
inline bool player_reference_search() { return reference_search && !player.chess960; }

// A move as the player mode writes it: castling of a Chess960 game as O-O
// or O-O-O, as xboard writes it to engines, anything else in coordinates.
std::string player_move_text(Move m);
// The legal move of the game's position that text names: coordinates as the
// engine floor reads them, and in a Chess960 game O-O and O-O-O (or 0-0 and
// 0-0-0) too; NO_MOVE for none.
Move player_move_named(std::string_view text);

// ---- Numbers ---------------------------------------------------------------------

// A clock, an increment or a time per move beyond this (about 35 years)
// counts as this much, so that the plans' arithmetic stays far from overflow.
constexpr int64_t MAX_CLOCK_MS = int64_t(1) << 40;
// More moves to a control than any game has.
constexpr int MAX_CONTROL_MOVES = 10000;

// The whole number at the start of text, in base 10 or, with base 0, in the
// forms of the C library's "%i" (0x hexadecimal, 0 octal), taken to the
// nearest end of min..max however large; false, leaving value, when text
// does not start with one.
bool read_whole_number(const std::string& text, int64_t min, int64_t max, int64_t& value, int base);

// The number at the start of text (a fraction allowed) in units of unit_ms,
// as whole milliseconds within 0..MAX_CLOCK_MS; false, leaving ms, when text
// does not start with a number or starts with "nan".
bool read_clock_ms(const std::string& text, double unit_ms, int64_t& ms);

// ---- The session ---------------------------------------------------------------

// The player mode's loop, after the banner; returns the exit status, or
// SWITCH_TO_UCI.
int player_loop();

// Carries out one command line; false on "quit".
bool player_command(const InputLine& line);

// The game commands: true when word is one, which is then carried out.
bool game_command(const std::string& word, const InputLine& line);

// Text of a move given on its own ("e2e4") or after "usermove"; empty when the
// line's first word is neither.
std::string_view move_text_of(std::string_view word, const std::string& line);

// ---- Searches --------------------------------------------------------------------

// The engine moves for the side to move, searching from start_ms (when the
// command that asked for it arrived), and then ponders if "hard" is on.
void engine_moves(int64_t start_ms);

// Analyses the game's position until a command line stops it.
void analyze_position();

// What the reader does with a line while a search runs (InputProtocol).
bool player_during_search(std::string_view word, const std::string& line);

// Searches with this many threads (within the Threads option's range,
// engine/options.h) from the next search on; during a search, from the one
// after it. Fewer
// threads than that, when no more could be started, are told to the user.
void use_cores(int cores);

// "Hint: MOVE" for the move expected from the user, when one is known.
void print_hint();
// Forgets the expected reply (a new position, a takeback).
void forget_hint();

// A "." the session takes between searches: in analysis mode the analysis
// that starts next answers it at its first limit check (outside analysis
// mode it asks for nothing).
void stat01_between_searches();
// Answers at once, from the last search, a "." that no analysis has answered
// yet (before a "pong", which must come after it).
void answer_carried_stat01();

// The engine's clock for one move whose clock starts at start_ms (search.h):
// a fixed time per move ("st") less the plan's margin, or the clock "time"
// last gave, with the increment and the moves left in the control of
// "level". Before any "level", "st" or "time" a move is planned as the first
// of the control xboard itself starts with, 40 moves in 5 minutes (about
// 7.5 s a move), and it ends by 15 s: a front end that keeps no clock may
// give a move up after half a minute. "sd" limits a search as well. The
// player mode takes no Move Overhead: the plan keeps a margin of every
// clock (clock_margin_ms) for the front end's latency.
constexpr int64_t UNTIMED_CLOCK_MS = 5 * 60 * 1000;
constexpr int UNTIMED_CONTROL_MOVES = 40;
constexpr int64_t UNTIMED_MOST_MS = 15 * 1000;
MoveClock move_clock(int64_t start_ms);

}  // namespace korvan
