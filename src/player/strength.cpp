// The player mode's options of playing strength and variety, by the names
// the UCI session gives them (engine/level.h): their feature lines, and
// "option NAME=VALUE" for each. A number outside an option's range is taken
// as its nearest end; each change takes effect at the next search.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/level.h"
#include "player/player.h"

namespace korvan {

namespace {

// Text without a number counts as 0.
int64_t bounded(const std::string& value, int64_t min, int64_t max) {
    int64_t v = std::clamp<int64_t>(0, min, max);
    read_whole_number(value, min, max, v, 10);
    return v;
}

bool checked(const std::string& value) { return value == "1" || value == "true"; }

}  // namespace

void write_strength_features() {
    std::printf("feature option=\"UCI_LimitStrength -check %d\"\n", strength.limit_strength ? 1 : 0);
    std::printf("feature option=\"UCI_Elo -spin %d %d %d\"\n", strength.elo, MIN_LEVEL_ELO, FULL_STRENGTH_ELO);
    std::printf("feature option=\"Skill Level -spin %d 0 %d\"\n", strength.skill, MAX_SKILL_LEVEL);
    std::printf("feature option=\"BookVariety -check %d\"\n", strength.book_variety ? 1 : 0);
    std::printf("feature option=\"Seed -spin %lld 0 %lld\"\n", (long long)strength.seed, (long long)MAX_LEVEL_SEED);
}

bool set_strength_option_named(const std::string& name, const std::string& value) {
    if (name == "UCI_LimitStrength") strength.limit_strength = checked(value);
    else if (name == "UCI_Elo") strength.elo = int(bounded(value, MIN_LEVEL_ELO, FULL_STRENGTH_ELO));
    else if (name == "Skill Level") strength.skill = int(bounded(value, 0, MAX_SKILL_LEVEL));
    else if (name == "BookVariety") strength.book_variety = checked(value);
    else if (name == "Seed") {
        strength.seed = bounded(value, 0, MAX_LEVEL_SEED);
        renew_level_random();
    } else {
        return false;
    }
    return true;
}

}  // namespace korvan
