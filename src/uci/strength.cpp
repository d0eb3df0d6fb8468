// The UCI options of playing strength and variety: "UCI_LimitStrength",
// "UCI_Elo", "Skill Level", "BookVariety" and "Seed" (engine/level.h). Each
// takes effect at the next search.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/level.h"
#include "uci/commands.h"

namespace korvan {

namespace {

// A spin option's number within min..max (clamped, with a note); false, with
// a note, for a value that is no number.
bool read_level_spin(const char* name, const std::string& value, int64_t min, int64_t max, int64_t now, int64_t& out) {
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    int64_t v = 0;
    // Empty text, trailing characters as in "12x" and numbers beyond 64 bits all fail here, so a
    // huge value is refused rather than clamped. The return leaves out unwritten, and the callers
    // then keep their setting.
    if (!read_number(value, v)) {
        info_string(std::string(name) + " needs a number, " + range + "; it stays " + std::to_string(now));
        return false;
    }
    out = std::clamp(v, min, max);
    // A value of -3 for Skill Level, whose minimum is 0, gives out = 0 and a note quoting the text
    // as it was typed.
    if (out != v) info_string(std::string(name) + " " + value + " is out of range " + range + "; using " + std::to_string(out));
    return true;
}

// Case is ignored, but only the two words count: "1" or an empty value leaves field as it was and
// prints a note.
void read_level_check(const char* name, const std::string& value, bool& field) {
    const std::string v = lower(value);
    if (v == "true") field = true;
    else if (v == "false") field = false;
    else info_string(std::string(name) + " needs true or false; it stays " + (field ? "true" : "false"));
}

}  // namespace

// command_uci calls this before it prints "uciok". The ranges must match those set_strength_option
// clamps to.
void print_strength_options() {
    std::printf("option name UCI_LimitStrength type check default false\n");
    std::printf("option name UCI_Elo type spin default %d min %d max %d\n", FULL_STRENGTH_ELO, MIN_LEVEL_ELO,
                FULL_STRENGTH_ELO);
    std::printf("option name Skill Level type spin default %d min 0 max %d\n", MAX_SKILL_LEVEL, MAX_SKILL_LEVEL);
    std::printf("option name BookVariety type check default false\n");
    std::printf("option name Seed type spin default 0 min 0 max %lld\n", (long long)MAX_LEVEL_SEED);
}

// Expects key in lower case, as command_setoption passes it. True means the name is known, even
// when the value was refused; false makes the caller report an unknown option.
bool set_strength_option(const std::string& key, const std::string& value) {
    int64_t number = 0;
    if (key == "uci_limitstrength") {
        read_level_check("UCI_LimitStrength", value, strength.limit_strength);
    } else if (key == "uci_elo") {
        // The clamp to int bounds comes first, so the narrowing cast loses nothing.
        if (read_level_spin("UCI_Elo", value, MIN_LEVEL_ELO, FULL_STRENGTH_ELO, strength.elo, number)) strength.elo = int(number);
    } else if (key == "skill level") {
        if (read_level_spin("Skill Level", value, 0, MAX_SKILL_LEVEL, strength.skill, number)) strength.skill = int(number);
    } else if (key == "bookvariety") {
        read_level_check("BookVariety", value, strength.book_variety);
    } else if (key == "seed") {
        if (read_level_spin("Seed", value, 0, MAX_LEVEL_SEED, strength.seed, number)) {
            // The new seed is stored before the renewal; a refused value causes neither.
            strength.seed = number;
            renew_level_random();
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace korvan
