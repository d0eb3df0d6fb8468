// The xboard search: its limits from the protocol's clock, and its output, the
// book's comment lines, the header and one progress line per iteration and
// per fail-high ("depth score time nodes move").
#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>

#include "board/notation.h"
#include "book/book.h"
#include "game/state.h"
#include "search/search.h"
#include "xboard/xboard.h"

namespace korvan {

XboardSettings xboard_settings;

namespace {

// Processor time of the process when the search started, as the C clock counts it.
clock_t search_start_cpu = 0;

int cpu_centiseconds() {
    const clock_t now = std::clock();
#if KORVAN_32BIT
    // A 32-bit microsecond count: a signed 32-bit difference, truncated.
    return int(int32_t(uint32_t(now) - uint32_t(search_start_cpu)) / (CLOCKS_PER_SEC / 100));
#else
    return int(double(now - search_start_cpu) * 1e-6 * 100.0);
#endif
}

void print_progress(int depth, int score, Move best) {
    std::printf("%i %i %i %lu ", depth, score, cpu_centiseconds(), searched_nodes());
    print_move_text(best);
}

void print_header() { std::printf("%s\n", PROGRESS_HEADER); }

void print_iteration(const IterationReport& r) {
    if (r.complete) print_progress(r.depth, r.score, r.best);
}

}  // namespace

void print_book_lookup(const BookLookup& lookup) {
    switch (lookup.outcome) {
        case BookOutcome::NO_FILE: std::printf("# no book.bin found\n"); break;
        case BookOutcome::NO_KEY: std::printf("# No Scuh Book-KEY: %llu\n", (unsigned long long)lookup.key); break;
        case BookOutcome::NO_WEIGHT: break;
        case BookOutcome::FOUND:
            std::printf("# Bookmove:");
            print_move(lookup.move);
            break;
    }
}

namespace {

const SearchReporter XBOARD_REPORTER{.book_lookup = print_book_lookup,
                                     .book_move = nullptr,
                                     .iterations_begin = print_header,
                                     .fail_high = print_progress,
                                     .iteration = print_iteration,
                                     .root_move = nullptr,
                                     .tick = nullptr};

}  // namespace

int64_t keep_clock_ms() {
    if (xboard_settings.level_since_time) return int64_t(xboard_settings.level_base_min) * 60000;
    return int64_t(xboard_settings.time_left_cs) * 10;
}

Move search_root(Position& p, int side, int depth_limit, Move previous_move) {
    SearchLimits limits;
    limits.depth_limit = depth_limit;
    limits.reporter = &XBOARD_REPORTER;
    if (xboard_settings.keep_clock) {
        // The xboard budget is the plan's budget for the move; the clock
        // itself bounds the iteration that runs. Every move is searched as
        // in the default mode, an only legal one too.
        MoveClock clock;
        clock.start_ms = read_steady_ms();
        clock.time_ms = keep_clock_ms();
        clock.inc_ms = int64_t(xboard_settings.increment_s) * 1000;
        clock.budget_ms = xboard_settings.move_time_budget_ms;
        set_clock_limits(limits, clock, 0);
    } else {
        limits.soft_deadline_ms = read_clock_ms() + xboard_settings.move_time_budget_ms;
    }
    search_start_cpu = std::clock();
    const SearchResult result = search_with_limits(p, side, previous_move, game.game_ply, limits);
    std::fflush(stdout);
    if (result.searched) game.last_score = result.score;
    return result.best;
}

}  // namespace korvan
