// The iterative-deepening driver: the book first, then one iteration after
// another over the root moves, within the limits. It writes nothing; the
// front end's reporter hears of its progress.
#include <ctime>

#include "board/board.h"
#include "book/book.h"
#include "game/state.h"
#include "search/search.h"

namespace korvan {

int64_t read_clock_ms() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

namespace {

// One search's root: its moves, its key and ply, and how it reports.
struct Root {
    Position& p;
    int side;
    Move previous_move;
    int ply;
    uint64_t key;
    const SearchLimits& limits;
    MoveList list;
    int count;
};

bool out_of_time(const SearchLimits& limits) {
    return (limits.guarded ? read_steady_ms() : read_clock_ms()) >= limits.soft_deadline_ms;
}

// The book's move when the game is young enough and the book has one that is
// legal here; otherwise NO_MOVE.
Move book_move(Root& r) {
    const int game_age = r.limits.book_ply >= 0 ? r.limits.book_ply : r.ply;
    if (!r.limits.use_book || game_age > BOOK_PLY_LIMIT) return NO_MOVE;
    const BookLookup lookup = look_up_book(r.p, r.p.squares, r.side, r.previous_move);
    const SearchReporter* reporter = r.limits.reporter;
    if (reporter && reporter->book_lookup) reporter->book_lookup(lookup);
    for (int i = 0; i < r.count && lookup.move != NO_MOVE; ++i)
        if (same_move(r.list[i], lookup.move)) {
            if (reporter && reporter->book_move) reporter->book_move(lookup.move);
            return lookup.move;
        }
    return NO_MOVE;
}

// The first move of the first iteration: the table's, when it holds this
// position with a move, else the first of the list.
Move first_candidate(const Root& r) {
    Move candidate = r.list[0];
    const TranspositionEntry* entry = tt_probe(r.key);
    if (entry && entry->bound() <= BOUND_LOWER && entry->move != 0) {
        for (int i = 0; i < r.count; ++i)
            if (same_move(r.list[i], entry->move)) candidate = r.list[i];
    }
    return candidate;
}

int search_child(Root& r, Move m, int depth, int alpha, int beta) {
    make_move(r.p, m, r.side, 1, r.previous_move);
    const int score = int16_t(-alpha_beta(r.p, other_side(r.side), depth - 1, r.ply + 1, m, alpha, beta));
    unmake_move(r.p, m, r.side, 1, r.key);
    return score;
}

// One iteration: the candidate with a full window, then every move with a
// null window, each one that beats the best searched again with a full one.
// Returns false when the search was stopped before the candidate's score.
bool iterate(Root& r, int depth, Move& candidate, int& score) {
    int alpha = search_child(r, candidate, depth, -INFINITE_SCORE, INFINITE_SCORE);
    if (search_aborted) return false;  // the last completed iteration stands
    if (alpha < -INFINITE_SCORE) alpha = -INFINITE_SCORE;
    Move best = candidate;
    bool lower_bound = false;
    const SearchReporter* reporter = r.limits.reporter;

    for (int i = 0; i < r.count && !search_aborted; ++i) {
        const Move m = r.list[i];
        int value = search_child(r, m, depth, int16_t(-alpha - 1), int16_t(-alpha));
        if (search_aborted) break;
        if (value > alpha) {
            if (reporter && reporter->fail_high) reporter->fail_high(depth, alpha, best);
            const int bound = value;
            value = search_child(r, m, depth, -INFINITE_SCORE, int16_t(-alpha));
            // A move that failed high is better than the best so far even
            // when its re-search is cut short: its null-window score is a
            // lower bound.
            if (search_aborted) value = bound;
            r.list[i] = with_order_score(m, int16_t(value));
            if (value > alpha) {
                alpha = value;
                best = r.list[i];
                lower_bound = search_aborted;
            }
        } else {
            r.list[i] = with_order_score(m, int16_t(value));
        }
    }
    if (!search_aborted) sort_moves(r.list, r.count);
    if (reporter && reporter->iteration)
        reporter->iteration(IterationReport{depth, alpha, best, !search_aborted, lower_bound});
    candidate = best;
    score = alpha;
    return true;
}

}  // namespace

SearchResult search_with_limits(Position& p, int side, Move previous_move, int root_ply, const SearchLimits& limits) {
    node_count = 0;
    arm_search_limits(limits);
    Root r{p, side, previous_move, root_ply, p.words[KEY], limits, {}, 0};
    if (root_ply < KEY_HISTORY_SIZE) KeyHistory[root_ply] = r.key;
    r.count = generate_moves(p, r.list, side, previous_move, 0);

    const Move from_book = book_move(r);
    if (from_book != NO_MOVE) return {from_book, 0, false};
    if (r.count == 0) return {NO_MOVE, 0, false};

    Move candidate = first_candidate(r);
    int score = -INFINITE_SCORE;
    filter_game_history(root_ply);
    if (limits.reporter && limits.reporter->iterations_begin) limits.reporter->iterations_begin();
    for (int depth = 1; depth <= limits.depth_limit; ++depth) {
        if (out_of_time(limits)) break;
        if (!iterate(r, depth, candidate, score) || search_aborted) break;
    }
    filter_game_history(-1);
    return {candidate, score, true};
}

}  // namespace korvan
