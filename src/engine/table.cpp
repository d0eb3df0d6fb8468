// The transposition table's size, one rule for both protocols.
#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "search/search.h"

namespace korvan {

namespace {

// Tells whether the last result noted was a mate score; note_search_result sets it,
// forget_carried_mates reads and resets it.
bool table_holds_mates = false;

// The shifts drop the remainder: 1572864 bytes read as 1 MB, and 1048575 as 1023 KB.
std::string size_text(uint64_t bytes) {
    return bytes >= 1048576 ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes >> 10) + " KB";
}

}  // namespace

// The clamp works in 64 bits before the narrowing, since 4294967297 cut to 32 bits first would
// pass as 1.
int32_t clamp_memory_mb(int64_t mb) { return int32_t(std::clamp<int64_t>(mb, MIN_MEMORY_MB, MAX_MEMORY_MB)); }

void set_table_size(int64_t mb, bool map_now) {
    settings.memory_mb = clamp_memory_mb(mb);
    empty_table(map_now);
}

std::string table_description(int32_t memory_mb) {
    const uint32_t entries = transposition_entries_for(memory_mb);
    // Both ends step outward while the entry count stays equal, stopping at the limits of the
    // setting.
    int32_t low = memory_mb, high = memory_mb;
    while (low > MIN_MEMORY_MB && transposition_entries_for(low - 1) == entries) --low;
    while (high < MAX_MEMORY_MB && transposition_entries_for(high + 1) == entries) ++high;
    std::string text = "Hash " + std::to_string(memory_mb) + " MB gives a table of " + std::to_string(entries) +
                       " entries in " + size_text(uint64_t(entries) * TT_ENTRY_BYTES) + " of memory";
    if (low < high) text += ", as does every value from " + std::to_string(low) + " to " + std::to_string(high);
    return text;
}

std::string table_shortfall() {
    // An empty text means the table reached the size its setting asks for.
    if (tt_entries >= transposition_entries_for(settings.memory_mb)) return "";
    return "Hash " + std::to_string(settings.memory_mb) + " MB cannot be allocated; the table got " +
           size_text(uint64_t(tt_entries) * TT_SIZING_BYTES) + " (" + std::to_string(tt_entries) + " entries)";
}

void empty_table(bool map_now) {
    allocate_transposition_table();
    if (map_now) map_transposition_table();
}

void forget_carried_mates() {
    // The flag spares a full clear when the last noted result was no mate.
    if (table_holds_mates) clear_transposition_table();
    table_holds_mates = false;
}

void note_search_result(bool searched, int score) { table_holds_mates = searched && is_mate_score(score); }

}  // namespace korvan
