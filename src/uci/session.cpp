// The UCI session: its loop, the handshake and the options.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "book/book.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/level.h"
#include "game/state.h"
#include "search/search.h"
#include "uci/commands.h"
#include "uci/uci.h"

namespace korvan {

bool own_book = true;
bool analyse_mode = false;
bool reference_search = false;
bool uci_chess960 = false;
bool show_wdl = false;
int64_t move_overhead_ms = DEFAULT_MOVE_OVERHEAD_MS;

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A whole decimal number (with an optional sign) within 64 bits.
bool read_number(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno == ERANGE) return false;
    value = v;
    return true;
}

void info_string(const std::string& text) { std::printf("info string %s\n", shown(text).c_str()); }

namespace {

// During a search "isready" is answered at once, and "stop", "ponderhit" and
// "quit" stop it ("quit" then ends the session).
bool take_during_search(std::string_view word, const std::string&) {
    if (word == "isready") {
        std::fputs("readyok\n", stdout);
        return true;
    }
    if (word == "ponderhit") {
        if (!take_ponderhit()) search_stop_request.store(true);
        return true;
    }
    if (word == "stop") {
        search_stop_request.store(true);
        return true;
    }
    if (word == "quit") search_stop_request.store(true);  // and the session ends on it
    return false;
}

const InputProtocol UCI_INPUT{take_during_search, "go"};

// Set when no input thread could be started.
bool input_on_session_thread = false;

std::string size_text(uint64_t bytes) {
    return bytes >= 1048576 ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes >> 10) + " KB";
}

// A table smaller than the Hash setting asks for is one whose allocation
// failed: named with the size it got, in the setting's megabytes. True when
// it is.
bool report_table_size() {
    if (tt_entries >= transposition_entries_for(settings.memory_mb)) return false;
    info_string("Hash " + std::to_string(settings.memory_mb) + " MB cannot be allocated; the table got " +
                size_text(uint64_t(tt_entries) * TT_SIZING_BYTES) + " (" + std::to_string(tt_entries) + " entries)");
    return true;
}

// What the session has to say about its start, said once: after the first
// "uciok", or before the answer to a first command that is not "uci".
void announce_start() {
    static bool announced = false;
    if (announced) return;
    announced = true;
    if (input_on_session_thread) info_string("no input thread could be started; the search reads input as it goes");
    report_table_size();
}

}  // namespace

const InputProtocol& uci_input_protocol() { return UCI_INPUT; }

std::string table_description(int32_t memory_mb) {
    const uint32_t entries = transposition_entries_for(memory_mb);
    int32_t low = memory_mb, high = memory_mb;
    while (low > MIN_MEMORY_MB && transposition_entries_for(low - 1) == entries) --low;
    while (high < MAX_MEMORY_MB && transposition_entries_for(high + 1) == entries) ++high;
    std::string text = "Hash " + std::to_string(memory_mb) + " MB gives a table of " + std::to_string(entries) +
                       " entries in " + size_text(uint64_t(entries) * TT_ENTRY_BYTES) + " of memory";
    if (low < high) text += ", as does every value from " + std::to_string(low) + " to " + std::to_string(high);
    return text;
}

void command_uci() {
    std::printf("id name %s (%s)\n", ENGINE_NAME, BUILD_WIDTH);
    std::printf("id author the Korvan developers\n");
    std::printf("option name Hash type spin default %d min %d max %d\n", DEFAULT_MEMORY_MB, MIN_MEMORY_MB, MAX_MEMORY_MB);
    std::printf("option name Clear Hash type button\n");
    std::printf("option name Threads type spin default 1 min 1 max %d\n", machine_threads());
    std::printf("option name OwnBook type check default true\n");
    std::printf("option name BookFile type string default %s\n", BOOK_FILE_NAME);
    std::printf("option name Move Overhead type spin default %lld min 0 max %lld\n",
                (long long)DEFAULT_MOVE_OVERHEAD_MS, (long long)MAX_MOVE_OVERHEAD_MS);
    std::printf("option name MultiPV type spin default 1 min 1 max %d\n", MAX_MULTIPV);
    std::printf("option name Ponder type check default false\n");
    std::printf("option name UCI_AnalyseMode type check default false\n");
    std::printf("option name ReferenceSearch type check default false\n");
    std::printf("option name UCI_Chess960 type check default false\n");
    std::printf("option name UCI_ShowWDL type check default false\n");
    print_strength_options();
    std::printf("uciok\n");
    announce_start();
}

