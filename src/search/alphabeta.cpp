#include "board/board.h"
#include "eval/eval.h"
#include "game/state.h"
#include "search/search.h"

namespace korvan {

unsigned long node_count = 0;

namespace {

// Index in the list of the move whose identity the table suggests, or -1: a
// table move that the node did not generate (a key collision) is no hash move.
inline int find_in_list(const Move* list, int count, Move wanted) {
    const Move identity = move_identity(wanted);
    if (identity == 0) return -1;
    for (int i = 0; i < count; ++i)
        if (move_identity(list[i]) == identity) return i;
    return -1;
}

inline int16_t negated(int score) { return int16_t(-score); }

// The j-th move a node searches: the first move, then the list in order
// without it.
inline int search_index(int j, int first) { return j == 0 ? first : j - 1 < first ? j - 1 : j; }

}  // namespace

int alpha_beta(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta) {
    // The key history ends at its last entry; a line that long is finished by
    // the capture search, which keeps no history.
    if (ply >= KEY_HISTORY_SIZE - 1) return quiescence(p, side, 0, ply, previous_move, alpha, beta);

    const uint64_t key = p.words[KEY];
    KeyHistory[ply] = key;
    int repeats = 0;
    for (int i = ply; i >= 0; i -= 2)
        if (KeyHistory[i] == key && ++repeats > 1) return DRAW_SCORE;

    const int other = other_side(side);
    const bool checked = in_check(p, side);
    if (checked) ++depth;
    if (depth <= 0) return quiescence(p, side, depth, ply, previous_move, alpha, beta);
    ++node_count;
    if (node_count >= search_poll_node && poll_search_limits()) [[unlikely]] return 0;

    Move hash_move = NO_MOVE;
    const TranspositionEntry& entry = tt_slot(key);
    if (entry.key == key) {
        if (entry.depth >= depth) {
            if (entry.bound <= BOUND_LOWER && entry.score > alpha) alpha = entry.score;
            if ((entry.bound == BOUND_EXACT || entry.bound == BOUND_UPPER) && entry.score < beta) beta = entry.score;
            if (alpha >= beta) return entry.score;
        }
        if (entry.bound <= BOUND_LOWER) hash_move = entry.move;
    }

    MoveList list;
    const int count = generate_moves_in_check(p, list, side, previous_move, 0, checked);
    if (count == 0) return checked ? ply - MATE_SCORE : DRAW_SCORE;

    int first = find_in_list(list, count, hash_move);
    if (first < 0) first = 0;

    Move best = list[first];
    uint8_t bound = BOUND_UPPER;
    // Each child's key is worked out one move ahead, so that its table slot
    // is on its way into the cache while the sibling before it is searched.
    PositionKey next_key = key_after_move(p, best, side, previous_move);
    tt_prefetch(next_key);
    for (int j = 0; j < count; ++j) {
        const Move m = list[search_index(j, first)];
        const PositionKey child_key = next_key;
        if (j + 1 < count) {
            next_key = key_after_move(p, list[search_index(j + 1, first)], side, previous_move);
            tt_prefetch(next_key);
        }
        make_move_keyed(p, m, side, child_key);
        const int16_t score = negated(alpha_beta(p, other, depth - 1, ply + 1, m, negated(beta), negated(alpha)));
        unmake_move(p, m, side, 1, key);
        if (search_aborted) [[unlikely]] return 0;  // the child's score is unfinished: store nothing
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

int quiescence(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta) {
    ++node_count;
    const uint64_t key = p.words[KEY];
    const int other = other_side(side);

    int stand;
    const int checked = in_check(p, side);
    if (checked) {
        stand = evaluate(p, p.squares, side, 1, ply);
        if (side == BLACK) stand = negated(stand);
    } else {
        stand = int16_t(uint16_t(p.words[SCORE]));
        if (side == BLACK) stand = negated(stand);
        if (stand >= beta) return int16_t(beta);
        if (stand > alpha) alpha = stand;
    }

    Move hash_move = NO_MOVE;
    const TranspositionEntry& entry = tt_slot(key);
    if (entry.key == key && entry.from_quiescence && entry.bound <= BOUND_LOWER) hash_move = entry.move;

    MoveList list;
    const int count = generate_moves_in_check(p, list, side, previous_move, 1, checked);
    if (count == 0) return stand;

    int first = find_in_list(list, count, hash_move);
    if (first < 0) first = 0;

    Move best = list[first];
    uint8_t bound = BOUND_UPPER;
    // Each child's key is worked out one move ahead, so that its table slot
    // is on its way into the cache while the sibling before it is searched.
    PositionKey next_key = key_after_move(p, best, side, previous_move);
    tt_prefetch(next_key);
    for (int j = 0; j < count; ++j) {
        const Move m = list[search_index(j, first)];
        const PositionKey child_key = next_key;
        if (j + 1 < count) {
            next_key = key_after_move(p, list[search_index(j + 1, first)], side, previous_move);
            tt_prefetch(next_key);
        }
        make_move_keyed(p, m, side, child_key);
        const int16_t score = negated(quiescence(p, other, depth - 1, ply + 1, m, negated(beta), negated(alpha)));
        unmake_move(p, m, side, 1, key);
        if (score >= beta) {
            tt_store(key, m, score, BOUND_LOWER, depth, 1);
            return score;
        }
        if (score > alpha) {
            alpha = score;
            bound = BOUND_EXACT;
            best = m;
        }
    }
    tt_store(key, best, alpha, bound, depth, 1);
    return int16_t(alpha);
}

}  // namespace korvan
