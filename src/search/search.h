// Search floor: the transposition table, alpha-beta with quiescence, and the
// iterative-deepening driver with its time control. It writes nothing: the
// front end that asks for a search hears of it through its reporter. May
// include board/, eval/, game/ and book/.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "board/types.h"
#include "book/book.h"
#include "game/state.h"
#include "search/time_plan.h"

namespace korvan {

constexpr int DRAW_SCORE = 0;
constexpr int INFINITE_SCORE = 32000;
constexpr int BOOK_PLY_LIMIT = 32;

// ---- Transposition table ------------------------------------------------------

constexpr uint8_t BOUND_EXACT = 0;
constexpr uint8_t BOUND_LOWER = 1;
constexpr uint8_t BOUND_UPPER = 255;

// Bytes an entry is counted with when the table is sized from memory_mb: its
// fields laid out plainly take 32 (28 on i386, where 64-bit fields align to
// 4). The record kept in memory packs the same fields into 16 bytes, so the
// table has exactly as many entries, in half the memory or less, and twice
// as many of them share a cache line.
constexpr uint32_t TT_SIZING_BYTES = KORVAN_32BIT ? 28 : 32;

// The table's generation: re-creating a table of unchanged size starts a new
// one instead of writing the whole table afresh, and an entry of an earlier
// generation is empty. After the last generation the table is zeroed and
// counting starts again.
constexpr unsigned TT_LAST_GENERATION = 31;

// What a slot holds, decoded. Only the move's identity bits are kept, since
// nothing else of it is read back. An empty slot (an earlier generation's, or
// zeroed memory) is a hit for no key: the empty entry (key 0, NO_MOVE, score
// 0, BOUND_UPPER, depth 0, not from the quiescence search) would give no
// search anything.
struct TranspositionEntry {
    uint64_t key;
    uint32_t move;
    int16_t score;
    int8_t depth;
    uint8_t tag;  // bits 0-1 the bound (3 for BOUND_UPPER), bit 2 from_quiescence, bits 3-7 the generation

    constexpr uint8_t bound() const { return (tag & 3) == 3 ? BOUND_UPPER : uint8_t(tag & 3); }
    constexpr int from_quiescence() const { return (tag >> 2) & 1; }
    constexpr unsigned generation() const { return tag >> 3; }
};
static_assert(sizeof(TranspositionEntry) == 16, "entry size");

// One slot in memory, 16 bytes: the data (move, then score, depth and tag,
// in the low and high half of a 64-bit word) and the key XOR the data. While
// helpers search, every thread reads and writes each of the two words whole,
// as a relaxed atomic (one instruction in both widths: a 64-bit move, through
// SSE2 or the x87 unit on i386), so a read that meets another thread's store
// half done finds the words of two entries, whose key and data do not match:
// the slot is no hit. The search of one thread reads and writes the same
// words as plain memory, which on i386 the compiler may split and schedule as
// it likes.
struct alignas(16) TableSlot {
    uint64_t check;  // key ^ data
    uint64_t data;
};
static_assert(sizeof(TableSlot) == 16, "slot size");
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free, "a slot's word is written by one instruction");
static_assert(alignof(TableSlot) >= std::atomic_ref<uint64_t>::required_alignment, "slot alignment");

extern TableSlot* tt_table;
extern uint32_t tt_entries;
extern int tt_shift;
extern unsigned tt_generation;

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

// While helpers search (tt_shared_by_threads), the reference search's stores
// follow the policy of tt_store_shared below, and each entry carries the
// search's age in the two move bits above the identity. The reference search
// of one thread stores every entry over what its slot holds; the modern
// search keeps its slots by tt_store_kept at any number of threads.
extern bool tt_shared_by_threads;
// Counts the searches with helpers, and every modern search, modulo 4.
extern unsigned tt_search_age;

inline TableSlot& tt_slot(uint64_t key) { return tt_table[key >> tt_shift]; }

