// The transposition table's size, one rule for both protocols.
#include <algorithm>

#include "engine/engine.h"
#include "search/search.h"

namespace korvan {

namespace {

bool table_holds_mates = false;

}  // namespace

int32_t clamp_memory_mb(int64_t mb) { return int32_t(std::clamp<int64_t>(mb, MIN_MEMORY_MB, MAX_MEMORY_MB)); }

void set_table_size(int64_t mb, bool map_now) {
    settings.memory_mb = clamp_memory_mb(mb);
    empty_table(map_now);
}

void empty_table(bool map_now) {
    allocate_transposition_table();
    if (map_now) map_transposition_table();
}

void forget_carried_mates() {
    if (table_holds_mates) clear_transposition_table();
    table_holds_mates = false;
}

void note_search_result(bool searched, int score) { table_holds_mates = searched && is_mate_score(score); }

}  // namespace korvan
