#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "frontend/state.h"
#include "search/search.h"

namespace korvan {

TranspositionEntry* tt_table = nullptr;
uint32_t tt_entries = 0;
int tt_shift = 64;

namespace {

constexpr size_t HUGE_PAGE = size_t(2) << 20;

// The probes land all over the table, so on Linux a large table asks for huge
// pages: one TLB entry then covers 2 MB instead of 4 KB.
TranspositionEntry* allocate_entries(size_t bytes) {
    void* block = nullptr;
    if (bytes >= HUGE_PAGE && bytes % HUGE_PAGE == 0) {
        block = std::aligned_alloc(HUGE_PAGE, bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (block) madvise(block, bytes, MADV_HUGEPAGE);
#endif
    }
    if (!block) block = std::malloc(bytes);
    return static_cast<TranspositionEntry*>(block);
}

}  // namespace

void allocate_transposition_table() {
    std::free(tt_table);
    tt_table = nullptr;
    int32_t memory_mb = settings.memory_mb;
    if (memory_mb < 1) memory_mb = 1;
    if (memory_mb > 2047) memory_mb = 2047;
    const uint32_t fitting = uint32_t(memory_mb) * 1048576u / uint32_t(sizeof(TranspositionEntry));
    int bits = 0;
    while ((uint64_t(2) << bits) <= fitting) ++bits;
    for (; bits >= 1; --bits) {
        tt_table = allocate_entries(sizeof(TranspositionEntry) << bits);
        if (tt_table) break;
    }
    if (!tt_table) std::abort();  // not even one entry could be had
    tt_entries = uint32_t(1) << bits;
    tt_shift = 64 - bits;
    const TranspositionEntry empty{0, NO_MOVE, 0, BOUND_UPPER, 0, 0, {}};
    for (uint32_t i = 0; i < tt_entries; ++i) tt_table[i] = empty;
}

}  // namespace korvan
