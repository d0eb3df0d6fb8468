// The modern search, which the player mode and UCI play with unless told to
// use the reference search (alphabeta.cpp, driver.cpp), the one the default
// xboard mode always plays: principal variation search with aspiration
// windows, null-move pruning, late move reductions, killer moves and history,
// static exchange, futility and late move pruning, over every legal move by
// the rules of chess. It shares the table, the limit checks, the helper
// threads and the key history with the reference search; search_with_limits
// hands it a search whose limits ask for it. Nothing outside search/ uses it.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "eval/eval.h"
#include "eval/tapered.h"
#include "eval/terms.h"
#include "game/state.h"
#include "search/helpers.h"
#include "search/search.h"
#include "search/tree.h"

namespace korvan {

// The driver's side (modern_root.cpp): a whole search, and a helper's part of one.
SearchResult modern_search_with_limits(Position& p, int side, Move previous_move, int root_ply, const SearchLimits& limits);
void modern_search_as_helper(HelperRoot& root, int number);
// Set while the helpers of a modern search run: search_as_helper then hands
// them to modern_search_as_helper. Written by the main thread before it
// wakes them and after they have stopped.
extern bool helpers_search_modern;

// ---- The tree (modern_tree.cpp) ------------------------------------------------

// Plies below the root the search goes at most; a node there is scored as it stands.
constexpr int MODERN_MAX_PLY = 120;
// Scores beyond this are mates (the bound the engine floor reads them by).
constexpr int MODERN_MATE_BOUND = MATE_SCORE - KEY_HISTORY_SIZE;

// What one searching thread keeps for the tree during one search: move
// order, the line of each node of the principal variation, and the static
// score of each node on the way down, with the tapered evaluation's sums of
// each node of the line being searched (by ply below the root, each one the
// sums of its parent after the move between them). Each search has it on its
// thread's stack.
struct ModernThread {
    int root_ply;  // key-history ply of the root
    int seldepth;  // deepest ply below the root reached
    Move killers[MODERN_MAX_PLY + 3][2];
    int16_t history[2][64][64];  // by side, from and to square: how often a quiet move cut off
    int static_eval[MODERN_MAX_PLY + 3];
    TaperedScore tapered[MODERN_MAX_PLY + 3];
    Move pv[MODERN_MAX_PLY + 2][MAX_PV_LENGTH];
    int pv_length[MODERN_MAX_PLY + 2];
};
// The calling thread's, set by prepare_modern_thread.
extern thread_local constinit ModernThread* modern_thread;

// Makes tree the calling thread's, empty, for a search from root_ply of the
// position root (its tapered sums at ply 0).
void prepare_modern_thread(ModernThread& tree, int root_ply, const Position& root);

// The static score of the node p sply plies below the root, side to move:
// the tapered sums kept for it with the evaluation's other terms (terms.h).
inline int modern_static_score(const ModernThread& t, int sply, const Position& p, int side) {
    return evaluate_full_cached(p, t.tapered[sply], side);
}

// For tests, at one thread: while set, every static score the modern search
// takes is checked against the evaluation worked out afresh, the checks and
// the differences counted.
extern bool modern_check_static_scores;
extern unsigned long modern_static_score_checks;
extern unsigned long modern_static_score_errors;

// The full-width search of the node at key-history ply ply (below the root),
// side to move, after previous_move (NO_MOVE after a null move). pv: a node
// of the principal variation, which takes no cut-off from the table and keeps
// its line in modern_thread->pv.
int modern_search(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta, bool pv);

// ---- Move order (modern_order.cpp) ----------------------------------------------

// What capture m of side wins or loses once every piece that can takes part
// in the exchange on its target square, least valuable first (centipawns by
// MaterialValue, a king counted very high).
int static_exchange(const Position& p, int side, Move m);

// Plies of late move reduction for a move searched as number moves in at depth.
int late_move_reduction(int depth, int number);

// The history after a quiet move cut off (bonus > 0) or was passed over by a
// cut-off (bonus < 0): kept within +-HISTORY_LIMIT.
constexpr int HISTORY_LIMIT = 16384;
void update_history(int16_t& entry, int bonus);

}  // namespace korvan
