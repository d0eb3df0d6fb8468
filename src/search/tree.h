// The inside of the searches, shared by the search floor's own files: the
// tree searches (alpha-beta and quiescence), the repetition filter, the
// thread's counters and line, the lines the tree collects, and the limit
// checks inside the tree. Nothing above the search floor needs it but the
// tests. May include board/, eval/, game/ and book/.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"
#include "game/state.h"
#include "search/search.h"
#include "search/time_plan.h"

namespace korvan {

constexpr int DRAW_SCORE = 0;

// ---- Repetition filter ----------------------------------------------------------

// The game's part of the key history (entries 0 to game_history_top: the
// game so far and the root of the running search) as a bit filter: a key
// whose bit is clear is not among those entries, so the repetition test need
// not walk them. game_history_top is -1 outside a search: nothing filtered.
constexpr int GAME_KEY_FILTER_WORDS = 256;
extern int game_history_top;
extern uint64_t GameKeyFilter[GAME_KEY_FILTER_WORDS];

inline bool game_history_may_hold(PositionKey key) {
    const uint32_t bit = uint32_t(key) & (64 * GAME_KEY_FILTER_WORDS - 1);
    return (GameKeyFilter[bit / 64] >> (bit % 64)) & 1;
}

// Fills the filter from entries 0 to top (-1: none).
void filter_game_history(int top);

// Entry ply: the lowest key-history entry that can hold the position of the
// node at ply, the position after the last capture or pawn move before it
// (on the line, else in the game), where the repetition walk stops. Each
// full-width node sets its own entry from its parent's; filter_game_history
// sets all of them to 0 (no bound), then the root's to the game's floor when
// top is the game's ply.
extern int RepetitionFloor[KEY_HISTORY_SIZE];
// The floors of the thread's own line: RepetitionFloor for the main thread, a
// helper's own array for a helper, whose entry at the root it copies from
// RepetitionFloor as its search starts.
extern thread_local constinit int* line_floors;

// ---- Searches -------------------------------------------------------------------

// Each searching thread has its own node counter, stop state and line of
// keys: the thread that called search_with_limits (the main thread of the
// search) and its helpers (search_threads, search.h).

// The thread's node counter: the platform's unsigned long (32 bits on i386).
extern thread_local constinit unsigned long node_count;

// The thread's key history as the search writes it: entries above
// game_history_top hold its line. The main thread's is KeyHistory itself; a
// helper writes its line into a history of its own and reads the game part
// from KeyHistory, which no thread writes while helpers search.
extern thread_local constinit PositionKey* line_keys;

// ---- Principal variation collected by the search ------------------------------

// While collect_pv is set, each full-width node keeps the line below it that
// raised its alpha: entry ply holds pv_length[ply] moves from the node at that
// key-history ply. A node answered at once (by the table, a repetition, the
// capture search) has an empty line. Read by the driver after each root move.
extern thread_local constinit bool collect_pv;
extern Move pv_table[KEY_HISTORY_SIZE + 1][MAX_PV_LENGTH];
extern int pv_length[KEY_HISTORY_SIZE + 1];
// The deepest key-history ply a node of the running search has reached (kept
// with the line, while collect_pv is set).
extern int search_max_ply;

int alpha_beta(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta);
int quiescence(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta);
// quiescence for a caller that already knows whether side is in check.
int quiescence_checked(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta, int checked);

// ---- Limits checked inside the tree -----------------------------------------------

// A guarded search looks at its limits every few thousand nodes and, once one
// is reached, unwinds at once: every node on the line returns without storing
// anything, and the driver plays the best root move it has. An unguarded search
// (the xboard default) never stops inside an iteration.
constexpr unsigned long STOP_CHECK_INTERVAL = 2048;

// Set by the check below once a guarded search must end; cleared at its start.
extern thread_local constinit bool search_aborted;
// The node count at which alpha_beta next calls poll_search_limits.
extern thread_local constinit unsigned long search_poll_node;

// The reporter's tick of the running search, called at the same checks.
extern void (*search_tick)();

// Looks at the stop request, the hard deadline and the node limit; returns
// search_aborted. Called by alpha_beta when node_count reaches search_poll_node.
bool poll_search_limits();

// Sets up the checks for one search (the driver calls it at the start).
void arm_search_limits(const SearchLimits& limits);

// The running search's soft deadline (no iteration starts at or after it,
// unless the search plans its time), from its limits, unless moved since.
extern std::atomic<int64_t> search_soft_deadline_ms;
// The running search's clock as its time plan reads it.
TimePlan search_time_plan();

// Whether the driver starts another iteration, with the iterations so far in
// track: under a planned clock when the time plan expects it to end in time,
// otherwise before the soft deadline. A ponder search always goes on, but
// where it would have stopped, its hit ends it. Takes a posted ponder hit first.
bool iteration_may_start(const SearchLimits& limits, const IterationTrack& track);

}  // namespace korvan
