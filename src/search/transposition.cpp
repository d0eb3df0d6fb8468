#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "game/state.h"
#include "search/helpers.h"
#include "search/search.h"
#include "search/table.h"

namespace korvan {

TableSlot* tt_table = nullptr;
uint32_t tt_entries = 0;
int tt_shift = 64;
unsigned tt_generation = 1;
bool tt_shared_by_threads = false;
unsigned tt_search_age = 0;

namespace {

constexpr size_t HUGE_PAGE = size_t(2) << 20;
void* tt_block = nullptr;  // the allocation tt_table lies in
bool tt_mapped = false;    // every page of the block written since it was allocated

// Zeros over every entry, all of generation 0 then: the table is empty.
void zero_entries() {
    std::memset(static_cast<void*>(tt_table), 0, sizeof(TableSlot) * tt_entries);
    tt_generation = 1;
    tt_mapped = true;
}

// Zeroed memory for the entries. A large table starts on a 2 MB boundary and
// asks Linux for huge pages: the probes land all over it, and one TLB entry
// then covers 2 MB instead of 4 KB.
TableSlot* allocate_entries(size_t bytes) {
    if (bytes < HUGE_PAGE) {
        tt_block = std::calloc(1, bytes);
        return static_cast<TableSlot*>(tt_block);
    }
    if (bytes > SIZE_MAX - HUGE_PAGE) return nullptr;
    tt_block = std::calloc(1, bytes + HUGE_PAGE);
    if (!tt_block) return nullptr;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(tt_block) + HUGE_PAGE - 1) & ~uintptr_t(HUGE_PAGE - 1);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<TableSlot*>(start);
}

}  // namespace

uint32_t transposition_entries_for(int32_t memory_mb) {
    if (memory_mb < MIN_MEMORY_MB) memory_mb = MIN_MEMORY_MB;
    if (memory_mb > MAX_MEMORY_MB) memory_mb = MAX_MEMORY_MB;
    const uint32_t fitting = uint32_t(memory_mb) * 1048576u / TT_SIZING_BYTES;
    uint32_t entries = 1;
    while (uint64_t(entries) * 2 <= fitting) entries *= 2;
    return entries;
}

// Every function below that writes or frees the table first waits until no
// helper is searching (stop_helpers): between searches that is at once.

void allocate_transposition_table() {
    stop_helpers();
    const uint32_t wanted = transposition_entries_for(settings.memory_mb);
    int bits = 0;
    while ((uint32_t(1) << bits) < wanted) ++bits;
    if (tt_table && tt_entries == uint32_t(1) << bits) {
        clear_transposition_table();  // same size: emptied without touching its memory
        return;
    }
    std::free(tt_block);
    tt_block = nullptr;
    tt_table = nullptr;
    for (; bits >= 1; --bits) {
        tt_table = allocate_entries(sizeof(TableSlot) << bits);
        if (tt_table) break;
    }
    if (!tt_table) std::abort();  // not even two entries could be had
    tt_entries = uint32_t(1) << bits;
    tt_shift = 64 - bits;
    tt_generation = 1;
    tt_mapped = false;
}

void clear_transposition_table() {
    stop_helpers();
    if (++tt_generation > TT_LAST_GENERATION) zero_entries();
}

int transposition_table_permill() {
    const uint32_t sample = tt_entries < 1000 ? tt_entries : 1000;
    int used = 0;
    for (uint32_t i = 0; i < sample; ++i) {
        const TranspositionEntry e = tt_decode(tt_table[i]);
        used += e.key != 0 && e.generation() == tt_generation;
    }
    return sample ? int(used * 1000 / int(sample)) : 0;
}

void map_transposition_table() {
    stop_helpers();
    if (!tt_mapped) zero_entries();
}

}  // namespace korvan
