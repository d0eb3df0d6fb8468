#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>

#include "board/board.h"
#include "board/notation.h"
#include "book/book.h"
#include "game/state.h"
#include "search/search.h"

namespace korvan {

namespace {

// Processor time of the process in microseconds, as the C clock counts it.
clock_t search_start_cpu = 0;

int elapsed_centiseconds() {
    const clock_t now = std::clock();
#if KORVAN_32BIT
    // A 32-bit microsecond count: a signed 32-bit difference, truncated.
    return int(int32_t(uint32_t(now) - uint32_t(search_start_cpu)) / (CLOCKS_PER_SEC / 100));
#else
    return int(double(now - search_start_cpu) * 1e-6 * 100.0);
#endif
}

void print_progress(int depth, int score, Move best) {
    std::printf("%i %i %i %lu ", depth, score, elapsed_centiseconds(), node_count);
    print_move_text(best);
}

}  // namespace

int64_t read_clock_ms() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

namespace {

// The progress of one search, for the reporter or the xboard lines.
void report(const SearchLimits& limits, int depth, int score, Move best, bool complete, bool lower_bound) {
    if (limits.reporter) limits.reporter->iteration(IterationReport{depth, score, best, complete, lower_bound});
    else if (complete) print_progress(depth, score, best);
}

bool out_of_time(const SearchLimits& limits) {
    return (limits.guarded ? read_steady_ms() : read_clock_ms()) >= limits.soft_deadline_ms;
}

}  // namespace

Move search_with_limits(Position& p, int side, Move previous_move, const SearchLimits& limits) {
    node_count = 0;
    search_start_cpu = std::clock();
    arm_search_limits(limits);
    const uint64_t root_key = p.words[KEY];
    const int root_ply = game.game_ply;
    if (root_ply < KEY_HISTORY_SIZE) KeyHistory[root_ply] = root_key;

    MoveList list;
    const int count = generate_moves(p, list, side, previous_move, 0);

    const int game_age = limits.book_ply >= 0 ? limits.book_ply : root_ply;
    if (limits.use_book && game_age <= BOOK_PLY_LIMIT) {
        const Move book_move = limits.reporter ? lookup_book(p, p.squares, side, previous_move)
                                               : probe_book(p, p.squares, side, previous_move);
        for (int i = 0; i < count && book_move != NO_MOVE; ++i)
            if (same_move(list[i], book_move)) {
                if (limits.reporter) limits.reporter->book_move(book_move);
                return book_move;
            }
    }
    if (count == 0) return NO_MOVE;

    Move candidate = list[0];
    const TranspositionEntry* entry = tt_probe(root_key);
    if (entry && entry->bound() <= BOUND_LOWER && entry->move != 0) {
        for (int i = 0; i < count; ++i)
            if (same_move(list[i], entry->move)) candidate = list[i];
    }

    filter_game_history(root_ply);
    if (!limits.reporter) std::printf("%s\n", PROGRESS_HEADER);
    int last_score = -INFINITE_SCORE;
    const int other = other_side(side);
    for (int depth = 1; depth <= limits.depth_limit; ++depth) {
        if (out_of_time(limits)) break;

        make_move(p, candidate, side, 1, previous_move);
        int alpha = int16_t(-alpha_beta(p, other, depth - 1, root_ply + 1, candidate, -INFINITE_SCORE, INFINITE_SCORE));
        unmake_move(p, candidate, side, 1, root_key);
        // Stopped before the iteration's first move was searched: the last
        // completed iteration stands.
        if (search_aborted) break;
        if (alpha < -INFINITE_SCORE) alpha = -INFINITE_SCORE;
        Move best = candidate;
        bool lower_bound = false;

        for (int i = 0; i < count && !search_aborted; ++i) {
            const Move m = list[i];
            make_move(p, m, side, 1, previous_move);
            int score = int16_t(-alpha_beta(p, other, depth - 1, root_ply + 1, m, int16_t(-alpha - 1), int16_t(-alpha)));
            if (search_aborted) {
                unmake_move(p, m, side, 1, root_key);
                break;
            }
            if (score > alpha) {
                if (!limits.reporter) print_progress(depth, alpha, best);
                const int bound = score;
                score = int16_t(-alpha_beta(p, other, depth - 1, root_ply + 1, m, -INFINITE_SCORE, int16_t(-alpha)));
                unmake_move(p, m, side, 1, root_key);
                // A move that failed high is better than the best so far even
                // when its re-search is cut short: its null-window score is a
                // lower bound.
                if (search_aborted) score = bound;
                list[i] = with_order_score(m, int16_t(score));
                if (score > alpha) {
                    alpha = score;
                    best = list[i];
                    lower_bound = search_aborted;
                }
            } else {
                unmake_move(p, m, side, 1, root_key);
                list[i] = with_order_score(m, int16_t(score));
            }
        }
        if (!search_aborted) sort_moves(list, count);
        report(limits, depth, alpha, best, !search_aborted, lower_bound);
        last_score = alpha;
        candidate = best;
        if (search_aborted) break;
    }
    filter_game_history(-1);
    std::fflush(stdout);
    game.last_score = last_score;
    return candidate;
}

Move search_root(Position& p, int side, int depth_limit, Move previous_move) {
    SearchLimits limits;
    limits.depth_limit = depth_limit;
    if (settings.keep_clock) {
        // The xboard budget still decides when iterations start; the clock
        // itself bounds the one that runs.
        const ClockBudget clock = plan_clock_budget(int64_t(settings.time_left_cs) * 10,
                                                    int64_t(settings.increment_s) * 1000, 0);
        const int64_t now = read_steady_ms();
        limits.guarded = true;
        limits.hard_deadline_ms = now + clock.hard_ms;
        limits.soft_deadline_ms = now + std::min<int64_t>(settings.move_time_budget_ms, clock.hard_ms);
    } else {
        limits.soft_deadline_ms = read_clock_ms() + settings.move_time_budget_ms;
    }
    return search_with_limits(p, side, previous_move, limits);
}

}  // namespace korvan
