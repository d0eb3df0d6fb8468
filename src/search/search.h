// Search floor: the transposition table, alpha-beta with quiescence, and the
// iterative-deepening driver with its time control. May include board/,
// eval/, game/ and book/.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace korvan {

constexpr int DRAW_SCORE = 0;
constexpr int INFINITE_SCORE = 32000;
constexpr int BOOK_PLY_LIMIT = 32;
constexpr const char* PROGRESS_HEADER = "depth score time nodes move";

// ---- Transposition table ------------------------------------------------------

constexpr uint8_t BOUND_EXACT = 0;
constexpr uint8_t BOUND_LOWER = 1;
constexpr uint8_t BOUND_UPPER = 255;

// A bound code kept complemented in memory, so that zeroed memory reads as
// BOUND_UPPER, the bound of an empty entry: a fresh table needs no writing.
struct StoredBound {
    uint8_t complement;
    constexpr operator uint8_t() const { return uint8_t(~complement); }
    constexpr StoredBound& operator=(uint8_t bound) {
        complement = uint8_t(~bound);
        return *this;
    }
};

// An all-zero entry is the empty entry: key 0, NO_MOVE, score 0, BOUND_UPPER,
// depth 0, not from the quiescence search.
struct TranspositionEntry {
    uint64_t key;
    Move move;
    int16_t score;
    StoredBound bound;
    int8_t depth;
    uint8_t from_quiescence;
    // Pads the record to its fixed size: 32 bytes on 64-bit targets, 28 on
    // i386, where 64-bit fields align to 4 bytes.
    uint8_t padding[sizeof(void*) == 8 ? 11 : 7];
};
static_assert(sizeof(TranspositionEntry) == (sizeof(void*) == 8 ? 32 : 28), "entry size");

extern TranspositionEntry* tt_table;
extern uint32_t tt_entries;
extern int tt_shift;

// Releases the table and allocates an empty one sized from memory_mb: the largest
// power of two of entries that fits (halving further if the allocation fails).
// The table comes as zeroed memory, which the system hands out lazily.
void allocate_transposition_table();

inline TranspositionEntry& tt_slot(uint64_t key) { return tt_table[key >> tt_shift]; }

// Starts loading a key's slot into the cache; the searches call it as soon as
// a child's key is known, so the probe a few steps later finds it there.
inline void tt_prefetch(uint64_t key) {
    const char* entry = reinterpret_cast<const char*>(&tt_table[key >> tt_shift]);
#if defined(__GNUC__) && defined(__i386__) && !defined(__SSE__)
    // The i686 baseline has no prefetch builtin, but every processor since the
    // P6 decodes this opcode (a hint NOP on those without SSE). A 28-byte entry
    // may straddle two cache lines: fetch both.
    asm volatile("prefetcht0 %0" : : "m"(*entry));
    asm volatile("prefetcht0 %0" : : "m"(*(entry + sizeof(TranspositionEntry) - 1)));
#elif defined(__GNUC__)
    __builtin_prefetch(entry);
    if (sizeof(TranspositionEntry) % 32 != 0) __builtin_prefetch(entry + sizeof(TranspositionEntry) - 1);
#else
    (void)entry;
#endif
}

inline void tt_store(uint64_t key, Move move, int score, uint8_t bound, int depth, int from_quiescence) {
    TranspositionEntry& e = tt_slot(key);
    e.key = key;
    e.move = move;
    e.score = int16_t(score);
    e.bound = bound;
    e.depth = int8_t(depth > 127 ? 127 : depth < -128 ? -128 : depth);
    e.from_quiescence = uint8_t(from_quiescence);
}

// ---- Searches -------------------------------------------------------------------

// Node counter: the platform's unsigned long (32 bits on i386).
extern unsigned long node_count;

int alpha_beta(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta);
int quiescence(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta);

// ---- Driver -----------------------------------------------------------------------

int64_t read_clock_ms();

// Chooses the move for side: from the book early in the game, otherwise by
// iterative deepening within the time budget. Returns NO_MOVE when side has no
// legal move. Sets last_score (unless a book move is played or there is no move).
Move search_root(Position& p, int side, int depth_limit, Move previous_move);

}  // namespace korvan
