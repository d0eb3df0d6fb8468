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

// A table smaller than the Hash setting asks for is one whose allocation
// failed: named with the size it got. True when it is.
bool report_table_size() {
    const std::string shortfall = table_shortfall();
    if (!shortfall.empty()) info_string(shortfall);
    return !shortfall.empty();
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

void command_uci() {
    std::printf("id name %s (%s)\n", ENGINE_NAME, BUILD_WIDTH);
    std::printf("id author the Korvan developers\n");
    for (int i = 0; const EngineOption* o = listed_option(Face::UCI, i); ++i)
        std::printf("%s\n", option_line(*o, Face::UCI).c_str());
    std::printf("uciok\n");
    announce_start();
}

void command_setoption(const std::vector<std::string>& words) {
    // setoption name <words...> [value <words...>]
    std::string name, value;
    size_t i = 1;
    if (i < words.size() && lower(words[i]) == "name") ++i;
    for (; i < words.size() && lower(words[i]) != "value"; ++i) name += (name.empty() ? "" : " ") + words[i];
    if (i < words.size())
        for (++i; i < words.size(); ++i) value += (value.empty() ? "" : " ") + words[i];
    if (name.empty()) {
        info_string("setoption needs a name; ignored");
        return;
    }
    const OptionAnswer answer = set_option(Face::UCI, name, value);
    if (!answer.known) info_string("unknown option " + name + " ignored");
    for (const std::string& said : answer.said) info_string(said);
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
