// The modern search's driver: the book first, then iterative deepening over
// the root moves, each line of an iteration searched in an aspiration window
// around its score of the iteration before, within the limits; and the
// helpers' own iterations. It writes nothing; the reporter hears of it.
#include <algorithm>

#include "board/board.h"
#include "book/book.h"
#include "eval/eval.h"
#include "game/state.h"
#include "search/helpers.h"
#include "search/modern.h"
#include "search/search.h"
#include "search/table.h"
#include "search/time_plan.h"
#include "search/tree.h"

namespace korvan {

bool helpers_search_modern = false;

namespace {

// Iterations from this depth on search each line in a window this wide on
// either side of its last score first, widened by half at each failure.
constexpr int ASPIRATION_DEPTH = 4;
constexpr int ASPIRATION_WINDOW = 25;

struct RootMove {
    Move move;
    int score;           // of its latest search, -INFINITE_SCORE when that did not raise alpha
    int previous_score;  // of the last whole iteration
    bool lower_bound;    // score is only a lower bound (it failed high)
    int length;
    Move line[MAX_PV_LENGTH];
};

// One search's root, and the moves it may play, in the order of the last search.
struct Root {
    Position& p;
    int side;
    Move previous_move;
    int ply;
    uint64_t key;
    const SearchLimits& limits;
    int count;
    RootMove moves[MAX_MOVES];
};

// Each helper's last whole iteration in the running (or last) search, by
// helper number (depth 0: none): the main thread empties them before it
// wakes the helpers and reads them once they have stopped.
struct CompletedLine {
    int depth;
    int score;
    int length;
    Move line[MAX_PV_LENGTH];
};
CompletedLine helper_lines[MAX_SEARCH_THREADS];

void announce_root_move(const Root& r, int depth, Move m, int number) {
    if (r.limits.reporter && r.limits.reporter->root_move) r.limits.reporter->root_move(depth, m, number);
}

void report_line(const Root& r, int depth, const RootMove& line, bool complete, int multipv) {
    const SearchReporter* reporter = r.limits.reporter;
    if (!reporter || !reporter->iteration) return;
    IterationReport report{depth, line.score, line.move, complete, line.lower_bound};
    report.multipv = multipv;
    report.pv = r.limits.collect_pv ? line.line : nullptr;
    report.pv_length = r.limits.collect_pv ? line.length : 0;
    report.seldepth = modern_thread->seldepth;
    reporter->iteration(report);
}

// The root moves in a first order: the table's move, then as the generator
// scores them (captures by victim and capturer, quiet moves by placement),
// the under-promotions last; only those the limits name, when they name any.
void set_root_moves(Root& r, Move* list, int count) {
    const Move* named = r.limits.root_moves;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        bool wanted = r.limits.root_move_count <= 0;
        for (int j = 0; j < r.limits.root_move_count && !wanted; ++j) wanted = same_move(list[i], named[j]);
        if (wanted) list[kept++] = list[i];
    }
    if (kept == 0) kept = count;  // no move of the list is named: all of them
    sort_moves(list, kept);
    std::stable_partition(list, list + kept, [](Move m) { return move_piece(m) != PAWN || move_placed(m) == PAWN || move_placed(m) == QUEEN; });
    const auto entry = tt_probe(r.key);
    if (entry && entry->bound() <= BOUND_LOWER && entry->move() != 0) {
        Move* at = std::find_if(list, list + kept, [&](Move m) { return same_move(m, entry->move()); });
        if (at != list + kept) std::rotate(list, at, at + 1);
    }
    r.count = kept;
    for (int i = 0; i < kept; ++i) r.moves[i] = RootMove{list[i], -INFINITE_SCORE, -INFINITE_SCORE, false, 1, {list[i]}};
}

// The book's move when the game is young enough and the book has one that is
// legal here; otherwise NO_MOVE.
Move book_move(const Root& r) {
    const int game_age = r.limits.book_ply >= 0 ? r.limits.book_ply : r.ply;
    if (!r.limits.use_book || game_age > BOOK_PLY_LIMIT) return NO_MOVE;
    const BookLookup lookup = look_up_book(r.p, r.p.squares, r.side, r.previous_move);
    const SearchReporter* reporter = r.limits.reporter;
    if (reporter && reporter->book_lookup) reporter->book_lookup(lookup);
    for (int i = 0; i < r.count && lookup.move != NO_MOVE; ++i)
        if (same_move(r.moves[i].move, lookup.move)) {
            if (reporter && reporter->book_move) reporter->book_move(lookup.move);
            return lookup.move;
        }
    return NO_MOVE;
}

int search_child(Root& r, Move m, int depth, int alpha, int beta, bool pv) {
    make_move(r.p, m, r.side, 1, r.previous_move);
    modern_thread->pv_length[1] = 0;
    modern_thread->tapered[1] = tapered_after_move(modern_thread->tapered[0], m, r.side);
    const int score = -modern_search(r.p, other_side(r.side), depth - 1, r.ply + 1, m, -beta, -alpha, pv);
    unmake_move(r.p, m, r.side, 1, r.key);
    return score;
}

// The root moves from first on in the window alpha..beta, the first with the
// whole window, each other with a null window and again with the whole one
// when it beats the best. Each move that raises alpha keeps its score and
// line; returns the best score (alpha or less when none raised it).
int search_root(Root& r, int depth, int alpha, int beta, int first) {
    const SearchReporter* reporter = r.limits.reporter;
    int best = -INFINITE_SCORE;
    for (int i = first; i < r.count; ++i) {
        RootMove& rm = r.moves[i];
        announce_root_move(r, depth, rm.move, i + 1);
        int score;
        if (i == first) {
            score = search_child(r, rm.move, depth, alpha, beta, true);
        } else {
            score = search_child(r, rm.move, depth, alpha, alpha + 1, false);
            if (!search_aborted && score > alpha && score < beta) {
                if (reporter && reporter->fail_high) reporter->fail_high(depth, alpha, r.moves[first].move);
                score = search_child(r, rm.move, depth, alpha, beta, true);
            }
        }
        if (search_aborted) return best;
        rm.score = -INFINITE_SCORE;
        if (score > best) best = score;
        if (score <= alpha) continue;
        const ModernThread& t = *modern_thread;
        rm.score = score;
        rm.lower_bound = score >= beta;
        rm.length = 1 + std::min(t.pv_length[1], MAX_PV_LENGTH - 1);
        for (int k = 1; k < rm.length; ++k) rm.line[k] = t.pv[1][k - 1];
        if (score >= beta) return best;
        alpha = score;
    }
    return best;
}

// The root's static score, which its grandchildren compare theirs with.
void set_root_static_eval(const Position& p, int side) {
    modern_thread->static_eval[0] = in_check(p, side) ? -INFINITE_SCORE : modern_static_score(*modern_thread, 0, p, side);
}

void sort_from(Root& r, int first) {
    std::stable_sort(r.moves + first, r.moves + r.count, [](const RootMove& a, const RootMove& b) { return a.score > b.score; });
}

// One iteration: line k (from 0 to MultiPV - 1) is the best of the moves
// from k on, each searched in its aspiration window and again in a wider one
// while it fails. Returns false when the search was stopped before it had a
// line; a single-line search stopped after a move raised alpha reports that
// move as an unfinished iteration and plays it.
bool iterate(Root& r, int depth, Move& best, int& score) {
    const int wanted = std::min(r.limits.multipv, r.count);
    for (int i = 0; i < r.count; ++i) r.moves[i].score = -INFINITE_SCORE;
    for (int line = 0; line < wanted; ++line) {
        const int previous = r.moves[line].previous_score;
        int delta = ASPIRATION_WINDOW;
        int alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
        if (depth >= ASPIRATION_DEPTH && previous > -MODERN_MATE_BOUND && previous < MODERN_MATE_BOUND) {
            alpha = std::max(previous - delta, -INFINITE_SCORE);
            beta = std::min(previous + delta, int(INFINITE_SCORE));
        }
        for (;;) {
            const int value = search_root(r, depth, alpha, beta, line);
            sort_from(r, line);
            if (search_aborted) break;
            if (value <= alpha && alpha > -INFINITE_SCORE) {
                beta = (alpha + beta) / 2;
                alpha = std::max(value - delta, -INFINITE_SCORE);
            } else if (value >= beta && beta < INFINITE_SCORE) {
                beta = std::min(value + delta, int(INFINITE_SCORE));
            } else {
                break;
            }
            delta += delta / 2;
        }
        if (search_aborted) {
            if (wanted > 1 || r.moves[0].score == -INFINITE_SCORE) return false;
            best = r.moves[0].move;
            score = r.moves[0].score;
            report_line(r, depth, r.moves[0], false, 1);
            return true;
        }
    }
    // The lines best first: a later line may have come out above an earlier one.
    std::stable_sort(r.moves, r.moves + wanted, [](const RootMove& a, const RootMove& b) { return a.score > b.score; });
    for (int i = 0; i < r.count; ++i) r.moves[i].previous_score = r.moves[i].score;
    for (int k = 0; k < wanted; ++k) report_line(r, depth, r.moves[k], true, k + 1);
    best = r.moves[0].move;
    score = r.moves[0].score;
    return true;
}

// Whether score is a mate for the side to move within the limit's moves.
bool mate_found(const Root& r, int score) {
    return r.limits.mate_moves > 0 && score >= MATE_SCORE - r.ply - (2 * r.limits.mate_moves - 1);
}

// The iterations a search goes to: its depth limit, but a search for a mate
// goes further than the mate's plies, since the pruning may hide it there.
int depth_limit_of(const SearchLimits& limits) {
    if (limits.mate_moves <= 0) return limits.depth_limit;
    return std::max(limits.depth_limit, std::min(2 * (2 * limits.mate_moves - 1), int(DEFAULT_DEPTH_LIMIT)));
}

// When a helper has finished a deeper iteration than the main thread, its
// move, score and line are the search's, reported as that iteration's.
void take_deeper_helper_line(Root& r, int completed, Move& best, int& score) {
    const CompletedLine* deepest = nullptr;
    for (const CompletedLine& c : helper_lines)
        if (c.depth > (deepest ? deepest->depth : completed)) deepest = &c;
    if (!deepest) return;
    for (int i = 0; i < r.count; ++i)
        if (same_move(r.moves[i].move, deepest->line[0])) {
            RootMove line{r.moves[i].move, deepest->score, deepest->score, false, deepest->length, {}};
            std::copy(deepest->line, deepest->line + line.length, line.line);
            line.line[0] = r.moves[i].move;
            best = line.move;
            score = line.score;
            report_line(r, deepest->depth, line, true, 1);
            return;
        }
}

}  // namespace