// A word of a slot, Shared: while helpers search.
template <bool Shared>
inline uint64_t tt_load_word(const uint64_t& word) {
    // The table's memory is never const: only this view of it is.
    if constexpr (Shared) {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(word)).load(std::memory_order_relaxed);
    } else {
        return word;
    }
}

template <bool Shared>
inline void tt_store_word(uint64_t& word, uint64_t value) {
    if constexpr (Shared) {
        std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
    } else {
        word = value;
    }
}

// Half of a word (0 the low one) as plain memory: i386 then works in 32-bit
// registers, where a whole word may go through an SSE2 register instead.
inline uint32_t tt_word_half(const uint64_t& word, int half) {
    static_assert(std::endian::native == std::endian::little, "the low half comes first");
    uint32_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&word) + 4 * half, sizeof value);
    return value;
}

// The entry a slot holds, whatever its key and generation.
inline TranspositionEntry tt_decode(const TableSlot& slot) {
    const uint64_t data = tt_load_word<true>(slot.data);
    TranspositionEntry e;
    e.key = tt_load_word<true>(slot.check) ^ data;
    e.move = uint32_t(data) & uint32_t(MOVE_IDENTITY_MASK);
    e.score = int16_t(uint16_t(data >> 32));
    e.depth = int8_t(uint8_t(data >> 48));
    e.tag = uint8_t(data >> 56);
    return e;
}

inline TranspositionEntry tt_read_slot(uint64_t key) { return tt_decode(tt_slot(key)); }

// A probe's answer, compared with null like a pointer: whether the slot holds
// the key's position (of the current generation), and then its entry's
// fields. Shared (while helpers search): the fields come from the data word
// as the probe read it. Otherwise they are read from the slot when asked for,
// as the search needs them.
template <bool Shared>
class TableHit {
public:
    using Source = std::conditional_t<Shared, uint64_t, const TableSlot*>;
    TableHit(Source source, bool found) : source_(source), found_(found) {}
    explicit operator bool() const { return found_; }
    bool operator==(std::nullptr_t) const { return !found_; }
    const TableHit* operator->() const { return this; }

    uint32_t move() const { return low() & uint32_t(MOVE_IDENTITY_MASK); }
    int score() const { return int16_t(uint16_t(high())); }
    int depth() const { return int8_t(uint8_t(high() >> 16)); }
    uint8_t bound() const { return (high() >> 24 & 3) == 3 ? BOUND_UPPER : uint8_t(high() >> 24 & 3); }
    int from_quiescence() const { return high() >> 26 & 1; }

private:
    uint32_t low() const {
        if constexpr (Shared) {
            return uint32_t(source_);
        } else {
            return tt_word_half(source_->data, 0);
        }
    }
    uint32_t high() const {
        if constexpr (Shared) {
            return uint32_t(source_ >> 32);
        } else {
            return tt_word_half(source_->data, 1);
        }
    }

    Source source_;
    bool found_;
};

// The probe of a search, Shared: with helpers.
template <bool Shared>
inline TableHit<Shared> tt_probe_as(uint64_t key) {
    const TableSlot& slot = tt_slot(key);
    if constexpr (Shared) {
        const uint64_t data = tt_load_word<true>(slot.data);
        const bool found = (tt_load_word<true>(slot.check) ^ data) == key && data >> 59 == tt_generation;
        return TableHit<true>(data, found);
    } else if constexpr (KORVAN_32BIT) {
        const uint32_t high = tt_word_half(slot.data, 1);
        const bool found = (tt_word_half(slot.check, 0) ^ tt_word_half(slot.data, 0)) == uint32_t(key) &&
                           (tt_word_half(slot.check, 1) ^ high) == uint32_t(key >> 32) && high >> 27 == tt_generation;
        return TableHit<false>(&slot, found);
    } else {
        const uint64_t data = slot.data;
        return TableHit<false>(&slot, (slot.check ^ data) == key && data >> 59 == tt_generation);
    }
}

