// Reference methods the engine's fast paths are checked against: the De Bruijn
// decoding of the lowest set bit (and its form with a 32-bit multiply), the
// sort comparator of move lists, and the sorted list of quiet moves.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace korvan_test {

using namespace korvan;

// De Bruijn decoding of the lowest set bit.
constexpr uint64_t BIT_SCAN_MAGIC = 0x218a392cd3d5dbfULL;
constexpr struct BitScanTableType {
    int8_t entry[64];
    constexpr BitScanTableType() : entry() {
        for (int s = 0; s < 64; ++s) entry[((uint64_t(1) << s) * BIT_SCAN_MAGIC) >> 58] = int8_t(s);
    }
} BitScanTable;

// Square of the lowest set bit, 0 for an empty set, as the De Bruijn table decodes it.
constexpr Square reference_bit_scan(Bitboard b) {
    return b ? BitScanTable.entry[((b & (~b + 1)) * BIT_SCAN_MAGIC) >> 58] : 0;
}

// The same decoding with a 32-bit multiply: the bits up to and including the
// lowest set bit, folded into 32 bits, pick the table entry.
constexpr uint32_t FOLDED_SCAN_MAGIC = 0x78291ACFu;
constexpr uint32_t folded_scan_index(Bitboard b) {
    const Bitboard below = b ^ (b - 1);
    return ((uint32_t(below) ^ uint32_t(below >> 32)) * FOLDED_SCAN_MAGIC) >> 26;
}
constexpr struct FoldedScanTableType {
    int8_t entry[64];
    constexpr FoldedScanTableType() : entry() {
        for (int s = 0; s < 64; ++s) entry[folded_scan_index(uint64_t(1) << s)] = int8_t(s);
    }
} FoldedScanTable;

constexpr Square folded_bit_scan(Bitboard b) { return b ? FoldedScanTable.entry[folded_scan_index(b)] : 0; }

// Sort comparator of move lists: the second move's order score minus the first's.
inline int compare_moves(Move a, Move b) { return int(move_order_score(b)) - int(move_order_score(a)); }

// The quiet moves (castling and promotions without capture included), sorted
// as a full list sorts them.
inline int generate_quiets(const Position& p, const MoveContext& context, Move* list) {
    const int count = generate_quiets_unsorted(p, context, list);
    sort_quiets(list, count);
    return count;
}

}  // namespace korvan_test