void modern_search_as_helper(HelperRoot& root, int number) {
    node_count = 0;
    search_aborted = false;
    search_poll_node = HELPER_CHECK_INTERVAL;
    if (root.ply < KEY_HISTORY_SIZE) line_floors[root.ply] = RepetitionFloor[root.ply];
    SearchLimits quiet;  // no reporter, a single line
    quiet.depth_limit = root.depth_limit;
    Position& p = root.position;
    Root r{p, root.side, root.previous_move, root.ply, p.words[KEY], quiet, root.count, {}};
    for (int i = 0; i < root.count; ++i) r.moves[i] = RootMove{root.moves[i], -INFINITE_SCORE, -INFINITE_SCORE, false, 1, {root.moves[i]}};
    ModernThread tree;
    prepare_modern_thread(tree, root.ply, p);
    set_root_static_eval(p, root.side);
    CompletedLine& completed = helper_lines[number];
    Move best = root.candidate;
    int score = -INFINITE_SCORE;
    // Every other helper starts a ply deeper, so that the threads are not all
    // at the same depth at once.
    for (int depth = 1 + (number & 1); depth <= root.depth_limit && !search_aborted; ++depth) {
        if (!iterate(r, depth, best, score) || search_aborted) break;
        completed.depth = depth;
        completed.score = score;
        completed.length = r.moves[0].length;
        std::copy(r.moves[0].line, r.moves[0].line + r.moves[0].length, completed.line);
        publish_helper_line(number, HelperLine{depth, best, score});
    }
}

