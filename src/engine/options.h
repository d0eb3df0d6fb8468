// The engine's options, one table for both faces that have options: each
// option once, with its kind, its range, its default and what setting it
// does. UCI lists a row as "option name ...", the player mode as
// "feature option=..."; both set one through set_option, which reads every
// value by one rule: a value in range is taken; a number beyond the range
// is taken as its nearest end, and said; a value of the wrong kind (no
// number for a spin, neither true nor false for a check, no name for a
// file) keeps the old value, and says so. The face puts what is said in its
// own envelope (UCI an "info string", the player mode a "tellusererror").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// ---- The values, as the searches and the faces read them -------------------------

// "MultiPV": the lines of each depth (UCI: of every search; the player mode:
// of its analysis).
constexpr int MAX_MULTIPV = 64;
extern int multipv_lines;
// "OwnBook": a move of a game is looked up in the book first.
extern bool own_book;
// "ReferenceSearch": the default xboard mode's search, not the modern one.
extern bool reference_search;
// "BookFile" ("Book File" in the player mode): the book last asked for.
extern std::string book_file_name;
// "Ponder" (UCI): bestmove names the expected reply.
extern bool ponder_allowed;
// "UCI_AnalyseMode": the front end analyses, and no go plays from the book.
extern bool analyse_mode;
// "UCI_Chess960" (UCI): the game is Chess960, FENs' castling fields read as
// Shredder-FEN or X-FEN, castling written as the king taking its rook;
// refused while ReferenceSearch is on, as ReferenceSearch is while it is.
extern bool uci_chess960;
// "UCI_ShowWDL" (UCI): every info line with a score adds " wdl W D L".
extern bool show_wdl;
// "Move Overhead" (UCI): milliseconds taken off every time budget for the
// front end's and the pipe's latency.
constexpr int64_t DEFAULT_MOVE_OVERHEAD_MS = 50;
constexpr int64_t MAX_MOVE_OVERHEAD_MS = 5000;
extern int64_t move_overhead_ms;

// ---- The table ------------------------------------------------------------------------

enum class Face : uint8_t { UCI, PLAYER };
enum class OptionKind : uint8_t { CHECK, SPIN, BUTTON, FILE };

// A spin's max that is the machine's processors (machine_threads).
constexpr int64_t PROCESSORS = -1;

struct EngineOption {
    const char* name;         // UCI's name, which UCI matches in any case
    const char* player_name;  // the player mode's (matched exactly), or nullptr: UCI only
    int player_place;         // its place among the player mode's feature lines, from 1
    OptionKind kind;
    int64_t min, max;         // SPIN: the range (max may be PROCESSORS)
    int64_t default_value;    // SPIN: the number; CHECK: 1 or 0
    const char* default_text; // FILE: the name
    const char* unit;         // SPIN: what its number counts, for what is said; nullptr: a bare number
    int64_t (*value)();       // SPIN, CHECK: the value now (CHECK: 1 or 0)
    // Takes a value (SPIN within range, CHECK 1 or 0, FILE the name in text;
    // a BUTTON is pressed) and returns what is then to be said, "" for
    // nothing; name is the option's name in the face that set it.
    std::string (*take)(int64_t number, const std::string& text, const char* name);
};

// The options face lists, in its order: the i-th from 0, nullptr past the last.
const EngineOption* listed_option(Face face, int i);

// The line that lists o to face (no line end): "option name Hash type spin
// default 64 min 1 max 2047" in UCI (defaults), "feature option=\"MultiPV
// -spin 1 1 64\"" in the player mode (the values now).
std::string option_line(const EngineOption& o, Face face);

// What setting an option came to: known false when face has no option of
// that name (nothing is set); else the lines to be said, none for nothing.
struct OptionAnswer {
    bool known;
    std::vector<std::string> said;
};
OptionAnswer set_option(Face face, std::string_view name, const std::string& value);

// A number within the Threads option's range: the one clamp of a thread
// count, for the player mode's "cores", which is no option.
int threads_in_range(int64_t count);

}  // namespace korvan
