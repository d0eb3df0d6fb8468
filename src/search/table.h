// The transposition table's slot format and its sharing between the threads
// of a search: what a slot holds, how its two words are read and written
// (plain memory for one thread, relaxed atomics while helpers search), the
// probes and the stores with the rules they keep slots by. Read by the
// searches and by what works on slots directly; a front end sizes, empties
// and reads the fill of the table through search.h alone. May include
// board/, eval/, game/ and book/.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "board/types.h"
#include "search/search.h"

namespace korvan {

constexpr uint8_t BOUND_EXACT = 0;
constexpr uint8_t BOUND_LOWER = 1;
constexpr uint8_t BOUND_UPPER = 255;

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

static_assert(sizeof(TableSlot) == TT_ENTRY_BYTES, "a slot takes the memory the table is said to take");

extern TableSlot* tt_table;
extern int tt_shift;
extern unsigned tt_generation;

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

}  // namespace korvan