SearchResult modern_search_with_limits(Position& p, int side, Move previous_move, int root_ply, const SearchLimits& limits) {
    node_count = 0;
    tt_search_age = (tt_search_age + 1) & 3;  // this search's entries are the newest
    forget_helper_nodes();
    last_search_nodes.store(0, std::memory_order_relaxed);
    arm_search_limits(limits);
    Root r{p, side, previous_move, root_ply, p.words[KEY], limits, 0, {}};
    if (root_ply < KEY_HISTORY_SIZE) KeyHistory[root_ply] = r.key;
    MoveList list;
    set_root_moves(r, list, generate_legal_moves(p, side, previous_move, list));

    const Move from_book = book_move(r);
    if (from_book != NO_MOVE) return {from_book, 0, false};
    if (r.count == 0) return {NO_MOVE, 0, false};

    Move best = r.moves[0].move;
    int score = -INFINITE_SCORE;
    filter_game_history(root_ply);
    ModernThread tree;
    prepare_modern_thread(tree, root_ply, p);
    set_root_static_eval(p, side);
    for (CompletedLine& c : helper_lines) c.depth = 0;
    for (int i = 0; i < r.count; ++i) list[i] = r.moves[i].move;
    helpers_search_modern = true;
    // The helpers go on past a depth limit until the main thread ends: what
    // they find deeper is what speeds up its last iteration.
    start_helpers(p, side, previous_move, root_ply, std::max(limits.depth_limit, DEFAULT_DEPTH_LIMIT), best, list, r.count);
    if (limits.reporter && limits.reporter->iterations_begin) limits.reporter->iterations_begin();
    IterationTrack track = start_track(limits.plan_time ? read_steady_ms() : 0);
    int completed = 0;  // the main thread's last whole iteration
    const int depth_limit = depth_limit_of(limits);
    for (int depth = 1; depth <= depth_limit; ++depth) {
        if (!iteration_may_start(limits, track)) break;
        const unsigned long nodes_before = node_count;
        const bool done = iterate(r, depth, best, score);
        if (done && !search_aborted) completed = depth;
        if (!done || search_aborted || mate_found(r, score)) break;
        if (limits.plan_time) record_iteration(track, read_steady_ms(), best, score);
        if (limits.stop_when_idle && node_count == nodes_before) break;
    }
    stop_helpers();
    helpers_search_modern = false;
    if (limits.multipv == 1) take_deeper_helper_line(r, completed, best, score);
    last_search_nodes.store(searched_nodes(), std::memory_order_relaxed);
    filter_game_history(-1);
    return {best, score, true};
}

}  // namespace korvan
