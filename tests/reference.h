// Reference methods the engine's fast paths are checked against: the De Bruijn
// decoding of the lowest set bit (and its form with a 32-bit multiply), the
// sort comparator of move lists, the sorted list of quiet moves, the attack
// tables filled at run time, and the full-width search as first written, with
// its repetition walk down to the first entry of the key history.
#pragma once

#include <cstdint>
#include <memory>

#include "board/board.h"
#include "eval/eval.h"
#include "game/state.h"
#include "search/table.h"
#include "search/tree.h"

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

// The attack tables as the engine once filled them at start-up: masks, then
// rooks, then bishops, each subset of a mask found by occupancy_subset and its
// attack set walked square by square by ray_attacks, then the step tables.
inline void reference_slider_tables(const Direction* directions, const uint64_t* magics,
                                    const uint32_t (*folded_magics)[2], const int* shifts, Bitboard* masks,
                                    int* offsets, Bitboard* attacks) {
    int offset = 0;
    for (Square s = 0; s < 64; ++s) {
        offsets[s] = offset;
        masks[s] = ray_attacks(s, 0, directions, 4, 1, 6, 1, 6);
        const int n = 1 << (64 - shifts[s]);
        for (int j = 0; j < n; ++j) {
            const Bitboard subset = occupancy_subset(j, masks[s]);
            const int index = KORVAN_FOLDED_MAGICS ? folded_magic_index(subset, folded_magics[s], shifts[s])
                                                   : magic_index(subset, magics[s], shifts[s]);
            attacks[offset + index] = ray_attacks(s, subset, directions, 4, 0, 7, 0, 7);
        }
        offset += n;
    }
}

inline std::unique_ptr<AttackTables> reference_attack_tables() {
    auto t = std::make_unique<AttackTables>();
    for (int s = 0; s < 64; ++s) {
        t->set_mask[s] = Bitboard(1) << s;
        t->clear_mask[s] = ~t->set_mask[s];
    }
    t->set_mask[64] = 0;
    t->clear_mask[64] = ~Bitboard(0);
    reference_slider_tables(ROOK_DIRECTIONS, RookMagic, RookMagicFolded, RookShift, t->rook_mask, t->rook_offset,
                            t->rook_attacks);
    reference_slider_tables(BISHOP_DIRECTIONS, BishopMagic, BishopMagicFolded, BishopShift, t->bishop_mask,
                            t->bishop_offset, t->bishop_attacks);
    static const int step_lists[STEP_ROWS][8] = {
        {},
        {8},
        {7, 9},
        {-8},
        {-7, -9},
        {17, 15, 10, 6, -6, -10, -15, -17},
        {9, 7, -7, -9, 8, 1, -1, -8},
    };
    static const int step_counts[STEP_ROWS] = {0, 1, 2, 1, 2, 8, 8};
    for (int j = 0; j < STEP_ROWS; ++j)
        for (int i = 0; i < 64; ++i) t->step_attacks[j][i] = 0, t->step_attackers[j][i] = 0;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < STEP_ROWS; ++j) {
            for (int k = 0; k < step_counts[j]; ++k) {
                const int to = i + step_lists[j][k];
                const int file_distance = to % 8 > i % 8 ? to % 8 - i % 8 : i % 8 - to % 8;
                if (to < 0 || to > 63 || file_distance > 2) continue;
                t->step_attacks[j][i] |= Bitboard(1) << to;
                t->step_attackers[j][to] |= Bitboard(1) << i;
            }
        }
    }
    return t;
}

// The full-width search step by step as first written: the key history walked
// at ply, ply - 2, ... down to index 0 or 1 (no stop at a capture or pawn
// move), the whole sorted list generated at once, the table's move first. The
// capture search is the engine's own, which keeps no key history.
inline int reference_alpha_beta(Position& p, int side, int depth, int ply, Move previous_move, int alpha,
                                int beta) {
    if (ply >= KEY_HISTORY_SIZE - 1) return quiescence(p, side, 0, ply, previous_move, alpha, beta);
    const PositionKey key = p.words[KEY];
    KeyHistory[ply] = key;
    int repeats = 0;
    for (int i = ply; i >= 0; i -= 2)
        if (KeyHistory[i] == key && ++repeats > 1) return DRAW_SCORE;
    const bool checked = in_check(p, side);
    if (checked) ++depth;
    if (depth <= 0) return quiescence(p, side, depth, ply, previous_move, alpha, beta);
    ++node_count;
    Move hash_move = NO_MOVE;
    if (const auto entry = tt_probe(key)) {
        const uint8_t bound = entry->bound();
        if (entry->depth() >= depth) {
            if (bound <= BOUND_LOWER && entry->score() > alpha) alpha = entry->score();
            if ((bound == BOUND_EXACT || bound == BOUND_UPPER) && entry->score() < beta) beta = entry->score();
            if (alpha >= beta) return entry->score();
        }
        if (bound <= BOUND_LOWER) hash_move = entry->move();
    }
    MoveList list;
    const int count = generate_moves(p, list, side, previous_move, 0);
    if (count == 0) return checked ? ply - MATE_SCORE : DRAW_SCORE;
    int first = 0;
    for (int i = 0; i < count; ++i)
        if (move_identity(hash_move) != 0 && same_move(list[i], hash_move)) first = i;
    Move best = list[first];
    uint8_t bound = BOUND_UPPER;
    for (int k = -1; k < count; ++k) {
        if (k == first) continue;
        const Move m = list[k < 0 ? first : k];
        make_move(p, m, side, 1, previous_move);
        const int score = int16_t(-reference_alpha_beta(p, other_side(side), depth - 1, ply + 1, m,
                                                        int16_t(-beta), int16_t(-alpha)));
        unmake_move(p, m, side, 1, key);
        if (score >= beta) {
            tt_store(key, m, score, BOUND_LOWER, depth, 0);
            return score;
        }
        if (score > alpha) {
            alpha = score;
            bound = BOUND_EXACT;
            best = m;
        }
    }
    tt_store(key, best, alpha, bound, depth, 0);
    return int16_t(alpha);
}

}  // namespace korvan_test
