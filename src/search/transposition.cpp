#include <cstdlib>

#include "frontend/state.h"
#include "search/search.h"

namespace korvan {

TranspositionEntry* tt_table = nullptr;
uint32_t tt_entries = 0;
int tt_shift = 64;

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
        tt_table = static_cast<TranspositionEntry*>(std::malloc(sizeof(TranspositionEntry) << bits));
        if (tt_table) break;
    }
    if (!tt_table) std::abort();  // not even one entry could be had
    tt_entries = uint32_t(1) << bits;
    tt_shift = 64 - bits;
    const TranspositionEntry empty{0, NO_MOVE, 0, BOUND_UPPER, 0, 0, {}};
    for (uint32_t i = 0; i < tt_entries; ++i) tt_table[i] = empty;
}

}  // namespace korvan