namespace {

// A spin option's number within min..max (clamped, with a note), or false,
// with a note, for a value that is no number.
bool read_spin(const std::string& name, const std::string& value, const char* unit, int64_t min, int64_t max,
               int64_t now, int64_t& out) {
    int64_t v = 0;
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    if (!read_number(value, v)) {
        info_string(name + " needs a number of " + unit + ", " + range + "; it stays " + std::to_string(now));
        return false;
    }
    out = std::clamp(v, min, max);
    if (out != v) info_string(name + " " + value + " is out of range " + range + "; using " + std::to_string(out));
    return true;
}

// A check option's true or false; anything else leaves it, with a note.
void read_check(const std::string& name, const std::string& value, bool& field) {
    const std::string v = lower(value);
    if (v == "true") field = true;
    else if (v == "false") field = false;
    else info_string(name + " needs true or false; it stays " + std::string(field ? "true" : "false"));
}

void set_book_file(const std::string& value, bool has_value) {
    if (!has_value || value.empty()) {
        info_string("BookFile needs a file name");
        return;
    }
    const char* problem = nullptr;
    switch (reopen_book(value)) {
        case BookOpening::OPENED: break;
        case BookOpening::NOT_OPENED: problem = " cannot be opened"; break;
        case BookOpening::FOLDER: problem = " is a folder"; break;
        case BookOpening::NOT_A_FILE: problem = " is not a regular file"; break;
    }
    if (problem) info_string("BookFile " + value + problem + "; playing without a book");
}

}  // namespace

void command_setoption(const std::vector<std::string>& words) {
    // setoption name <words...> [value <words...>]
    std::string name, value;
    bool has_value = false;
    size_t i = 1;
    if (i < words.size() && lower(words[i]) == "name") ++i;
    for (; i < words.size() && lower(words[i]) != "value"; ++i) name += (name.empty() ? "" : " ") + words[i];
    if (i < words.size()) {
        has_value = true;
        for (++i; i < words.size(); ++i) value += (value.empty() ? "" : " ") + words[i];
    }
    const std::string key = lower(name);
    int64_t number = 0;
    if (key == "hash") {
        if (!read_spin("Hash", value, "megabytes", MIN_MEMORY_MB, MAX_MEMORY_MB, settings.memory_mb, number)) return;
        set_table_size(number, true);
        if (!report_table_size()) info_string(table_description(settings.memory_mb));
    } else if (key == "threads") {
        if (!read_spin("Threads", value, "threads", 1, machine_threads(), search_threads(), number)) return;
        // Fewer are those that could be started (no memory for another's stack).
        const int made = set_search_threads(int(number));
        if (made < number)
            info_string("Threads " + std::to_string(number) + " cannot all be started; searching with " +
                        std::to_string(made));
    } else if (key == "move overhead") {
        if (read_spin("Move Overhead", value, "milliseconds", 0, MAX_MOVE_OVERHEAD_MS, move_overhead_ms, number))
            move_overhead_ms = number;
    } else if (key == "multipv") {
        if (read_spin("MultiPV", value, "lines", 1, MAX_MULTIPV, multipv_lines, number)) multipv_lines = int(number);
    } else if (key == "clear hash") {
        empty_table(true);
    } else if (key == "ownbook") {
        read_check("OwnBook", value, own_book);
    } else if (key == "referencesearch") {
        read_check("ReferenceSearch", value, reference_search);
        if (reference_search && uci_chess960) {
            reference_search = false;
            info_string("ReferenceSearch does not play Chess960; it stays false while UCI_Chess960 is true");
        }
    } else if (key == "uci_showwdl") {
        read_check("UCI_ShowWDL", value, show_wdl);
    } else if (key == "uci_chess960") {
        read_check("UCI_Chess960", value, uci_chess960);
        if (uci_chess960 && reference_search) {
            uci_chess960 = false;
            info_string("UCI_Chess960 needs the modern search; it stays false while ReferenceSearch is true");
        }
    } else if (key == "ponder") {
        read_check("Ponder", value, ponder_allowed);
    } else if (key == "uci_analysemode") {
        read_check("UCI_AnalyseMode", value, analyse_mode);
    } else if (key == "bookfile") {
        set_book_file(value, has_value);
    } else if (name.empty()) {
        info_string("setoption needs a name; ignored");
    } else if (!set_strength_option(key, value)) {
        info_string("unknown option " + name + " ignored");
    }
}

bool handle_uci_command(const std::string& line, int64_t arrival_ms) {
    const std::vector<std::string> words = words_of(line);
    if (words.empty()) return true;
    const std::string& command = words[0];
    if (command != "uci") announce_start();
    if (command == "uci") command_uci();
    else if (command == "isready") std::printf("readyok\n");
    else if (command == "ucinewgame") {
        empty_table(true);
        renew_level_random();
    }
    else if (command == "setoption") command_setoption(words);
    else if (command == "position") command_position(words);
    else if (command == "go") command_go(words, arrival_ms);
    else if (command == "quit") return false;
    else if (command == "stop" || command == "ponderhit" || command == "debug" || command == "register") {
        // Nothing to stop; no debug output and no registration.
    } else info_string("unknown command " + command);
    std::fflush(stdout);
    return true;
}

int uci_loop(bool greeted) {
    map_transposition_table();  // the table made at start-up, before the first "go"
    command_position({"position", "startpos"});  // the root at its fixed entry from the first search on
    input_on_session_thread = !start_input_reader(UCI_INPUT);
    if (greeted) {
        // The xboard prompt "> " has no line end: start the session on a line of its own.
        std::printf("\n");
        command_uci();
    }
    InputLine line;
    while (next_input_line(line))
        if (!handle_uci_command(line.text, line.arrival_ms)) break;
    return 0;
}

}  // namespace korvan
