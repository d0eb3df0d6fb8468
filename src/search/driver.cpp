// The iterative-deepening driver: the book first, then one iteration after
// another over the root moves, within the limits. It writes nothing; the
// front end's reporter hears of its progress.
#include <algorithm>
#include <ctime>

#include "board/board.h"
#include "book/book.h"
#include "eval/eval.h"
#include "game/state.h"
#include "search/helpers.h"
#include "search/modern.h"
#include "search/search.h"
#include "search/table.h"
#include "search/tree.h"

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

// A root move's latest exact score and the line that gave it.
struct RootLine {
    Move move;
    int score;
    int length;
    Move line[MAX_PV_LENGTH];
};

// The best line of a single-line search (each searching thread its own), and
// the best lines of a MultiPV iteration (best first). One search runs at a time.
thread_local RootLine best_line;
RootLine lines[MAX_MOVES];
int line_count = 0;

// Keeps only the root moves the limits name, swapped to the front in the
// list's order; all of them when it names none of the list's.
int keep_named_moves(Move* list, int count, const SearchLimits& limits) {
    if (limits.root_move_count <= 0) return count;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < limits.root_move_count; ++j)
            if (same_move(list[i], limits.root_moves[j])) {
                const Move m = list[i];
                list[i] = list[kept];
                list[kept++] = m;
                break;
            }
    return kept > 0 ? kept : count;  // no swap was made when none is named
}

// The line of root move m just searched: m, then what the search kept below
// it (nothing when the search was stopped in it).
void capture_line(const Root& r, Move m, int score, RootLine& out) {
    out.move = m;
    out.score = score;
    out.line[0] = m;
    out.length = 1;
    if (!collect_pv || search_aborted) return;
    const int below = pv_length[r.ply + 1] < MAX_PV_LENGTH - 1 ? pv_length[r.ply + 1] : MAX_PV_LENGTH - 1;
    for (int i = 0; i < below; ++i) out.line[i + 1] = pv_table[r.ply + 1][i];
    out.length = below + 1;
}

void report_line(const Root& r, int depth, const RootLine& line, bool complete, bool lower_bound, int multipv) {
    const SearchReporter* reporter = r.limits.reporter;
    if (!reporter || !reporter->iteration) return;
    IterationReport report{depth, line.score, line.move, complete, lower_bound};
    report.multipv = multipv;
    report.pv = collect_pv ? line.line : nullptr;
    report.pv_length = collect_pv ? line.length : 0;
    report.seldepth = search_max_ply - r.ply;
    reporter->iteration(report);
}

void announce_root_move(const Root& r, int depth, Move m, int number) {
    if (r.limits.reporter && r.limits.reporter->root_move) r.limits.reporter->root_move(depth, m, number);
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
    const auto entry = tt_probe(r.key);
    if (entry && entry->bound() <= BOUND_LOWER && entry->move() != 0) {
        for (int i = 0; i < r.count; ++i)
            if (same_move(r.list[i], entry->move())) candidate = r.list[i];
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
    announce_root_move(r, depth, candidate, 1);
    int alpha = search_child(r, candidate, depth, -INFINITE_SCORE, INFINITE_SCORE);
    if (search_aborted) return false;  // the last completed iteration stands
    if (alpha < -INFINITE_SCORE) alpha = -INFINITE_SCORE;
    capture_line(r, candidate, alpha, best_line);
    Move best = candidate;
    bool lower_bound = false;
    const SearchReporter* reporter = r.limits.reporter;

    for (int i = 0, number = 1; i < r.count && !search_aborted; ++i) {
        const Move m = r.list[i];
        if (!same_move(m, candidate)) announce_root_move(r, depth, m, ++number);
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
                capture_line(r, best, alpha, best_line);
            }
        } else {
            r.list[i] = with_order_score(m, int16_t(value));
        }
    }
    if (!search_aborted) sort_moves(r.list, r.count);
    best_line.move = best;
    best_line.score = alpha;
    report_line(r, depth, best_line, !search_aborted, lower_bound, 1);
    candidate = best;
    score = alpha;
    return true;
}

// Puts a root move's exact result among the best lines, kept best first and
// at most wanted long.
void keep_line(const Root& r, Move m, int value, int wanted) {
    int at = line_count;
    if (line_count < wanted) {
        ++line_count;
    } else {
        if (value <= lines[wanted - 1].score) return;
        at = wanted - 1;
    }
    while (at > 0 && lines[at - 1].score < value) {
        lines[at] = lines[at - 1];
        --at;
    }
    capture_line(r, m, value, lines[at]);
}

// One iteration of a search for several lines: the first wanted moves with a
// full window, then each other move with a null window at the weakest kept
// line's score, searched again in full when it beats it. Lines are reported
// only for a completed iteration. Returns false when the search was stopped.
bool iterate_lines(Root& r, int depth, Move& candidate, int& score) {
    const int wanted = r.limits.multipv < r.count ? r.limits.multipv : r.count;
    line_count = 0;
    // The candidate first, then the rest in the list's order.
    for (int k = -1, number = 1; k < r.count; ++k) {
        if (k >= 0 && same_move(r.list[k], candidate)) continue;
        const Move m = k < 0 ? candidate : r.list[k];
        announce_root_move(r, depth, m, number++);
        int value;
        if (line_count < wanted) {
            value = search_child(r, m, depth, -INFINITE_SCORE, INFINITE_SCORE);
            if (search_aborted) return false;
            keep_line(r, m, value, wanted);
        } else {
            const int weakest = lines[wanted - 1].score;
            value = search_child(r, m, depth, int16_t(-weakest - 1), int16_t(-weakest));
            if (search_aborted) return false;
            if (value > weakest) {
                value = search_child(r, m, depth, -INFINITE_SCORE, int16_t(-weakest));
                if (search_aborted) return false;
                if (value > weakest) keep_line(r, m, value, wanted);
            }
        }
        for (int i = 0; i < r.count; ++i)
            if (same_move(r.list[i], m)) r.list[i] = with_order_score(r.list[i], int16_t(value));
    }
    sort_moves(r.list, r.count);
    for (int k = 0; k < line_count; ++k) report_line(r, depth, lines[k], true, false, k + 1);
    candidate = lines[0].move;
    score = lines[0].score;
    return true;
}

