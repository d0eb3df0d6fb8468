// The table of the engine's options, and the one reader of their values.
#include "engine/options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "book/book.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/level.h"
#include "game/state.h"
#include "search/search.h"

namespace korvan {

namespace {

// The values at start, which UCI names as the defaults (the others': the
// constants of their floors, and StrengthOptions).
struct Defaults {
    int multipv_lines = 1;
    bool own_book = true;
    bool reference_search = false;
    bool ponder_allowed = false;
    bool analyse_mode = false;
    bool uci_chess960 = false;
    bool show_wdl = false;
};
// The variables below start from this object and the rows of OPTIONS give it as their default, so
// a value changed here changes both together. A default written out by hand in either place could
// drift from what the engine really starts with.
constexpr Defaults AT_START{};

}  // namespace

int multipv_lines = AT_START.multipv_lines;
bool own_book = AT_START.own_book;
bool reference_search = AT_START.reference_search;
std::string book_file_name = BOOK_FILE_NAME;
bool ponder_allowed = AT_START.ponder_allowed;
bool analyse_mode = AT_START.analyse_mode;
bool uci_chess960 = AT_START.uci_chess960;
bool show_wdl = AT_START.show_wdl;
int64_t move_overhead_ms = DEFAULT_MOVE_OVERHEAD_MS;

namespace {

using K = OptionKind;

// ---- What each option does when it is set ---------------------------------------------

std::string take_hash(int64_t mb, const std::string&, const char*) {
    // The table is resized before the shortfall is asked for, so the answer is about the new size.
    // Unlike the plain TAKE options, success has an answer too: the table's description.
    set_table_size(mb, true);
    const std::string shortfall = table_shortfall();
    return shortfall.empty() ? table_description(settings.memory_mb) : shortfall;
}

std::string take_threads(int64_t count, const std::string&, const char* name) {
    // Fewer are those that could be started (no memory for another's stack).
    const int made = set_search_threads(int(count));
    // The count arrives already clamped to the row's range by set_spin, so narrowing it to int
    // loses nothing. An empty answer means that as many threads as asked for are there.
    if (made >= count) return "";
    return std::string(name) + " " + std::to_string(count) + " cannot all be started; searching with " +
           std::to_string(made);
}

std::string take_book(int64_t, const std::string& path, const char* name) {
    // The name is kept before the book is opened, so a path that fails still becomes the book last
    // asked for, and the player mode lists it as the current value.
    book_file_name = path;
    const char* problem = nullptr;
    // Each result other than OPENED must set problem, because the line after the switch appends it
    // to a string and a null pointer there is undefined. A new BookOpening value needs its own
    // case.
    switch (reopen_book(path)) {
        case BookOpening::OPENED: return "";
        case BookOpening::NOT_OPENED: problem = " cannot be opened"; break;
        case BookOpening::FOLDER: problem = " is a folder"; break;
        case BookOpening::NOT_A_FILE: problem = " is not a regular file"; break;
    }
    return std::string(name) + " " + path + problem + "; playing without a book";
}

// Chess960 plays with the modern search only: neither option is turned on
// while the other is.
std::string take_reference_search(int64_t on, const std::string&, const char* name) {
    // Only turning it on can be refused; turning it off is taken whatever the other option says.
    // To change from Chess960 to the reference search, a front end must therefore clear
    // UCI_Chess960 first. take_chess960 mirrors this test, and the two together keep both flags
    // from being true at once.
    if (on && uci_chess960) return std::string(name) + " does not play Chess960; it stays false while UCI_Chess960 is true";
    reference_search = on;
    return "";
}

std::string take_chess960(int64_t on, const std::string&, const char* name) {
    if (on && reference_search) return std::string(name) + " needs the modern search; it stays false while ReferenceSearch is true";
    uci_chess960 = on;
    return "";
}

// A check or a spin kept in a variable of the engine's.
#define VALUE(v) [] { return int64_t(v); }
// The lambda captures nothing, which lets it convert to the plain function pointer of the row, so
// v must be a variable of static storage. The cast brings the 64-bit number to v's own type, bool
// or int for instance, after the caller has checked its range.
#define TAKE(v) [](int64_t n, const std::string&, const char*) { v = decltype(v)(n); return std::string(); }

// UCI lists the rows in this order; the player mode by player_place.
const EngineOption OPTIONS[] = {
    {"Hash", nullptr, 0, K::SPIN, MIN_MEMORY_MB, MAX_MEMORY_MB, DEFAULT_MEMORY_MB, nullptr, "megabytes",
     VALUE(settings.memory_mb), take_hash},
    {"Clear Hash", nullptr, 0, K::BUTTON, 0, 0, 0, nullptr, nullptr, nullptr,
     [](int64_t, const std::string&, const char*) {
         empty_table(true);
         return std::string();
     }},
    {"Threads", nullptr, 0, K::SPIN, 1, PROCESSORS, 1, nullptr, "threads", VALUE(search_threads()), take_threads},
    {"OwnBook", "OwnBook", 2, K::CHECK, 0, 1, AT_START.own_book, nullptr, nullptr, VALUE(own_book), TAKE(own_book)},
    {"BookFile", "Book File", 3, K::FILE, 0, 0, 0, BOOK_FILE_NAME, nullptr, nullptr, take_book},
    {"Move Overhead", nullptr, 0, K::SPIN, 0, MAX_MOVE_OVERHEAD_MS, DEFAULT_MOVE_OVERHEAD_MS, nullptr,
     "milliseconds", VALUE(move_overhead_ms), TAKE(move_overhead_ms)},
    {"MultiPV", "MultiPV", 1, K::SPIN, 1, MAX_MULTIPV, AT_START.multipv_lines, nullptr, "lines", VALUE(multipv_lines),
     TAKE(multipv_lines)},
    {"Ponder", nullptr, 0, K::CHECK, 0, 1, AT_START.ponder_allowed, nullptr, nullptr, VALUE(ponder_allowed),
     TAKE(ponder_allowed)},
    {"UCI_AnalyseMode", nullptr, 0, K::CHECK, 0, 1, AT_START.analyse_mode, nullptr, nullptr, VALUE(analyse_mode),
     TAKE(analyse_mode)},
    {"ReferenceSearch", "ReferenceSearch", 4, K::CHECK, 0, 1, AT_START.reference_search, nullptr, nullptr, VALUE(reference_search),
     take_reference_search},
    {"UCI_Chess960", nullptr, 0, K::CHECK, 0, 1, AT_START.uci_chess960, nullptr, nullptr, VALUE(uci_chess960),
     take_chess960},
    {"UCI_ShowWDL", nullptr, 0, K::CHECK, 0, 1, AT_START.show_wdl, nullptr, nullptr, VALUE(show_wdl), TAKE(show_wdl)},
    {"UCI_LimitStrength", "UCI_LimitStrength", 5, K::CHECK, 0, 1, StrengthOptions{}.limit_strength, nullptr, nullptr,
     VALUE(strength.limit_strength), TAKE(strength.limit_strength)},
    {"UCI_Elo", "UCI_Elo", 6, K::SPIN, MIN_LEVEL_ELO, FULL_STRENGTH_ELO, StrengthOptions{}.elo, nullptr, nullptr,
     VALUE(strength.elo), TAKE(strength.elo)},
    {"Skill Level", "Skill Level", 7, K::SPIN, 0, MAX_SKILL_LEVEL, StrengthOptions{}.skill, nullptr, nullptr,
     VALUE(strength.skill), TAKE(strength.skill)},
    {"BookVariety", "BookVariety", 8, K::CHECK, 0, 1, StrengthOptions{}.book_variety, nullptr, nullptr, VALUE(strength.book_variety),
     TAKE(strength.book_variety)},
    {"Seed", "Seed", 9, K::SPIN, 0, MAX_LEVEL_SEED, StrengthOptions{}.seed, nullptr, nullptr, VALUE(strength.seed),
     [](int64_t n, const std::string&, const char*) {
         // The seed is stored first because renew_level_random reads it. The numbers restart at
         // once, not only with the next game, so setting the same nonzero seed again repeats the
         // same sequence from its beginning.
         strength.seed = n;
         renew_level_random();
         return std::string();
     }},
};

#undef VALUE
#undef TAKE

// Read a spin's upper end through this function, not from o.max: PROCESSORS is -1, and clamping
// Threads to 1..-1 would break std::clamp's rule that the low end is not above the high one.
int64_t max_of(const EngineOption& o) { return o.max == PROCESSORS ? machine_threads() : o.max; }

// Null for a UCI-only option when face is the player mode, so a caller must test it or hold a row
// that listed_option gave for that face.
const char* name_in(const EngineOption& o, Face face) { return face == Face::UCI ? o.name : o.player_name; }

bool same_name(std::string_view a, std::string_view b, Face face) {
    if (face == Face::PLAYER) return a == b;  // xboard sends the name as the feature gave it
    // With both ends given, std::equal also compares the lengths, so a name that is only the start
    // of another does not match. The casts matter because std::tolower is undefined for negative
    // char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// A check's value as face writes it.
const char* check_text(bool on, Face face) {
    if (face == Face::UCI) return on ? "true" : "false";
    return on ? "1" : "0";
}

// A check's value: true or false in any case, or 1 or 0; false for anything else.
bool read_check(const std::string& text, bool& on) {
    std::string v = text;
    for (char& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Both spellings are accepted from either face, and on is written only when the text is
    // understood.
    if (v == "true" || v == "1") on = true;
    else if (v == "false" || v == "0") on = false;
    else return false;
    return true;
}

// A spin's value: a whole decimal number, all of text; one beyond 64 bits
// as the nearest end of them.
bool read_spin(const std::string& text, int64_t& value) {
    // Without this test an empty text would pass as 0, since strtoll would stop at its start,
    // which is also its end.
    if (text.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // Anything left after the digits refuses the whole text: "64MB" and "1.5" are no numbers here.
    // Too large a number is not refused, as strtoll returns the nearest 64-bit end and set_spin
    // clamps it.
    if (end != text.c_str() + text.size()) return false;
    value = v;
    return true;
}

// Adds text to what is said, unless it is empty.
void say(std::vector<std::string>& said, std::string text) {
    if (!text.empty()) said.push_back(std::move(text));
}

void set_spin(const EngineOption& o, const char* name, const std::string& value, std::vector<std::string>& said) {
    const int64_t min = o.min, max = max_of(o);
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    int64_t v = 0;
    if (!read_spin(value, v)) {
        // Returning before take is called is what keeps the old value.
        say(said, std::string(name) + " needs a number" + (o.unit ? std::string(" of ") + o.unit : "") + ", " + range +
                      "; it stays " + std::to_string(o.value()));
        return;
    }
    // For MultiPV, "100" becomes 64, and the notice gives the range 1 to 64. What take has to say
    // follows as a separate line, so one setting can produce two.
    const int64_t taken = std::clamp(v, min, max);
    if (taken != v)
        say(said, std::string(name) + " " + value + " is out of range " + range + "; using " + std::to_string(taken));
    say(said, o.take(taken, value, name));
}

void set_value(const EngineOption& o, Face face, const std::string& value, std::vector<std::string>& said) {
    const char* name = name_in(o, face);
    switch (o.kind) {
        case K::SPIN: set_spin(o, name, value, said); return;
        case K::CHECK: {
            bool on = false;
            if (read_check(value, on)) say(said, o.take(on, value, name));
            else
                say(said, std::string(name) + " needs " + check_text(true, face) + " or " + check_text(false, face) +
                              "; it stays " + check_text(o.value() != 0, face));
            return;
        }
        case K::FILE:
            // An empty name is stopped here, so the book in use and its stored name stay
            // untouched.
            say(said, value.empty() ? std::string(name) + " needs a file name" : o.take(0, value, name));
            return;
        case K::BUTTON: say(said, o.take(0, value, name)); return;
    }
}

}  // namespace

const EngineOption* listed_option(Face face, int i) {
    if (i < 0) return nullptr;
    if (face == Face::UCI) return i < int(std::size(OPTIONS)) ? &OPTIONS[i] : nullptr;
    // The player mode's order is independent of the table's: i = 0 looks for place 1, which is
    // MultiPV, far down the rows. Places must run from 1 without gaps or repeats, or a caller that
    // lists until nullptr stops early or misses an option.
    for (const EngineOption& o : OPTIONS)
        if (o.player_name && o.player_place == i + 1) return &o;
    return nullptr;
}

std::string option_line(const EngineOption& o, Face face) {
    const char* name = name_in(o, face);
    if (face == Face::UCI) {
        std::string line = std::string("option name ") + name + " type ";
        switch (o.kind) {
            case K::CHECK: return line + "check default " + check_text(o.default_value != 0, face);
            case K::SPIN:
                return line + "spin default " + std::to_string(o.default_value) + " min " + std::to_string(o.min) +
                       " max " + std::to_string(max_of(o));
            case K::BUTTON: return line + "button";
            case K::FILE: return line + "string default " + o.default_text;
        }
        return line;
    }
    std::string line = std::string("feature option=\"") + name + " -";
    switch (o.kind) {
        // CHECK and SPIN rows must have a value function, since it is called here untested.
        // OwnBook while on gives "feature option="OwnBook -check 1"".
        case K::CHECK: line += std::string("check ") + check_text(o.value() != 0, face); break;
        case K::SPIN:
            line += "spin " + std::to_string(o.value()) + " " + std::to_string(o.min) + " " + std::to_string(max_of(o));
            break;
        case K::BUTTON: line += "button"; break;
        case K::FILE: line += "file " + shown(book_file_name); break;  // the one file option
    }
    return line + "\"";
}

OptionAnswer set_option(Face face, std::string_view name, const std::string& value) {
    for (const EngineOption& o : OPTIONS) {
        const char* own = name_in(o, face);
        // The null test has to come first, because same_name would build a string_view from the
        // pointer.
        if (!own || !same_name(name, own, face)) continue;
        // Known is true even if the value is then refused; the refusal shows only in what is said.
        OptionAnswer answer{true, {}};
        set_value(o, face, value, answer.said);
        return answer;
    }
    return {false, {}};
}

int threads_in_range(int64_t count) {
    // The row is looked up once, at the first call, and must exist under exactly this name, as the
    // result is dereferenced without a test.
    static const EngineOption& threads = *std::find_if(std::begin(OPTIONS), std::end(OPTIONS), [](const EngineOption& o) {
        return std::string_view(o.name) == "Threads";
    });
    // Clamping in 64 bits before narrowing matters: 4294967297 cut to int first would turn into 1,
    // while here it becomes the machine's maximum.
    return int(std::clamp<int64_t>(count, threads.min, max_of(threads)));
}

}  // namespace korvan
