// A search at the strength and with the variety the options ask for: the
// book drawn by weights, and a level's search held to its nodes and lines,
// whose move is chosen among the lines of its last completed iteration.
#include <algorithm>

#include "board/board.h"
#include "book/book.h"
#include "engine/level.h"

namespace korvan {

namespace {

// The lines of the level's latest completed iteration, best first, with
// their moves below the root for the report of the one chosen. One search
// runs at a time.
struct LevelCapture {
    const SearchReporter* outer = nullptr;  // the front end's reporter
    int outer_lines = 1;                    // the lines it asked for
    int depth = 0;
    int count = 0;
    LevelLine lines[MAX_MOVES];
    IterationReport reports[MAX_MOVES];
    Move pv[MAX_MOVES][MAX_PV_LENGTH];
};
LevelCapture capture;

void keep_report(const IterationReport& r) {
    if (r.complete && r.multipv >= 1 && r.multipv <= MAX_MOVES) {
        if (r.multipv == 1) capture.count = 0;
        const int at = r.multipv - 1;
        if (at == capture.count) {
            capture.lines[at] = {r.best, r.score};
            capture.reports[at] = r;
            const int length = std::min(r.pv_length, MAX_PV_LENGTH);
            std::copy(r.pv, r.pv + length, capture.pv[at]);
            capture.reports[at].pv = length > 0 ? capture.pv[at] : nullptr;
            capture.reports[at].pv_length = length;
            capture.count = at + 1;
            capture.depth = r.depth;
        }
    }
    if (r.multipv <= capture.outer_lines && capture.outer && capture.outer->iteration) capture.outer->iteration(r);
}

// The front end's reporter with the iterations passed through keep_report.
SearchReporter level_reporter(const SearchReporter* outer) {
    SearchReporter r = outer ? *outer : SearchReporter{};
    r.iteration = keep_report;
    return r;
}

// The book's move drawn by weights when the game is young enough and the
// move is legal here; otherwise NO_MOVE.
Move drawn_book_move(Position& p, int side, Move previous_move, int root_ply, const SearchLimits& limits) {
    const int game_age = limits.book_ply >= 0 ? limits.book_ply : root_ply;
    if (!limits.use_book || game_age > BOOK_PLY_LIMIT) return NO_MOVE;
    const BookLookup lookup = draw_book_move(p, p.squares, side, previous_move, next_level_random());
    const SearchReporter* reporter = limits.reporter;
    if (reporter && reporter->book_lookup) reporter->book_lookup(lookup);
    if (lookup.move == NO_MOVE) return NO_MOVE;
    MoveList list;
    const int count = generate_moves(p, list, side, previous_move, 0);
    for (int i = 0; i < count; ++i)
        if (same_move(list[i], lookup.move)) {
            if (reporter && reporter->book_move) reporter->book_move(lookup.move);
            return lookup.move;
        }
    return NO_MOVE;
}

}  // namespace

SearchResult search_at_strength(Position& p, int side, Move previous_move, int root_ply, const SearchLimits& limits) {
    const LevelPlan plan = plan_for_elo(requested_elo(strength, limits.modern), limits.modern);
    if (plan.full && !strength.book_variety) return search_with_limits(p, side, previous_move, root_ply, limits);

    const Move from_book = drawn_book_move(p, side, previous_move, root_ply, limits);
    if (from_book != NO_MOVE) return {from_book, 0, false};
    SearchLimits level = limits;
    level.use_book = false;
    if (plan.full) return search_with_limits(p, side, previous_move, root_ply, level);

    // A level plays on the search the front end picked, by that search's plan.
    level.guarded = true;
    level.node_limit = std::min(limits.node_limit, plan.nodes);
    level.multipv = std::max(limits.multipv, plan.lines);
    const SearchReporter reporter = level_reporter(limits.reporter);
    level.reporter = &reporter;
    capture.outer = limits.reporter;
    capture.outer_lines = limits.multipv;
    capture.count = 0;
    const SearchResult result = search_with_limits(p, side, previous_move, root_ply, level);
    if (!result.searched || capture.count == 0) return result;

    const int chosen = choose_level_line(plan, capture.lines, capture.count, next_level_random());
    if (chosen > 0 && capture.outer && capture.outer->iteration) {
        IterationReport shown = capture.reports[chosen];
        shown.multipv = 1;
        capture.outer->iteration(shown);
    }
    return {capture.lines[chosen].move, capture.lines[chosen].score, true};
}

}  // namespace korvan
