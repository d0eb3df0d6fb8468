// Playing strength and variety, for both front ends: the levels below full
// strength ("UCI_LimitStrength" with "UCI_Elo", or "Skill Level"), the book
// drawn by its weights ("BookVariety"), and the random numbers behind both,
// renewed with every new game unless "Seed" fixes them.
//
// A level is a search of a fixed number of nodes (so that it plays the same
// kind of game at every time control) for several lines at the root, and a
// choice among those lines that favours the better ones by their scores:
// the weaker the level, the fewer nodes and the more often a line that is
// somewhat worse is played, but never one that loses more than a bounded
// amount against the best. A level plays on the search the front end picked,
// by that search's own plans. At full strength with variety off the search
// is the plain one, node for node.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/search.h"

namespace korvan {

// The Elo scale the levels are labelled on (Stockfish's UCI_Elo scale, as
// measured with the calibration tool): the weakest level, and full strength
// (of the modern search, the front ends' default: the top of UCI_Elo).
constexpr int MIN_LEVEL_ELO = 800;
constexpr int FULL_STRENGTH_ELO = 2080;
// The reference search's full strength on the same scale, where its own
// levels end: with it, a UCI_Elo above plays at its full strength.
constexpr int REFERENCE_FULL_STRENGTH_ELO = 1900;
constexpr int MAX_SKILL_LEVEL = 20;
constexpr int64_t MAX_LEVEL_SEED = 2147483647;

// The options, as the front ends set them; read at the start of each search.
struct StrengthOptions {
    bool limit_strength = false;    // "UCI_LimitStrength": elo decides, not skill
    int elo = FULL_STRENGTH_ELO;    // "UCI_Elo", MIN_LEVEL_ELO..FULL_STRENGTH_ELO
    int skill = MAX_SKILL_LEVEL;    // "Skill Level", 0..MAX_SKILL_LEVEL
    bool book_variety = false;      // "BookVariety": the book drawn by weights at full strength too
    int64_t seed = 0;               // "Seed": 0 renews the numbers each game; else each game starts from it
};
extern StrengthOptions strength;

// Full strength's Elo on the modern search, or on the reference search.
int full_strength_elo(bool modern);

// The Elo the options ask for of the modern or the reference search: elo
// when limit_strength is on, else the skill level's place on that search's
// scale (MIN_LEVEL_ELO at 0, its full strength at MAX_SKILL_LEVEL).
int requested_elo(const StrengthOptions& options, bool modern);

// What a level does.
struct LevelPlan {
    bool full;              // full strength: the plain search
    unsigned long nodes;    // node budget per move
    int lines;              // root lines searched and chosen among
    int temperature_cp;     // a line worse by this much is chosen e times less often
    int max_loss_cp;        // a line worse than the best by more is never chosen
};
// The plan of the modern or the reference search at elo, each calibrated on
// its own.
LevelPlan plan_for_elo(int elo, bool modern);

// Whether the book is drawn by its weights and the level's choices are random.
bool variety_on(const StrengthOptions& options, bool modern);

// A new game: the random numbers start again, from the seed when one is set,
// else from the clock.
void renew_level_random();
// The next random number.
uint64_t next_level_random();

// A root line a level chooses among: its move and its score.
struct LevelLine {
    Move move;
    int score;
};
// The index of the line chosen among count lines (best first, scores from
// the side to move's view) by plan, with random number draw.
int choose_level_line(const LevelPlan& plan, const LevelLine* lines, int count, uint64_t draw);

// search_with_limits at the strength and with the variety the options ask
// for: the same search when neither is asked for. With variety the book's
// move is drawn by weights (reported as the driver reports one); at a level
// the search is held to the level's nodes and lines, the reporter hears only
// the lines its limits asked for, and then once more the chosen line, as
// line 1, when it is not the best.
SearchResult search_at_strength(Position& p, int side, Move previous_move, int root_ply, const SearchLimits& limits);

}  // namespace korvan
