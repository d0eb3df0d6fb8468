// Time use that plans: whether a timed search starts another iteration, from
// how long the iterations so far took, the move's budget and how steady the
// best move and its score have been. Pure functions of the times they are
// given; the driver alone feeds them the clock (every face hands it over as
// a MoveClock, search.h).
#pragma once

#include <cstdint>

#include "board/types.h"

namespace korvan {

// One move's clock, all on read_steady_ms: it runs from start_ms; soft_ms is
// the budget of a search that goes as usual (INT64_MAX: none yet, as while
// pondering), hard_ms the limit at which the search is stopped.
struct TimePlan {
    int64_t start_ms;
    int64_t soft_ms;
    int64_t hard_ms;
};

// What the plan knows of the iterations completed so far.
struct IterationTrack {
    int64_t begin_ms = 0;     // the first iteration started
    int64_t end_ms = 0;       // the last completed one ended
    int completed = 0;
    int64_t last_ms = 0;      // how long the last one took
    int growth_percent = 0;   // the growth predicted: the larger of the last two measured
    int measured_percent = 0; // the last iteration's time over the one before's
    Move best = NO_MOVE;
    int score = 0;            // the last iteration's, side to move's view
    int score_drop = 0;       // centipawns it lost against the one before (0 when it gained)
    int stable = 0;           // iterations in a row that kept the best move
    int changes_percent = 0;  // changes of the best move, each worth 100, halved at every iteration
};

// Iterations grow by at least this much and at most this much in the
// prediction; a track too short to tell takes the default.
constexpr int MIN_GROWTH_PERCENT = 200;
constexpr int MAX_GROWTH_PERCENT = 800;
constexpr int DEFAULT_GROWTH_PERCENT = 400;

// An empty track for a search whose first iteration starts at now_ms.
IterationTrack start_track(int64_t now_ms);

// Adds a completed iteration that ended at end_ms with its best move and score.
void record_iteration(IterationTrack& track, int64_t end_ms, Move best, int score);

// How long the next iteration should take: the last one's time times the growth.
int64_t predicted_iteration_ms(const IterationTrack& track);

// The time from the move's start by which the search should be done: the
// soft budget times a share that grows when the best move changed or the
// score dropped and shrinks while the best move stays, never past the hard
// limit.
int64_t planned_spend_ms(const TimePlan& plan, const IterationTrack& track);

// Whether another iteration should start at now_ms: any while there is no
// budget; the first before the soft deadline; a later one only when it
// should end within the planned spend.
bool worth_another_iteration(const TimePlan& plan, const IterationTrack& track, int64_t now_ms);

}  // namespace korvan
