// Threads that search the same tree share its work out through a small
// table of the positions being searched right now: a thread that meets a
// move whose position another thread is in the middle of takes that move
// after the node's other moves, and by then the table often holds its result.
// With one thread nothing is ever in the table and nothing is deferred.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"

namespace korvan {

// Only nodes this deep mark their positions and defer: below it the search
// is too short to be worth the table's traffic.
constexpr int DEFER_DEPTH = 3;
// Moves one node may set aside; beyond them a move is searched in its turn.
constexpr int DEFER_LIMIT = 16;

constexpr int BUSY_SETS = 1024;
constexpr int BUSY_WAYS = 4;
extern std::atomic<uint32_t> busy_positions[BUSY_SETS][BUSY_WAYS];

// A position's mark: never 0, which stands for an empty way.
inline uint32_t busy_mark(uint64_t key) { return uint32_t(key >> 32) | 1; }
inline std::atomic<uint32_t>* busy_set(uint64_t key) { return busy_positions[uint32_t(key) & (BUSY_SETS - 1)]; }

// Whether some thread is searching the position of this key (or one whose
// mark is the same: a collision only moves a move to the end of its list).
inline bool position_busy(uint64_t key) {
    const uint32_t mark = busy_mark(key);
    const std::atomic<uint32_t>* set = busy_set(key);
    for (int i = 0; i < BUSY_WAYS; ++i)
        if (set[i].load(std::memory_order_relaxed) == mark) return true;
    return false;
}

// The thread starts searching the position: its mark goes into a free way,
// or over the first one when none is free.
inline void mark_busy(uint64_t key) {
    const uint32_t mark = busy_mark(key);
    std::atomic<uint32_t>* set = busy_set(key);
    for (int i = 0; i < BUSY_WAYS; ++i) {
        const uint32_t held = set[i].load(std::memory_order_relaxed);
        if (held == mark) return;
        if (held == 0) {
            set[i].store(mark, std::memory_order_relaxed);
            return;
        }
    }
    set[0].store(mark, std::memory_order_relaxed);
}

// The thread has finished with the position.
inline void clear_busy(uint64_t key) {
    const uint32_t mark = busy_mark(key);
    std::atomic<uint32_t>* set = busy_set(key);
    for (int i = 0; i < BUSY_WAYS; ++i)
        if (set[i].load(std::memory_order_relaxed) == mark) set[i].store(0, std::memory_order_relaxed);
}

}  // namespace korvan
