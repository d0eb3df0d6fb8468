// The player mode's commands: the handshake, the clock, the options, and the
// replies to what the engine does not take.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cecp/cecp.h"
#include "engine/engine.h"
#include "engine/options.h"
#include "player/player.h"
#include "search/search.h"

namespace korvan {

PlayerSettings player;

namespace {

void write_features() {
    std::printf("feature done=0\n");
    write_common_features();
    std::printf(
        "feature ping=1\n"
        "feature analyze=1\n"
        "feature colors=0\n"
        "feature sigint=0\n"
        "feature sigterm=0\n"
        "feature nps=0\n"
        "feature variants=\"normal,fischerandom\"\n");
    for (int i = 0; const EngineOption* o = listed_option(Face::PLAYER, i); ++i)
        std::printf("%s\n", option_line(*o, Face::PLAYER).c_str());
    std::printf("feature done=1\n");
}

// The number at the start of text (trailing characters are not read); false
// when text does not start with one, or with one that is none (nan).
bool leading_number(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && !std::isnan(value);
}

// A number of milliseconds, infinities included, within 0..MAX_CLOCK_MS.
int64_t clock_ms_of(double ms) {
    if (!(ms > 0)) return 0;
    return ms < double(MAX_CLOCK_MS) ? int64_t(ms) : MAX_CLOCK_MS;
}

// "level MPS BASE INC": BASE in minutes ("5") or minutes:seconds ("0:30"),
// INC in seconds, perhaps with a fraction ("0.1"). Numbers beyond the ranges
// take their nearest end; a line that cannot be read changes nothing.
void command_level(const std::vector<std::string>& words) {
    double mps = 0, minutes = 0, seconds = 0, increment = 0;
    const bool numbers = words.size() >= 4 && leading_number(words[1], mps) && leading_number(words[2], minutes) &&
                         leading_number(words[3], increment);
    const size_t colon = numbers ? words[2].find(':') : std::string::npos;
    if (colon != std::string::npos && !leading_number(words[2].substr(colon + 1), seconds)) seconds = 0;
    const double base_ms = minutes * 60000 + seconds * 1000;  // nan for "inf:-inf"
    if (!numbers || std::isnan(base_ms)) {
        std::printf("Error (bad level): level needs moves, base and increment\n");
        return;
    }
    player.moves_per_control = mps > 0 ? int(std::min(mps, double(MAX_CONTROL_MOVES))) : 0;
    player.increment_ms = clock_ms_of(increment * 1000);
    player.clock_ms = clock_ms_of(base_ms);
    player.clock_known = true;
    player.move_time_ms = 0;
}

void command_st(const std::vector<std::string>& words) {
    double seconds = 0;
    if (words.size() < 2 || !leading_number(words[1], seconds) || seconds <= 0) {
        std::printf("Error (bad st): st needs a number of seconds\n");
        return;
    }
    player.move_time_ms = std::max<int64_t>(clock_ms_of(seconds * 1000), 1);
}

void command_time(const std::vector<std::string>& words) {
    int64_t ms = 0;
    if (words.size() < 2 || !read_clock_ms(words[1], 10, ms)) return;
    player.clock_ms = ms;
    player.clock_known = true;
}

// "sd N": at least one iteration, so that every search ends with a move.
void command_sd(const std::vector<std::string>& words) {
    int64_t depth = cecp_settings.max_depth;
    if (words.size() > 1) read_whole_number(words[1], 1, INT32_MAX, depth, 0);
    cecp_settings.max_depth = int32_t(depth);
}

// "option NAME=VALUE" for the options the features announce.
void command_option(const std::string& line) {
    const size_t start = line.find("option") + 6;
    const size_t equals = line.find('=', start);
    std::string name = line.substr(start, equals == std::string::npos ? std::string::npos : equals - start);
    std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
    auto trim = [](std::string& s) {
        while (!s.empty() && separates_words(s.back())) s.pop_back();
        size_t i = 0;
        while (i < s.size() && separates_words(s[i])) ++i;
        s.erase(0, i);
    };
    trim(name);
    trim(value);
    const OptionAnswer answer = set_option(Face::PLAYER, name, value);
    if (!answer.known) std::printf("Error (unknown option): %s\n", shown(name).c_str());
    for (const std::string& said : answer.said) std::printf("tellusererror %s\n", shown(said).c_str());
}

// Commands that the player mode takes note of and does nothing with: the
// front end's names, ratings and answers, offers the engine never accepts,
// and the book display.
bool ignored(std::string_view word) {
    static const char* const WORDS[] = {"accepted", "rejected", "computer", "name", "rating", "ics",   "random",
                                        "white",    "black",    "otim",     "draw", "bk",     "?"};
    for (const char* w : WORDS)
        if (word == w) return true;
    return false;
}

// The commands that set the engine up rather than play: true when word is one.
bool settings_command(const std::string& word, const std::vector<std::string>& words, const InputLine& line) {
    if (word == "xboard") cecp.xboard_mode = true;
    else if (word.find("protover") != std::string::npos) write_features();
    else if (word == "time") command_time(words);
    else if (word == "level") command_level(words);
    else if (word == "st") command_st(words);
    else if (word == "sd") command_sd(words);
    else if (word == "memory") {
        int64_t mb = settings.memory_mb;
        if (words.size() > 1) read_whole_number(words[1], MIN_MEMORY_MB, MAX_MEMORY_MB, mb, 0);
        set_table_size(mb, true);
    } else if (word == "cores") {
        int64_t cores = cecp_settings.cores;
        if (words.size() > 1) read_whole_number(words[1], INT64_MIN, INT64_MAX, cores, 0);
        cecp_settings.cores = threads_in_range(cores);
        use_cores(cecp_settings.cores);
    }
    else if (word == "post" || word == "nopost") player.post = word == "post";
    else if (word == "hard" || word == "easy") player.ponder = word == "hard";
    else if (word == "option") command_option(line.text);
    else if (word == ".") stat01_between_searches();
    else if (word == "ping") {
        answer_carried_stat01();
        std::printf("pong %s\n", words.size() > 1 ? shown(words[1]).c_str() : "");
    } else if (word == "hint") print_hint();
    else return ignored(word);
    return true;
}

}  // namespace

bool read_whole_number(const std::string& text, int64_t min, int64_t max, int64_t& value, int base) {
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, base);  // too large: the nearest end of long long
    if (end == text.c_str()) return false;
    value = std::clamp<int64_t>(v, min, max);
    return true;
}

bool read_clock_ms(const std::string& text, double unit_ms, int64_t& ms) {
    double units = 0;
    if (!leading_number(text, units)) return false;
    ms = clock_ms_of(units * unit_ms);
    return true;
}

std::string_view move_text_of(std::string_view word, const std::string& line) {
    if (word.find("usermove") != std::string_view::npos) {
        const std::string_view rest = std::string_view(line).substr(line.find("usermove") + 8);
        return first_word(rest);
    }
    if (word.size() < 6 && is_bare_move(std::string(word).c_str())) return word;
    return {};
}

bool player_command(const InputLine& line) {
    const std::vector<std::string> words = words_of(line.text);
    if (words.empty()) return true;
    const std::string& word = words[0];
    if (word == "quit") return false;
    if (!settings_command(word, words, line) && !game_command(word, line))
        std::printf("Error (unknown command): %s\n", shown(word).c_str());
    std::fflush(stdout);
    return true;
}

}  // namespace korvan
