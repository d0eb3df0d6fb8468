// The modern search below the root: principal variation search over every
// legal move by the rules, with its pruning and reductions, and the capture
// search at its horizon.
#include "board/board.h"
#include "eval/eval.h"
#include "game/state.h"
#include "search/modern.h"
#include "search/search.h"
#include "search/table.h"
#include "search/tree.h"

namespace korvan {

bool modern_check_static_scores = false;
unsigned long modern_static_score_checks = 0;
unsigned long modern_static_score_errors = 0;

namespace {

// ---- Tuning: each margin in centipawns -------------------------------------------

constexpr int REVERSE_FUTILITY_DEPTH = 7;
constexpr int REVERSE_FUTILITY_MARGIN = 90;  // per ply of depth
constexpr int NULL_MOVE_DEPTH = 3;           // the least depth a null move is tried at
constexpr int FUTILITY_DEPTH = 6;
constexpr int FUTILITY_BASE = 100;
constexpr int FUTILITY_MARGIN = 100;  // per ply of depth
constexpr int LATE_MOVE_PRUNING_DEPTH = 8;
constexpr int CAPTURE_PRUNING_DEPTH = 5;
constexpr int CAPTURE_PRUNING_MARGIN = 100;  // loss allowed per ply of depth
constexpr int INTERNAL_REDUCTION_DEPTH = 4;
constexpr int REDUCTION_DEPTH = 3;
constexpr int DELTA_MARGIN = 200;  // the capture search's allowance over a capture's gain
constexpr int QUIETS_KEPT = 64;    // the quiet moves a node remembers for its history
constexpr int HISTORY_REDUCTION_STEP = 6000;  // history points per ply of reduction

// Order scores: the table's move apart, good captures and queen promotions
// first, then the killers, then the quiet moves by history, then the captures
// that lose material, and the under-promotions last.
constexpr int GOOD_CAPTURE_ORDER = 1 << 24;
constexpr int KILLER_ORDER = 1 << 22;
constexpr int BAD_CAPTURE_ORDER = -(1 << 22);
constexpr int UNDER_PROMOTION_ORDER = -(1 << 24);

// The node's static score, from the sums kept for it.
int static_score(const ModernThread& t, const Position& p, int side, int sply) {
    const int score = modern_static_score(t, sply, p, side);
    if (modern_check_static_scores) [[unlikely]] {
        ++modern_static_score_checks;
        modern_static_score_errors += score != evaluate_full(p, side);
    }
    return score;
}

// A mate score as the table keeps it, counted from the node, and back.
int to_table(int score, int ply) {
    return score > MODERN_MATE_BOUND ? score + ply : score < -MODERN_MATE_BOUND ? score - ply : score;
}
int from_table(int score, int ply) {
    return score > MODERN_MATE_BOUND ? score - ply : score < -MODERN_MATE_BOUND ? score + ply : score;
}

bool is_promotion(Move m) { return move_piece(m) == PAWN && move_placed(m) != PAWN; }
bool is_quiet(Move m) { return move_captured(m) == EMPTY && !is_promotion(m); }

// Whether side has a piece besides its king and pawns: without one, zugzwang
// is too likely for a null move.
bool has_pieces(const Position& p, int side) {
    return p.words[side] & (p.words[KNIGHT] | p.words[BISHOP] | p.words[ROOK] | p.words[QUEEN]);
}

int capture_order(Move m) { return 16 * MaterialValue[move_captured(m)] - MaterialValue[move_piece(m)]; }

// A node's moves with their order scores, taken best first.
struct MovePicker {
    Move moves[MAX_MOVES];
    int order[MAX_MOVES];
    int count = 0;
    int next = 0;

