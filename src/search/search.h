// Search floor: the transposition table, alpha-beta with quiescence, and the
// iterative-deepening driver with its time control. It writes nothing: the
// front end that asks for a search hears of it through its reporter. This is
// what the floors above use: the driver's limits, reporter and reports, the
// search call and what may be done to a running search, the helper threads,
// the clock budgets, the lines from the table, and the table's size and
// fill. The table's slots are in table.h, the inside of the searches in
// tree.h. May include board/, eval/, game/ and book/.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"
#include "book/book.h"

namespace korvan {

constexpr int INFINITE_SCORE = 32000;
constexpr int BOOK_PLY_LIMIT = 32;

// ---- The table's size and fill ------------------------------------------------

// Bytes an entry is counted with when the table is sized from memory_mb: its
// fields laid out plainly take 32 (28 on i386, where 64-bit fields align to
// 4). The record kept in memory packs the same fields into 16 bytes, so the
// table has exactly as many entries, in half the memory or less, and twice
// as many of them share a cache line.
constexpr uint32_t TT_SIZING_BYTES = KORVAN_32BIT ? 28 : 32;
// The memory an entry takes in the table (table.h).
constexpr uint32_t TT_ENTRY_BYTES = 16;

// Entries of the table that is held.
extern uint32_t tt_entries;

// Makes the table empty, sized from memory_mb: the largest power of two of
// entries that fits at TT_SIZING_BYTES each (halving further if the
// allocation fails). A table of the size already held is kept and emptied;
// otherwise the old one is released and a new one allocated, as zeroed
// memory that the system hands out lazily.
void allocate_transposition_table();
// The number of entries memory_mb asks for: the table's size unless its
// allocation failed.
uint32_t transposition_entries_for(int32_t memory_mb);

// Empties the table by starting a new generation (zeroing it only after the
// last one).
void clear_transposition_table();

// Writes zeros over a newly allocated table, so that the system maps all of
// its memory now instead of page by page (huge pages may wait for the kernel
// to compact memory) during the first searches; a table whose memory has been
// written already is left as it is. A front end that keeps a hard clock calls
// it after each allocation, outside any search.
void map_transposition_table();

// How full the table is, per mille: the entries of the current generation among
// its first thousand.
int transposition_table_permill();

// ---- Nodes ------------------------------------------------------------------------

// Nodes of the running search (or of the last one) over all its threads:
// the thread's node_count (tree.h) itself when it has no helpers; theirs counted as of their last
// limit check, exact once the search has returned.
unsigned long searched_nodes();
// The same total for any thread once the search has returned (0 while one runs).
unsigned long finished_search_nodes();

// ---- A running search -------------------------------------------------------------

// Set from any thread (the UCI input reader) to stop a guarded search.
extern std::atomic<bool> search_stop_request;
// When set, called by every limit check of a guarded search before it looks
// at the stop request: a front end that reads its input on the search's own
// thread reads what has arrived there, without waiting, and may set
// search_stop_request.
extern void (*search_input_poll)();
// Gives the running guarded search a new clock, from any thread: it runs
// from start_ms.
void move_search_deadlines(int64_t start_ms, int64_t soft_ms, int64_t hard_ms);

// ---- Helper threads ---------------------------------------------------------------

// Threads that search alongside the main thread: each searches the same root
// by iterative deepening on a copy of the position, all of them share the
// table, where their results become the main thread's, and inside the tree a
// thread leaves a move another thread is searching for last (deferral.h), so
// that they share the work out. The main thread alone reports, keeps the
// clock and decides the move.
constexpr int MAX_SEARCH_THREADS = 256;

// The processors of the machine (at least 1, at most MAX_SEARCH_THREADS).
int machine_threads();
// Threads a search uses, the main thread included (1: no helpers).
int search_threads();
// Starts or ends helpers so that searches use count threads (clamped to 1 ..
// MAX_SEARCH_THREADS); called outside any search. Each helper and its state
// are made here, not per search, and takes part in the searches that start
// after it. Returns the threads searches now use: fewer than asked when a
// thread could not be had (no memory or address space for its stack).
int set_search_threads(int count);

// ---- Driver -----------------------------------------------------------------------

int64_t read_clock_ms();   // wall clock, as the xboard deadline reads it
int64_t read_steady_ms();  // monotonic clock for guarded searches

// What the driver tells a front end, which prints the progress its protocol
// shows; the search itself writes nothing.
struct IterationReport {
    int depth;
    int score;         // side to move's view, as the searches score
    Move best;
    bool complete;     // false: the search was stopped inside this iteration
    bool lower_bound;  // score is only a lower bound: best failed high and its re-search was stopped
    int multipv = 1;   // which of the best root moves this is, from 1
    // The line the search found, best first (pv_length 0 when it was not
    // collected: SearchLimits::collect_pv).
    const Move* pv = nullptr;
    int pv_length = 0;
    int seldepth = 0;  // plies below the root the deepest node reached (with the line)
};
// Each callback may be null.
struct SearchReporter {
    void (*book_lookup)(const BookLookup& lookup);  // every look-up in the book, found or not
    void (*book_move)(Move m);                      // the book's move, legal here, is played
    void (*iterations_begin)();                     // the first iteration is about to start
    // A root move beat the best so far (score, the old best) and is searched again.
    void (*fail_high)(int depth, int score, Move best);
    // Each line of an iteration (multipv 1 to MultiPV, best first, together).
    void (*iteration)(const IterationReport& report);
    // A root move (number counts from 1 in the iteration's order) is about to be searched.
    void (*root_move)(int depth, Move m, int number);
    // Called at every limit check of a guarded search, every few thousand nodes.
    void (*tick)();
};

constexpr int DEFAULT_DEPTH_LIMIT = 96;

struct SearchLimits {
    // Which search plays: the reference search (the default xboard mode's,
    // alpha-beta without pruning) or the modern one (modern.h), which the
    // player mode and UCI choose unless told otherwise.
    bool modern = false;
    int depth_limit = DEFAULT_DEPTH_LIMIT;
    bool use_book = true;
    // The game's age in half-moves, which decides whether the book is asked;
    // -1: the root's ply in the key history.
    int book_ply = -1;
    // Unguarded: the soft deadline is on the wall clock (read_clock_ms) and is
    // the only limit. Guarded: both deadlines are on read_steady_ms, and the
    // hard deadline, the node limit and search_stop_request end a search
    // inside an iteration.
    bool guarded = false;
    int64_t soft_deadline_ms = INT64_MAX;  // no iteration starts at or after it
    int64_t hard_deadline_ms = INT64_MAX;
    // A guarded search that plans its time takes the soft deadline as the
    // budget of a move that goes as usual, not as a limit: each iteration
    // after the first starts only when the time plan expects it to end in
    // time (time_plan.h). clock_start_ms is when the move's clock started.
    bool plan_time = false;
    int64_t clock_start_ms = 0;
    // A ponder search: its deadlines are those of the move it stands for,
    // counted from when pondering began, but nothing stops it by the clock
    // until ponder_hit (below). Where the clock would have ended it, it goes
    // on, and the hit then ends it at once.
    bool ponder = false;
    unsigned long node_limit = ~0UL;
    // Lines wanted: the best multipv root moves, each with its exact score
    // and line. 1 searches as a single line always has.
    int multipv = 1;
    // Only these root moves (identities) are searched, when root_move_count > 0.
    const Move* root_moves = nullptr;
    int root_move_count = 0;
    // Stop once a mate in this many moves or fewer is found (0: never).
    int mate_moves = 0;
    // Keep the principal variation (pv_table) for the reports.
    bool collect_pv = false;
    // End the search after an iteration that searched no node (its every
    // root move repeats a position): the next ones would only do the same.
    bool stop_when_idle = false;
    // Null: a quiet search.
    const SearchReporter* reporter = nullptr;
};

struct SearchResult {
    Move best;      // NO_MOVE when side has no legal move
    int score;      // of the last iteration (-INFINITE_SCORE when none ran)
    bool searched;  // false for a book move or no move: score means nothing then
};

// Chooses the move for side, whose position p is entry root_ply of the key
// history: from the book early in the game, otherwise by iterative deepening
// within the limits. The position is unchanged on return.
SearchResult search_with_limits(Position& p, int side, Move previous_move, int root_ply, const SearchLimits& limits);

// ---- Clock budget --------------------------------------------------------------------

// Part of the clock never planned for, for the front end's latency and the
// process's own: a tenth of the clock, at least 10 ms (or half a clock below
// 20 ms) and at most 50 ms.
constexpr int64_t MIN_CLOCK_MARGIN_MS = 10;
constexpr int64_t MAX_CLOCK_MARGIN_MS = 50;
int64_t clock_margin_ms(int64_t time_ms);

struct ClockBudget {
    int64_t soft_ms;  // no iteration starts after this much time
    int64_t hard_ms;  // the search stops here, whatever it is doing
};

// The budget for one move with time_ms left on the clock, an increment of
// inc_ms per move and moves_to_go moves until the next time control (0 for
// none). The hard limit keeps a margin of the clock for the front end.
ClockBudget plan_clock_budget(int64_t time_ms, int64_t inc_ms, int moves_to_go);

// The clock a budget is planned from when overhead_ms of every move goes to
// the front end's and the pipe's latency: the clock less the overhead, but
// never less than an eighth of it.
int64_t usable_clock_ms(int64_t time_ms, int64_t overhead_ms);

// ---- The move's clock ------------------------------------------------------------------

// One move's clock as a front end hands it over, whatever its protocol (UCI
// "go", the xboard protocol's "level", "st" and "time"); milliseconds, on
// read_steady_ms.
struct MoveClock {
    static constexpr int64_t NONE = INT64_MIN;
    int64_t start_ms = 0;         // when the move's clock started
    int64_t time_ms = NONE;       // left on the clock (negative: run out)
    int64_t inc_ms = 0;           // added after each move
    int moves_to_go = 0;          // until the next time control (0: none)
    int64_t move_time_ms = NONE;  // a fixed time for this move, in place of the clock
    int64_t overhead_ms = 0;      // the front end's and the pipe's latency, taken off
    // The front end's own budget for a move that goes as usual, in place of
    // the plan's (--keep-clock's xboard budget).
    int64_t budget_ms = NONE;
    int64_t most_ms = NONE;       // the most the move may take, whatever the clock
    // Nothing else (a depth, node or mate limit) ends the search: then the
    // clock's budget is planned, and a move that is the only legal one is
    // played after one iteration.
    bool sole_limit = true;
};

// Where a clock puts a search's deadlines (INT64_MAX: none). planned: soft is
// the budget of the time plan (time_plan.h), not a limit.
struct ClockDeadlines {
    int64_t soft_ms = INT64_MAX;
    int64_t hard_ms = INT64_MAX;
    bool planned = false;
};
// A fixed move time less the overhead (never less than half of it) is both
// deadlines; a clock gives plan_clock_budget's budget of the clock less the
// overhead (usable_clock_ms), or the front end's own budget within its hard
// limit; most_ms bounds both.
ClockDeadlines clock_deadlines(const MoveClock& clock);

// Puts a move's clock into limits: a guarded search under those deadlines
// from the clock's start, planned where they say so. With one legal move
// (legal_moves 1) a timed search whose clock is its sole limit ends after its
// first iteration (a ponder search then waits for its hit, which answers at
// once).
void set_clock_limits(SearchLimits& limits, const MoveClock& clock, int legal_moves);

// Pondering, from any thread. expect_ponder_hit: before a front end lets its
// input reader see a ponder search (before the search starts), so that a hit
// meant for an earlier one is not taken. ponder_hit: the move pondered on has
// been played; clock is the move's, started when pondering began, so that the
// time already searched counts as spent. The search takes its deadlines at
// its next check (a hit that comes before the search has started is taken as
// it starts) and ends at once when the clock would have ended it by then.
void expect_ponder_hit();
void ponder_hit(const MoveClock& clock);

// ---- Principal variation from the table ----------------------------------------------

// The longest line a search keeps or the table gives.
constexpr int MAX_PV_LENGTH = 64;

// The line that starts with best: best, then the table's move at each following
// position for as long as the table holds an exact or lower-bound entry for it
// whose move is legal there and the line repeats no position. At most max_length moves (and
// MAX_PV_LENGTH). The position is unchanged on return.
int extract_pv(Position& p, int side, Move previous_move, Move best, int max_length, Move* pv);

// The search's line (each move checked against the position's legal moves; the
// line ends before one that is not), then, while the line is shorter than
// depth, the table's moves after it as extract_pv takes them. At most
// MAX_PV_LENGTH moves; the position is unchanged on return.
int complete_pv(Position& p, int side, Move previous_move, const Move* line, int length, int depth, Move* pv);
}  // namespace korvan