// Whether score is a mate for the side to move within the limit's moves.
bool mate_found(const Root& r, int score) {
    return r.limits.mate_moves > 0 && score >= MATE_SCORE - r.ply - (2 * r.limits.mate_moves - 1);
}

// When a helper has finished a deeper iteration than the main thread, its
// move and score are the search's: reported as that iteration's line (the
// rest of it from the table) and played.
void take_deeper_helper_line(Root& r, int completed, Move& candidate, int& score) {
    HelperLine line;
    if (!deepest_helper_line(line) || line.depth <= completed) return;
    for (int i = 0; i < r.count; ++i)
        if (same_move(r.list[i], line.move)) {
            candidate = r.list[i];
            score = line.score;
            best_line.move = candidate;
            best_line.score = score;
            // The helper kept no line: the rest of it is the table's.
            best_line.length = collect_pv ? extract_pv(r.p, r.side, r.previous_move, candidate, line.depth, best_line.line) : 0;
            if (best_line.length == 0) {
                best_line.line[0] = candidate;
                best_line.length = 1;
            }
            report_line(r, line.depth, best_line, true, false, 1);
            return;
        }
}

}  // namespace

void search_as_helper(HelperRoot& root, int number) {
    if (helpers_search_modern) return modern_search_as_helper(root, number);
    node_count = 0;
    search_aborted = false;
    search_poll_node = HELPER_CHECK_INTERVAL;
    collect_pv = false;
    if (root.ply < KEY_HISTORY_SIZE) line_floors[root.ply] = RepetitionFloor[root.ply];
    SearchLimits quiet;  // no reporter, a single line
    quiet.depth_limit = root.depth_limit;
    Position& p = root.position;
    Root r{p, root.side, root.previous_move, root.ply, p.words[KEY], quiet, {}, root.count};
    for (int i = 0; i < root.count; ++i) r.list[i] = root.moves[i];
    Move candidate = root.candidate;
    int score = -INFINITE_SCORE;
    for (int depth = 1; depth <= root.depth_limit && !search_aborted; ++depth) {
        // Each helper takes the moves after the best in an order of its own,
        // so that the threads start in different subtrees instead of the same
        // ones at once; below the root the threads share the work out by
        // setting aside what another thread is searching (deferral.h).
        if (r.count > 2) std::rotate(r.list + 1, r.list + 1 + number % (r.count - 1), r.list + r.count);
        if (!iterate(r, depth, candidate, score) || search_aborted) break;
        publish_helper_line(number, HelperLine{depth, candidate, score});
    }
}

SearchResult search_with_limits(Position& p, int side, Move previous_move, int root_ply, const SearchLimits& limits) {
    if (limits.modern) return modern_search_with_limits(p, side, previous_move, root_ply, limits);
    node_count = 0;
    if (tt_shared_by_threads) tt_search_age = (tt_search_age + 1) & 3;  // this search's entries are the newest
    forget_helper_nodes();
    last_search_nodes.store(0, std::memory_order_relaxed);
    arm_search_limits(limits);
    Root r{p, side, previous_move, root_ply, p.words[KEY], limits, {}, 0};
    if (root_ply < KEY_HISTORY_SIZE) KeyHistory[root_ply] = r.key;
    r.count = keep_named_moves(r.list, generate_moves(p, r.list, side, previous_move, 0), limits);

    const Move from_book = book_move(r);
    if (from_book != NO_MOVE) return {from_book, 0, false};
    if (r.count == 0) return {NO_MOVE, 0, false};

    Move candidate = first_candidate(r);
    int score = -INFINITE_SCORE;
    filter_game_history(root_ply);
    collect_pv = limits.collect_pv;
    search_max_ply = root_ply;
    // The helpers go on past a depth limit until the main thread ends: what
    // they find deeper is what speeds up its last iteration.
    start_helpers(p, side, previous_move, root_ply, std::max(limits.depth_limit, DEFAULT_DEPTH_LIMIT), candidate, r.list,
                  r.count);
    if (limits.reporter && limits.reporter->iterations_begin) limits.reporter->iterations_begin();
    IterationTrack track = start_track(limits.plan_time ? read_steady_ms() : 0);
    int completed = 0;  // the main thread's last whole iteration
    for (int depth = 1; depth <= limits.depth_limit; ++depth) {
        if (!iteration_may_start(limits, track)) break;
        const unsigned long nodes_before = node_count;
        const bool done = limits.multipv > 1 ? iterate_lines(r, depth, candidate, score)
                                             : iterate(r, depth, candidate, score);
        if (done && !search_aborted) completed = depth;
        if (!done || search_aborted || mate_found(r, score)) break;
        if (limits.plan_time) record_iteration(track, read_steady_ms(), candidate, score);
        if (limits.stop_when_idle && node_count == nodes_before) break;
    }
    stop_helpers();
    if (limits.multipv == 1) take_deeper_helper_line(r, completed, candidate, score);
    last_search_nodes.store(searched_nodes(), std::memory_order_relaxed);
    collect_pv = false;
    filter_game_history(-1);
    return {candidate, score, true};
}

}  // namespace korvan
