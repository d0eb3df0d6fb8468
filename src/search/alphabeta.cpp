#include "board/board.h"
#include "eval/eval.h"
#include "game/state.h"
#include "search/deferral.h"
#include "search/search.h"
#include "search/table.h"
#include "search/tree.h"

namespace korvan {

std::atomic<uint32_t> busy_positions[BUSY_SETS][BUSY_WAYS];
thread_local constinit unsigned long node_count = 0;
thread_local constinit PositionKey* line_keys = KeyHistory;
thread_local constinit bool collect_pv = false;
Move pv_table[KEY_HISTORY_SIZE + 1][MAX_PV_LENGTH];
int pv_length[KEY_HISTORY_SIZE + 1];
int search_max_ply = 0;
int game_history_top = -1;
uint64_t GameKeyFilter[GAME_KEY_FILTER_WORDS];
int RepetitionFloor[KEY_HISTORY_SIZE];
thread_local constinit int* line_floors = RepetitionFloor;

void filter_game_history(int top) {
    for (uint64_t& word : GameKeyFilter) word = 0;
    for (int& floor : RepetitionFloor) floor = 0;
    if (top >= 0 && top < KEY_HISTORY_SIZE && top == game.game_ply) RepetitionFloor[top] = game.repetition_floor;
    game_history_top = top < KEY_HISTORY_SIZE ? top : KEY_HISTORY_SIZE - 1;
    for (int i = 0; i <= game_history_top; ++i) {
        const uint32_t bit = uint32_t(KeyHistory[i]) & (64 * GAME_KEY_FILTER_WORDS - 1);
        GameKeyFilter[bit / 64] |= uint64_t(1) << (bit % 64);
    }
}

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

// The node at ply has a new best line: m, then the line of the child it leads
// to. Lines are kept up to the key history's end only.
inline void extend_pv(int ply, Move m) {
    if (ply >= KEY_HISTORY_SIZE - 1) return;
    Move* line = pv_table[ply];
    const Move* below = pv_table[ply + 1];
    const int length = pv_length[ply + 1] < MAX_PV_LENGTH - 1 ? pv_length[ply + 1] : MAX_PV_LENGTH - 1;
    line[0] = m;
    for (int i = 0; i < length; ++i) line[i + 1] = below[i];
    pv_length[ply] = length + 1;
}

// A node's moves are searched in this order: the hash move (when the node
// has it as a legal move), then the node's sorted list without it. The list
// comes in stages, so that a cut-off early in it never pays for the rest:
// every capture outscores every quiet move unless it takes a king, so the
// sorted list is the sorted captures followed by the sorted quiet moves.
struct Node {
    Position& p;
    int side;
    int depth;
    int ply;
    Move previous_move;
    PositionKey key;
    uint64_t score_word;  // the position's SCORE word, put back after each move
    PositionKey shared_key;  // key_shared_by_moves of the position
    int alpha;
    int beta;
    Move best = NO_MOVE;
    uint8_t bound = BOUND_UPPER;
    int searched = 0;
    Move searched_first = NO_MOVE;  // identity of the hash move once searched
    int cut_score = 0;
    Move* deferred = nullptr;  // room for DEFER_LIMIT moves set aside (full-width nodes only)
    int deferred_count = 0;
};

template <bool Shared>
int search_full(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta);
template <bool Shared>
int search_captures(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta, int checked);

// Whether the node sets m aside for later, because another thread is
// searching the position it leads to. Never the node's first move, and never
// with one thread (tt_shared_by_threads is then false).
template <bool Quiescence, bool Shared>
inline bool set_aside(Node& n, Move m, PositionKey child_key) {
    if (Quiescence || !Shared) return false;
    if (n.searched == 0 || n.depth < DEFER_DEPTH || n.deferred_count == DEFER_LIMIT || !position_busy(child_key))
        return false;
    n.deferred[n.deferred_count++] = m;
    return true;
}

// Searches one move of the node; true on a cut-off (stored in the table).
template <bool Quiescence, bool Shared>
KORVAN_HOT inline bool search_move(Node& n, WordArgument m, WordArgument child_key) {
    const bool marks = !Quiescence && Shared && n.depth >= DEFER_DEPTH;
    if (marks) mark_busy(child_key);
    make_move_keyed(n.p, m, n.side, child_key);
    const int other = other_side(n.side);
    const int16_t score =
        negated(Quiescence ? quiescence(n.p, other, n.depth - 1, n.ply + 1, m, negated(n.beta), negated(n.alpha))
                           : search_full<Shared>(n.p, other, n.depth - 1, n.ply + 1, m, negated(n.beta),
                                                 negated(n.alpha)));
    unmake_move_saved(n.p, m, n.side, n.key, n.score_word);
    if (marks) clear_busy(child_key);
    // A stopped search leaves the child's score unfinished: store nothing and
    // unwind (only full-width nodes stop).
    if (!Quiescence && search_aborted) [[unlikely]] {
        n.cut_score = 0;
        return true;
    }
    if (n.searched++ == 0) n.best = m;
    if (score >= n.beta) {
        tt_store_as<Shared>(n.key, m, score, BOUND_LOWER, n.depth, Quiescence);
        n.cut_score = score;
        // A parent whose window the table narrowed to this node's true score
        // takes the refutation's line as its own.
        if (collect_pv) [[unlikely]] extend_pv(n.ply, m);
        return true;
    }
    if (score > n.alpha) {
        n.alpha = score;
        n.bound = BOUND_EXACT;
        n.best = m;
        if (collect_pv) [[unlikely]] extend_pv(n.ply, m);
    } else if (collect_pv && score == n.alpha && pv_length[n.ply] == 0) [[unlikely]] {
        // The table's bound raised alpha to this move's score before it was
        // searched: its line is the node's all the same.
        extend_pv(n.ply, m);
    }
    return false;
}

// Searches the first `count` moves of list in order, the one already searched
// first left out; true on a cut-off. Each child's key is worked out one move
// ahead, so that its table slot is on its way into the cache while the
// sibling before it is searched.
template <bool Quiescence, bool Shared>
KORVAN_HOT bool search_list(Node& n, const Move* list, int count) {
    int next = 0;
    if (next < count && move_identity(list[next]) == n.searched_first) ++next;
    if (next >= count) return false;
    PositionKey next_key = key_after_move_from(n.shared_key, n.p, list[next], n.side);
    tt_prefetch(next_key);
    while (next < count) {
        const Move m = list[next];
        const PositionKey child_key = next_key;
        if (++next < count && move_identity(list[next]) == n.searched_first) ++next;
        if (next < count) {
            next_key = key_after_move_from(n.shared_key, n.p, list[next], n.side);
            tt_prefetch(next_key);
        }
        if (set_aside<Quiescence, Shared>(n, m, child_key)) continue;
        if (search_move<Quiescence, Shared>(n, m, child_key)) return true;
    }
    return false;
}

// The moves set aside, each in its turn now; true on a cut-off.
KORVAN_HOT bool search_set_aside(Node& n) {
    for (int i = 0; i < n.deferred_count; ++i) {
        const Move m = n.deferred[i];
        if (search_move<false, true>(n, m, key_after_move_from(n.shared_key, n.p, m, n.side))) return true;
    }
    return false;
}

// The hash move, already known to be legal here, searched before anything is
// generated; true on a cut-off.
template <bool Quiescence, bool Shared>
KORVAN_HOT bool search_first(Node& n, Move m) {
    n.searched_first = move_identity(m);
    const PositionKey child_key = key_after_move_from(n.shared_key, n.p, m, n.side);
    tt_prefetch(child_key);
    return search_move<Quiescence, Shared>(n, m, child_key);
}

// The quiet moves, generated in generation order: the one the sort would put
// first (the first of the highest score) is found in one pass and searched
// before the rest is sorted, so a cut-off there never pays for the sort.
template <bool Quiescence, bool Shared>
KORVAN_HOT bool search_quiets(Node& n, const MoveContext& context) {
    MoveList list;
    const int count = generate_quiets_unsorted(n.p, context, list);
    if (count == 0) return false;
    int top = 0;
    for (int i = 1; i < count; ++i)
        if (move_order_score(list[i]) > move_order_score(list[top])) top = i;
    const bool top_first = move_identity(list[top]) != n.searched_first;
    if (top_first) {
        const Move m = list[top];
        const PositionKey child_key = key_after_move_from(n.shared_key, n.p, m, n.side);
        tt_prefetch(child_key);
        if (!set_aside<Quiescence, Shared>(n, m, child_key) && search_move<Quiescence, Shared>(n, m, child_key))
            return true;
    }
    sort_quiets(list, count);
    return top_first ? search_list<Quiescence, Shared>(n, list + 1, count - 1)
                     : search_list<Quiescence, Shared>(n, list, count);
}

// The whole sorted list at once, for the boards the stages do not cover (a
// king capture, more moves than a list holds); true on a cut-off.
template <bool Shared>
KORVAN_HOT bool search_whole_list(Node& n, int checked, Move hash_move) {
    MoveList list;
    const int count = generate_moves_in_check(n.p, list, n.side, n.previous_move, 0, checked);
    if (n.searched == 0) {
        const int first = find_in_list(list, count, hash_move);
        if (first >= 0 && search_first<false, Shared>(n, list[first])) return true;
    }
    return search_list<false, Shared>(n, list, count);
}

// The capture search's hash move: from an entry the capture search wrote
// with an exact or lower bound.
template <bool Shared>
inline Move quiescence_hash_move(uint64_t key) {
    const auto entry = tt_probe_as<Shared>(key);
    return entry && entry->from_quiescence() && entry->bound() <= BOUND_LOWER ? Move(entry->move()) : NO_MOVE;
}

// The full-width search. Shared: other threads search the same tree, so the
// node reads and writes the table in whole atomic words, as they do, and
// takes part in sharing the work out (deferral.h); the search of one thread
// is the other instance, which reads and writes the table as plain memory
// and does nothing of the kind.
template <bool Shared>
KORVAN_HOT int search_full(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta) {
    if (collect_pv) [[unlikely]] {
        pv_length[ply] = 0;
        if (ply > search_max_ply) search_max_ply = ply;
    }
    // The key history ends at its last entry; a line that long is finished by
    // the capture search, which keeps no history.
    if (ply >= KEY_HISTORY_SIZE - 1) return quiescence(p, side, 0, ply, previous_move, alpha, beta);

    const uint64_t key = p.words[KEY];
    PositionKey* const line = line_keys;
    line[ply] = key;
    // The line searched so far, then the game, where the filter rules most
    // keys out without a walk; neither below the last capture or pawn move.
    int* const floors = line_floors;
    const int floor = move_is_irreversible(previous_move) ? ply : floors[ply - 1];
    floors[ply] = floor;
    int repeats = 1;  // the entry just written
    int i = ply - 2;
    for (; i > game_history_top && i >= floor; i -= 2)
        if (line[i] == key && ++repeats > 1) return DRAW_SCORE;
    if (i >= floor && game_history_may_hold(key)) {
        for (; i >= floor; i -= 2)
            if (KeyHistory[i] == key && ++repeats > 1) return DRAW_SCORE;
    }

    const bool checked = in_check(p, side);
    if (checked) ++depth;
    if (depth <= 0) return search_captures<Shared>(p, side, depth, ply, previous_move, alpha, beta, checked);
    ++node_count;
    if (node_count >= search_poll_node && poll_search_limits()) [[unlikely]] return 0;

    // Work the moves' context out first: the table slot (fetched by the
    // parent) arrives meanwhile.
    MoveContext context;
    prepare_moves(p, side, previous_move, checked, context);

    Move hash_move = NO_MOVE;
    if (const auto entry = tt_probe_as<Shared>(key)) {
        const uint8_t bound = entry->bound();
        if (entry->depth() >= depth) {
            if (bound <= BOUND_LOWER && entry->score() > alpha) alpha = entry->score();
            if ((bound == BOUND_EXACT || bound == BOUND_UPPER) && entry->score() < beta) beta = entry->score();
            if (alpha >= beta) return entry->score();
        }
        if (bound <= BOUND_LOWER) hash_move = entry->move();
    }

    Node n{p, side, depth, ply, previous_move, key, p.words[SCORE], key_shared_by_moves(p, side, previous_move), alpha, beta};
    [[maybe_unused]] Move deferred[Shared ? DEFER_LIMIT : 1];
    if constexpr (Shared) n.deferred = deferred;
    if (!stages_fit(p, context)) {
        if (search_whole_list<Shared>(n, checked, hash_move)) return n.cut_score;
    } else {
        const Move first = hash_move == NO_MOVE ? NO_MOVE : find_legal_move(p, context, hash_move);
        if (first != NO_MOVE && search_first<false, Shared>(n, first)) return n.cut_score;
        MoveList list;
        const int count = generate_captures(p, context, list);
        if (count > 0 && move_order_score(list[count - 1]) <= QUIET_SCORE_LIMIT) {
            if (search_whole_list<Shared>(n, checked, hash_move)) return n.cut_score;  // a king capture
        } else {
            if (search_list<false, Shared>(n, list, count)) return n.cut_score;
            if (search_quiets<false, Shared>(n, context)) return n.cut_score;
        }
    }
    if (Shared && n.deferred_count > 0 && search_set_aside(n)) return n.cut_score;
    if (n.searched == 0) return checked ? ply - MATE_SCORE : DRAW_SCORE;
    tt_store_as<Shared>(key, n.best, n.alpha, n.bound, depth, 0);
    return int16_t(n.alpha);
}

// The capture search, Shared as the full-width search that reached it.
template <bool Shared>
KORVAN_HOT int search_captures(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta, int checked) {
    ++node_count;
    if (collect_pv) [[unlikely]] {
        if (ply < KEY_HISTORY_SIZE) pv_length[ply] = 0;
        if (ply > search_max_ply) search_max_ply = ply;
    }
    const uint64_t key = p.words[KEY];

    int stand;
    if (checked) {
        stand = evaluate(p, p.squares, side, 1, ply);
        if (side == BLACK) stand = negated(stand);
    } else {
        stand = int16_t(uint16_t(p.words[SCORE]));
        if (side == BLACK) stand = negated(stand);
        if (stand >= beta) return int16_t(beta);
        if (stand > alpha) alpha = stand;
    }

    // The captures are the node's whole list (its captures-only list, cut off
    // at MAX_MOVES in generation order like any list), so no stages here.
    // They come first: a node without one searches nothing, so it need not
    // wait for its table slot, and one with captures has its slot arrive
    // while they are generated. The table move can only be one of them.
    MoveContext context;
    prepare_moves(p, side, previous_move, checked, context);
    MoveList list;
    const int count = generate_captures(p, context, list);
    if (count == 0) return stand;
    Node n{p, side, depth, ply, previous_move, key, p.words[SCORE], key_shared_by_moves(p, side, previous_move), alpha, beta};
    const int first = find_in_list(list, count, quiescence_hash_move<Shared>(key));
    if (first >= 0 && search_first<true, Shared>(n, list[first])) return n.cut_score;
    if (search_list<true, Shared>(n, list, count)) return n.cut_score;
    if (n.searched == 0) return stand;
    tt_store_as<Shared>(key, n.best, n.alpha, n.bound, depth, 1);
    return int16_t(n.alpha);
}

}  // namespace

KORVAN_HOT int alpha_beta(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta) {
    return tt_shared_by_threads ? search_full<true>(p, side, depth, ply, previous_move, alpha, beta)
                                : search_full<false>(p, side, depth, ply, previous_move, alpha, beta);
}

KORVAN_HOT int quiescence(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta) {
    return quiescence_checked(p, side, depth, ply, previous_move, alpha, beta, in_check(p, side));
}

int quiescence_checked(Position& p, int side, int depth, int ply, Move previous_move, int alpha, int beta, int checked) {
    return tt_shared_by_threads ? search_captures<true>(p, side, depth, ply, previous_move, alpha, beta, checked)
                                : search_captures<false>(p, side, depth, ply, previous_move, alpha, beta, checked);
}

}  // namespace korvan