    Move pick() {
        if (next >= count) return NO_MOVE;
        int best = next;
        for (int i = next + 1; i < count; ++i)
            if (order[i] > order[best]) best = i;
        const Move m = moves[best];
        const int o = order[best];
        moves[best] = moves[next];
        order[best] = order[next];
        moves[next] = m;
        order[next++] = o;
        return m;
    }
    int last_order() const { return order[next - 1]; }
};

// Orders the full-width node's moves, the one already searched (first) left out.
void order_moves(MovePicker& picker, const Position& p, int side, int sply, Move first) {
    const ModernThread& t = *modern_thread;
    int kept = 0;
    for (int i = 0; i < picker.count; ++i) {
        const Move m = picker.moves[i];
        if (same_move(m, first)) continue;
        int order;
        if (is_promotion(m) && move_placed(m) != QUEEN) {
            order = UNDER_PROMOTION_ORDER + capture_order(m);
        } else if (!is_quiet(m)) {
            const bool good = is_promotion(m) || MaterialValue[move_captured(m)] >= MaterialValue[move_piece(m)] ||
                              static_exchange(p, side, m) >= 0;
            order = (good ? GOOD_CAPTURE_ORDER : BAD_CAPTURE_ORDER) + capture_order(m) +
                    (is_promotion(m) ? 16 * MaterialValue[QUEEN] : 0);
        } else if (same_move(m, t.killers[sply][0])) {
            order = KILLER_ORDER + 1;
        } else if (same_move(m, t.killers[sply][1])) {
            order = KILLER_ORDER;
        } else {
            order = t.history[side][move_from(m)][move_to(m)];
        }
        picker.moves[kept] = m;
        picker.order[kept++] = order;
    }
    picker.count = kept;
}

// The node's line: m, then the line of the child it leads to.
void extend_line(ModernThread& t, int sply, Move m) {
    const int below = t.pv_length[sply + 1] < MAX_PV_LENGTH - 1 ? t.pv_length[sply + 1] : MAX_PV_LENGTH - 1;
    t.pv[sply][0] = m;
    for (int i = 0; i < below; ++i) t.pv[sply][i + 1] = t.pv[sply + 1][i];
    t.pv_length[sply] = below + 1;
}

// A quiet move cut off at the node: it becomes the ply's first killer, and
// its history rises while that of the quiet moves tried before it falls.
void reward_quiet(ModernThread& t, int side, int sply, int depth, Move m, const Move* quiets, int quiet_count) {
    if (!same_move(m, t.killers[sply][0])) {
        t.killers[sply][1] = t.killers[sply][0];
        t.killers[sply][0] = m;
    }
    const int bonus = depth * depth < 400 ? depth * depth : 400;
    update_history(t.history[side][move_from(m)][move_to(m)], bonus);
    for (int i = 0; i < quiet_count; ++i)
        if (!same_move(quiets[i], m)) update_history(t.history[side][move_from(quiets[i])][move_to(quiets[i])], -bonus);
}

// The number of quiet moves after which the rest are not searched at depth.
int late_move_limit(int depth, bool improving) { return improving ? 3 + depth * depth : (3 + depth * depth) / 2; }

// Whether the position at ply has come before on the line or in the game,
// since the last capture or pawn move; sets the ply's floor.
bool repeats(int ply, Move previous_move, uint64_t key) {
    PositionKey* const line = line_keys;
    line[ply] = key;
    int* const floors = line_floors;
    // After a null move no earlier position can come again on the line.
    const int floor = move_is_irreversible(previous_move) || previous_move == NO_MOVE ? ply : floors[ply - 1];
    floors[ply] = floor;
    int i = ply - 2;
    for (; i > game_history_top && i >= floor; i -= 2)
        if (line[i] == key) return true;
    if (i >= floor && game_history_may_hold(key)) {
        for (; i >= floor; i -= 2)
            if (KeyHistory[i] == key) return true;
    }
    return false;
}

int quiesce(Position& p, int side, int ply, Move previous_move, int alpha, int beta, bool checked) {
    ModernThread& t = *modern_thread;
    const int sply = ply - t.root_ply;
    t.pv_length[sply] = 0;
    if (sply > t.seldepth) t.seldepth = sply;
    ++node_count;
    if (node_count >= search_poll_node && poll_search_limits()) [[unlikely]] return 0;
    if (ply >= KEY_HISTORY_SIZE - 1 || sply >= MODERN_MAX_PLY) return checked ? DRAW_SCORE : static_score(t, p, side, sply);

    const uint64_t key = p.words[KEY];
    Move table_move = NO_MOVE;
    if (const auto entry = tt_probe(key)) {
        const int score = from_table(entry->score(), ply);
        const uint8_t bound = entry->bound();
        if (bound == BOUND_EXACT || (bound == BOUND_LOWER ? score >= beta : score <= alpha)) return score;
        table_move = entry->move();
    }

    int best = -INFINITE_SCORE;
    if (!checked) {
        best = static_score(t, p, side, sply);
        if (best >= beta) return best;
        if (best > alpha) alpha = best;
    }
    const int stand = best;
    const int alpha_before = alpha;
    MoveContext context;
    prepare_moves(p, side, previous_move, checked, context);
    MovePicker picker;
    picker.count = checked ? generate_rules_moves(p, context, picker.moves) : generate_rules_captures(p, context, picker.moves);
    if (picker.count == 0) return checked ? ply - MATE_SCORE : stand;
    for (int i = 0; i < picker.count; ++i) {
        const Move m = picker.moves[i];
        picker.order[i] = same_move(m, table_move) ? GOOD_CAPTURE_ORDER * 2
                          : is_quiet(m)             ? t.history[side][move_from(m)][move_to(m)] - GOOD_CAPTURE_ORDER
                                                    : capture_order(m) + (is_promotion(m) ? 16 * MaterialValue[move_placed(m)] : 0);
    }
    const uint64_t score_word = p.words[SCORE];
    const PositionKey shared = key_shared_by_moves(p, side, previous_move);
    Move best_move = NO_MOVE;
    for (Move m = picker.pick(); m != NO_MOVE; m = picker.pick()) {
        if (!checked) {
            if (is_promotion(m) && move_placed(m) != QUEEN) continue;
            if (!is_promotion(m) && stand + MaterialValue[move_captured(m)] + DELTA_MARGIN <= alpha) continue;
            if (MaterialValue[move_captured(m)] < MaterialValue[move_piece(m)] && static_exchange(p, side, m) < 0) continue;
        }
        const PositionKey child_key = key_after_move_from(shared, p, m, side);
        tt_prefetch(child_key);
        make_move_keyed(p, m, side, child_key);
        t.tapered[sply + 1] = tapered_after_move(t.tapered[sply], m, side);
        const int other = other_side(side);
        const int score = -quiesce(p, other, ply + 1, m, -beta, -alpha, in_check(p, other));
        unmake_move_saved(p, m, side, key, score_word);
        if (search_aborted) [[unlikely]] return 0;
        if (score > best) {
            best = score;
            if (score > alpha) {
                best_move = m;
                if (score >= beta) break;
                alpha = score;
            }
        }
    }
    if (best == -INFINITE_SCORE) return stand;  // in check, no evasion searched: cannot happen with moves
    const uint8_t bound = best >= beta ? BOUND_LOWER : best > alpha_before ? BOUND_EXACT : BOUND_UPPER;
    tt_store(key, best_move, to_table(best, ply), bound, 0, 1, TablePolicy::DEPTH_AND_AGE);
    return best;
}

template <bool Pv>
int search(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta) {
    ModernThread& t = *modern_thread;
    const int sply = ply - t.root_ply;
    if (Pv) t.pv_length[sply] = 0;
    if (ply >= KEY_HISTORY_SIZE - 1 || sply >= MODERN_MAX_PLY) return static_score(t, p, side, sply);
    const uint64_t key = p.words[KEY];
    if (repeats(ply, previous_move, key)) return DRAW_SCORE;

    // No line from here can do better than mate at the next ply, or worse
    // than being mated now.
    if (alpha < ply - MATE_SCORE) alpha = ply - MATE_SCORE;
    if (beta > MATE_SCORE - ply - 1) beta = MATE_SCORE - ply - 1;
    if (alpha >= beta) return alpha;

    const bool checked = in_check(p, side);
    // A hundred plies without a capture or pawn move draw, unless the last
    // of them mated: in check, the side to move is mated without a move.
    if (ply - line_floors[ply] >= FIFTY_MOVE_PLIES)
        return checked && has_no_legal_move(p, side, previous_move, 1) ? ply - MATE_SCORE : DRAW_SCORE;
    if (checked) ++depth;
    if (depth <= 0) return quiesce(p, side, ply, previous_move, alpha, beta, checked);
    if (sply > t.seldepth) t.seldepth = sply;
    ++node_count;
    if (node_count >= search_poll_node && poll_search_limits()) [[unlikely]] return 0;

    MoveContext context;
    prepare_moves(p, side, previous_move, checked, context);

    Move table_move = NO_MOVE;
    int table_score = 0;
    uint8_t table_bound = BOUND_UPPER;
    bool hit = false;
    if (const auto entry = tt_probe(key)) {
        hit = true;
        table_move = entry->move();
        table_score = from_table(entry->score(), ply);
        table_bound = entry->bound();
        if (!Pv && entry->depth() >= depth &&
            (table_bound == BOUND_EXACT || (table_bound == BOUND_LOWER ? table_score >= beta : table_score <= alpha)))
            return table_score;
    }

    // The static score, the table's bound where it says more.
    int eval = -INFINITE_SCORE;
    t.killers[sply + 2][0] = t.killers[sply + 2][1] = NO_MOVE;
    if (!checked) {
        eval = static_score(t, p, side, sply);
        t.static_eval[sply] = eval;
        if (hit && (table_bound == BOUND_EXACT || (table_bound == BOUND_LOWER ? table_score > eval : table_score < eval)))
            eval = table_score;
    } else {
        t.static_eval[sply] = -INFINITE_SCORE;
    }
    const bool improving = !checked && sply >= 2 && t.static_eval[sply] > t.static_eval[sply - 2];
    const int other = other_side(side);

    if (!Pv && !checked && beta > -MODERN_MATE_BOUND && beta < MODERN_MATE_BOUND) {
        // Reverse futility: far enough above beta, the node's moves need not be searched.
        if (depth <= REVERSE_FUTILITY_DEPTH && eval - REVERSE_FUTILITY_MARGIN * (depth - improving) >= beta) return eval;
        // Null move: even passing keeps the score above beta.
        if (depth >= NULL_MOVE_DEPTH && previous_move != NO_MOVE && eval >= beta && has_pieces(p, side)) {
            const int reduction = 3 + depth / 4 + ((eval - beta) / 200 < 3 ? (eval - beta) / 200 : 3);
            const PositionKey null_key = key ^ Random64[RANDOM_TURN] ^ en_passant_key(p, side, previous_move);
            p.words[KEY] = null_key;
            tt_prefetch(null_key);
            t.tapered[sply + 1] = t.tapered[sply];
            const int score = -search<false>(p, other, depth - 1 - reduction, ply + 1, NO_MOVE, -beta, -beta + 1);
            p.words[KEY] = key;
            if (search_aborted) [[unlikely]] return 0;
            if (score >= beta) return score > MODERN_MATE_BOUND ? beta : score;
        }
    }

    // Internal iterative reduction: without a table move the node is likely
    // to matter less than its depth says (not in the principal variation,
    // whose lines reach the depth of their iteration).
    if (!Pv && depth >= INTERNAL_REDUCTION_DEPTH && table_move == NO_MOVE) --depth;

    const int alpha_before = alpha;
    int best = -INFINITE_SCORE;
    Move best_move = NO_MOVE;
    int legal = 0;
    Move quiets[QUIETS_KEPT];
    int quiet_count = 0;
    bool skip_quiets = false;
    const uint64_t score_word = p.words[SCORE];
    const PositionKey shared = key_shared_by_moves(p, side, previous_move);

    MovePicker picker;
    const Move first = table_move == NO_MOVE ? NO_MOVE : find_rules_move(p, context, table_move);
    bool generated = false;
    for (;;) {
        Move m;
        int order;
        if (legal == 0 && first != NO_MOVE) {
            m = first;
            order = GOOD_CAPTURE_ORDER * 2;
        } else {
            if (!generated) {
                generated = true;
                picker.count = generate_rules_moves(p, context, picker.moves);
                order_moves(picker, p, side, sply, first);
            }
            m = picker.pick();
            if (m == NO_MOVE) break;
            order = picker.last_order();
        }
        ++legal;
        const bool quiet = is_quiet(m);
        const bool killer = order >= KILLER_ORDER && order < GOOD_CAPTURE_ORDER && quiet;
        if (best > -MODERN_MATE_BOUND && !checked) {
            if (quiet && skip_quiets) continue;
            if (quiet && depth <= LATE_MOVE_PRUNING_DEPTH && quiet_count >= late_move_limit(depth, improving)) {
                skip_quiets = true;
                continue;
            }
            if (!Pv && !quiet && order < 0 && depth <= CAPTURE_PRUNING_DEPTH && move_captured(m) != EMPTY &&
                static_exchange(p, side, m) < -CAPTURE_PRUNING_MARGIN * depth)
                continue;
        }
        const PositionKey child_key = key_after_move_from(shared, p, m, side);
        tt_prefetch(child_key);
        make_move_keyed(p, m, side, child_key);
        if (Pv) t.pv_length[sply + 1] = 0;  // a child searched with a null window keeps no line
        const bool gives_check = in_check(p, other);
        // Futility: a quiet move this far below alpha raises nothing near the
        // horizon, unless alpha is a mate that a quiet move may make shorter.
        if (quiet && !checked && !gives_check && best > -MODERN_MATE_BOUND && alpha < MODERN_MATE_BOUND &&
            depth <= FUTILITY_DEPTH && eval + FUTILITY_BASE + FUTILITY_MARGIN * depth <= alpha) {
            unmake_move_saved(p, m, side, key, score_word);
            continue;
        }
        t.tapered[sply + 1] = tapered_after_move(t.tapered[sply], m, side);
        const int searched = legal - 1;
        const int new_depth = depth - 1;
        int score;
        if (searched == 0 || best == -INFINITE_SCORE) {
            score = -search<Pv>(p, other, new_depth, ply + 1, m, -beta, -alpha);
        } else {
            int reduction = 0;
            // Neither captures, promotions, checks nor killers are reduced.
            if (depth >= REDUCTION_DEPTH && quiet && !gives_check && !checked && !killer) {
                reduction = late_move_reduction(depth, searched + 1);
                if (Pv) --reduction;
                if (!improving) ++reduction;
                reduction -= t.history[side][move_from(m)][move_to(m)] / HISTORY_REDUCTION_STEP;
                if (reduction > new_depth - 1) reduction = new_depth - 1;
                if (reduction < 0) reduction = 0;
            }
            score = -search<false>(p, other, new_depth - reduction, ply + 1, m, -alpha - 1, -alpha);
            if (score > alpha && reduction > 0)
                score = -search<false>(p, other, new_depth, ply + 1, m, -alpha - 1, -alpha);
            if (Pv && score > alpha && score < beta) score = -search<true>(p, other, new_depth, ply + 1, m, -beta, -alpha);
        }
        unmake_move_saved(p, m, side, key, score_word);
        if (search_aborted) [[unlikely]] return 0;
        if (score > best) {
            best = score;
            if (score > alpha) {
                best_move = m;
                if (Pv) extend_line(t, sply, m);
                if (score >= beta) {
                    if (quiet) reward_quiet(t, side, sply, depth, m, quiets, quiet_count);
                    break;
                }
                alpha = score;
            }
        }
        if (quiet && quiet_count < QUIETS_KEPT) quiets[quiet_count++] = m;
    }
    if (legal == 0) return checked ? ply - MATE_SCORE : DRAW_SCORE;
    const uint8_t bound = best >= beta ? BOUND_LOWER : best > alpha_before ? BOUND_EXACT : BOUND_UPPER;
    tt_store(key, bound == BOUND_UPPER ? NO_MOVE : best_move, to_table(best, ply), bound, depth, 0, TablePolicy::DEPTH_AND_AGE);
    return best;
}

}  // namespace

int modern_search(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta, bool pv) {
    return pv ? search<true>(p, side, depth, ply, previous_move, alpha, beta)
              : search<false>(p, side, depth, ply, previous_move, alpha, beta);
}

}  // namespace korvan