// The probe of any caller, in a search or outside one: the entry as read.
inline TableHit<true> tt_probe(uint64_t key) { return tt_probe_as<true>(key); }

// Starts loading a key's slot into the cache; the searches call it as soon as
// a child's key is known, so the probe a few steps later finds it there.
inline void tt_prefetch(uint64_t key) {
    const char* entry = reinterpret_cast<const char*>(&tt_table[key >> tt_shift]);
#if defined(__GNUC__) && defined(__i386__) && !defined(__SSE__)
    // The i686 baseline has no prefetch builtin, but every processor since the
    // P6 decodes this opcode (a hint NOP on those without SSE).
    asm volatile("prefetcht0 %0" : : "m"(*entry));
#elif defined(__GNUC__)
    __builtin_prefetch(entry);
#else
    (void)entry;
#endif
}

// The store of a search with helpers: a slot that already holds the very
// entry is not written again, so that the other processors' copies of its
// cache line stay valid (threads searching the same tree often store the
// same results), and an entry of another position stored in this search at
// a greater depth is kept, since it cost more to find than the one that
// would replace it. Entries of earlier searches give way to any store.
inline void tt_store_shared(TableSlot& slot, uint64_t key, uint64_t data, int depth) {
    const uint64_t held = tt_load_word<true>(slot.data);
    const uint64_t held_key = tt_load_word<true>(slot.check) ^ held;
    if (held_key == key) {
        if (held == data) return;
    } else if (held >> 59 == tt_generation && (held >> 30 & 3) == tt_search_age &&
               int8_t(uint8_t(held >> 48)) > depth) {
        return;
    }
    tt_store_word<true>(slot.data, data);
    tt_store_word<true>(slot.check, key ^ data);
}

// Writes a word from its halves as plain memory, as tt_word_half reads it.
inline void tt_store_halves(uint64_t& word, uint32_t low, uint32_t high) {
    if constexpr (KORVAN_32BIT) {
        std::memcpy(reinterpret_cast<unsigned char*>(&word), &low, sizeof low);
        std::memcpy(reinterpret_cast<unsigned char*>(&word) + 4, &high, sizeof high);
    } else {
        word = uint64_t(low) | uint64_t(high) << 32;
    }
}

// The rule a store keeps its slot by, chosen by the search that stores.
enum class TablePolicy : uint8_t {
    // The reference search's: every store replaces what its slot holds
    // (sharing the slot as tt_store_shared says while helpers search).
    REPLACE,
    // The modern search's, at any number of threads: tt_store_kept.
    DEPTH_AND_AGE,
};

// The store of the modern search, whose entries always carry the search's
// age: an entry of this search (generation and age) for another position
// stored at a greater depth keeps its slot; so does one of the same position
// stored more than two plies deeper, unless the new entry is exact. A store
// without a move keeps the move held for the same position. As in
// tt_store_shared, the very entry the slot holds is not written again. Its
// words are read and written whole, as helpers may share the slot.
inline void tt_store_kept(TableSlot& slot, uint64_t key, uint64_t data, int depth, uint8_t bound) {
    const uint64_t held = tt_load_word<true>(slot.data);
    const uint64_t held_key = tt_load_word<true>(slot.check) ^ held;
    const bool this_generation = held >> 59 == tt_generation;
    const bool current = this_generation && (held >> 30 & 3) == tt_search_age;
    const int held_depth = int8_t(uint8_t(held >> 48));
    if (held_key == key) {
        if (held == data || (current && bound != BOUND_EXACT && held_depth > depth + 2)) return;
        if ((data & MOVE_IDENTITY_MASK) == 0 && this_generation) data |= held & MOVE_IDENTITY_MASK;
    } else if (current && held_depth > depth) {
        return;
    }
    tt_store_word<true>(slot.data, data);
    tt_store_word<true>(slot.check, key ^ data);
}

