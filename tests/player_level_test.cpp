// The player mode's options of strength and variety, by the UCI names.
#include <gtest/gtest.h>

#include "engine/level.h"
#include "player/player.h"

namespace korvan {
namespace {

// The player mode takes the same names; a number out of range is its nearest end.
TEST(PlayerLevel, OptionsTakeTheSameNames) {
    strength = StrengthOptions{};
    EXPECT_TRUE(set_strength_option_named("UCI_LimitStrength", "1"));
    EXPECT_TRUE(strength.limit_strength);
    EXPECT_TRUE(set_strength_option_named("UCI_Elo", "1000"));
    EXPECT_EQ(strength.elo, 1000);
    EXPECT_TRUE(set_strength_option_named("UCI_Elo", "12"));
    EXPECT_EQ(strength.elo, MIN_LEVEL_ELO);
    EXPECT_TRUE(set_strength_option_named("Skill Level", "30"));
    EXPECT_EQ(strength.skill, MAX_SKILL_LEVEL);
    EXPECT_TRUE(set_strength_option_named("Skill Level", "3"));
    EXPECT_EQ(strength.skill, 3);
    EXPECT_TRUE(set_strength_option_named("BookVariety", "1"));
    EXPECT_TRUE(strength.book_variety);
    EXPECT_TRUE(set_strength_option_named("Seed", "77"));
    EXPECT_EQ(strength.seed, 77);
    EXPECT_FALSE(set_strength_option_named("Elo", "1000"));
    strength = StrengthOptions{};
}

}  // namespace
}  // namespace korvan