// The store of a search, Shared: with helpers. The data word is made in its
// two halves, which i386 keeps in 32-bit registers.
template <bool Shared>
inline void tt_store_as(uint64_t key, Move move, int score, uint8_t bound, int depth, int from_quiescence,
                        TablePolicy policy = TablePolicy::REPLACE) {
    TableSlot& slot = tt_slot(key);
    const uint32_t low = uint32_t(move_identity(move));
    const uint32_t high = uint32_t(uint16_t(int16_t(score))) |
                          uint32_t(uint8_t(int8_t(depth > 127 ? 127 : depth < -128 ? -128 : depth))) << 16 |
                          uint32_t((bound & 3) | (from_quiescence ? 4 : 0) | (tt_generation << 3)) << 24;
    if (policy == TablePolicy::DEPTH_AND_AGE) {
        tt_store_kept(slot, key, uint64_t(low | tt_search_age << 30) | uint64_t(high) << 32, depth, bound);
    } else if constexpr (Shared) {
        const uint64_t data = uint64_t(low | tt_search_age << 30) | uint64_t(high) << 32;
        tt_store_shared(slot, key, data, depth);
    } else {
        tt_store_halves(slot.data, low, high);
        tt_store_halves(slot.check, uint32_t(key) ^ low, uint32_t(key >> 32) ^ high);
    }
}

// The store of any caller, in or outside a search.
inline void tt_store(uint64_t key, Move move, int score, uint8_t bound, int depth, int from_quiescence,
                     TablePolicy policy = TablePolicy::REPLACE) {
    if (tt_shared_by_threads) {
        tt_store_as<true>(key, move, score, bound, depth, from_quiescence, policy);
    } else {
        tt_store_as<false>(key, move, score, bound, depth, from_quiescence, policy);
    }
}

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
// search) and its helpers (search_threads below).

// The thread's node counter: the platform's unsigned long (32 bits on i386).
extern thread_local constinit unsigned long node_count;

// Nodes of the running search (or of the last one) over all its threads:
// node_count itself when it has no helpers; theirs counted as of their last
// limit check, exact once the search has returned.
unsigned long searched_nodes();
// The same total for any thread once the search has returned (0 while one runs).
unsigned long finished_search_nodes();

// The thread's key history as the search writes it: entries above
// game_history_top hold its line. The main thread's is KeyHistory itself; a
// helper writes its line into a history of its own and reads the game part
// from KeyHistory, which no thread writes while helpers search.
extern thread_local constinit PositionKey* line_keys;

// ---- Principal variation collected by the search ------------------------------

constexpr int MAX_PV_LENGTH = 64;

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

struct SearchLimits;

// ---- Limits checked inside the tree -----------------------------------------------

// A guarded search looks at its limits every few thousand nodes and, once one
// is reached, unwinds at once: every node on the line returns without storing
// anything, and the driver plays the best root move it has. An unguarded search
// (the xboard default) never stops inside an iteration.
constexpr unsigned long STOP_CHECK_INTERVAL = 2048;

// Set from any thread (the UCI input reader) to stop a guarded search.
extern std::atomic<bool> search_stop_request;
// Set by the check below once a guarded search must end; cleared at its start.
extern thread_local constinit bool search_aborted;
// The node count at which alpha_beta next calls poll_search_limits.
extern thread_local constinit unsigned long search_poll_node;

// When set, called by every limit check of a guarded search before it looks
// at the stop request: a front end that reads its input on the search's own
// thread reads what has arrived there, without waiting, and may set
// search_stop_request.
extern void (*search_input_poll)();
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
// Gives the running guarded search a new clock, from any thread (a ponder
// search that turns into a timed one): it runs from start_ms.
void move_search_deadlines(int64_t start_ms, int64_t soft_ms, int64_t hard_ms);
// The running search's clock as its time plan reads it.
TimePlan search_time_plan();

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

// ---- Principal variation from the table ----------------------------------------------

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
