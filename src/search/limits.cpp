// The limits a guarded search checks inside the tree: a stop request from
// another thread, a hard deadline and a node limit.
#include <ctime>

#include "search/helpers.h"
#include "search/search.h"
#include "search/time_plan.h"
#include "search/tree.h"

namespace korvan {

std::atomic<bool> search_stop_request{false};
thread_local constinit bool search_aborted = false;
// Unguarded searches never reach it (on a 32-bit counter a search of four
// billion nodes calls the check once, which then does nothing).
thread_local constinit unsigned long search_poll_node = ~0UL;
void (*search_input_poll)() = nullptr;
void (*search_tick)() = nullptr;
std::atomic<int64_t> search_soft_deadline_ms{INT64_MAX};

namespace {

bool guarded = false;
std::atomic<int64_t> clock_start_ms{0};
// The main thread's ponder search, before its hit; whether its clock would
// have ended it by now.
bool pondering = false;
bool stop_on_ponder_hit = false;
// A hit's deadlines, posted from any thread for the search to take.
std::atomic<bool> ponder_hit_posted{false};
std::atomic<int64_t> hit_start_ms{0};
std::atomic<int64_t> hit_soft_ms{INT64_MAX};
std::atomic<int64_t> hit_hard_ms{INT64_MAX};
int depth_limit = DEFAULT_DEPTH_LIMIT;
// The main thread's node count as of its last check, for the helpers.
std::atomic<unsigned long> main_nodes{0};
std::atomic<int64_t> hard_deadline_ms{INT64_MAX};
unsigned long node_limit = ~0UL;

}  // namespace

int64_t read_steady_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void arm_search_limits(const SearchLimits& limits) {
    guarded = limits.guarded;
    clock_start_ms = limits.clock_start_ms;
    hard_deadline_ms = limits.hard_deadline_ms;
    search_soft_deadline_ms = limits.soft_deadline_ms;
    node_limit = limits.node_limit;
    search_aborted = false;
    search_tick = limits.reporter ? limits.reporter->tick : nullptr;
    depth_limit = limits.depth_limit;
    pondering = limits.ponder;
    stop_on_ponder_hit = false;
    main_nodes.store(0, std::memory_order_relaxed);
    search_poll_node = guarded ? (node_limit < STOP_CHECK_INTERVAL ? node_limit : STOP_CHECK_INTERVAL) : ~0UL;
    // With helpers even an unguarded search looks, to end once one of them
    // has finished the last iteration.
    if (search_threads() > 1 && !guarded) search_poll_node = STOP_CHECK_INTERVAL;
}

void move_search_deadlines(int64_t start_ms, int64_t soft_ms, int64_t hard_ms) {
    clock_start_ms = start_ms;
    search_soft_deadline_ms = soft_ms;
    hard_deadline_ms = hard_ms;
}

void expect_ponder_hit() { ponder_hit_posted = false; }

void ponder_hit(const MoveClock& clock) {
    const ClockDeadlines d = clock_deadlines(clock);
    hit_start_ms = clock.start_ms;
    hit_soft_ms = d.soft_ms;
    hit_hard_ms = d.hard_ms;
    ponder_hit_posted = true;  // after the deadlines, which are read once it is seen
}

namespace {

// On the main search thread: a posted hit ends the pondering under its deadlines.
void take_ponder_hit() {
    if (!pondering || !ponder_hit_posted.exchange(false)) return;
    move_search_deadlines(hit_start_ms, hit_soft_ms, hit_hard_ms);
    pondering = false;
}

}  // namespace

bool iteration_may_start(const SearchLimits& limits, const IterationTrack& track) {
    take_ponder_hit();
    // A ponder search has its first iteration whenever its hit came.
    if (limits.ponder && track.completed == 0) return true;
    const int64_t now = limits.guarded ? read_steady_ms() : read_clock_ms();
    const bool go_on = limits.plan_time ? worth_another_iteration(search_time_plan(), track, now)
                                        : now < search_soft_deadline_ms.load(std::memory_order_relaxed);
    if (go_on || !pondering) return go_on;
    stop_on_ponder_hit = track.completed > 0;
    return true;
}

TimePlan search_time_plan() {
    // The start is moved before the deadlines: read after them, it is never
    // older than they are.
    const int64_t soft = search_soft_deadline_ms.load();
    const int64_t hard = hard_deadline_ms.load();
    return {clock_start_ms.load(), soft, hard};
}

namespace {

// A helper's check: it publishes its count and stops when the main thread
// has ended the search, or when all threads together have searched the node
// limit (the main thread may be waiting for a processor).
bool poll_as_helper() {
    published_nodes->store(node_count, std::memory_order_relaxed);
    if (helpers_stop.load(std::memory_order_relaxed) ||
        (node_limit != ~0UL && main_nodes.load(std::memory_order_relaxed) + helper_nodes() >= node_limit)) {
        search_aborted = true;
        search_poll_node = ~0UL;
        return true;
    }
    search_poll_node = node_count + HELPER_CHECK_INTERVAL;  // a wrapped one as below
    return false;
}

// The next check of a main thread with helpers: the nodes left to the limit
// shared out over the threads, so that all of them together overrun it by
// no more than a few checks' worth.
unsigned long next_shared_check(unsigned long total) {
    unsigned long step = STOP_CHECK_INTERVAL;
    if (node_limit != ~0UL) {
        const unsigned long share = (node_limit - total) / unsigned(search_threads());
        if (share < step) step = share > 0 ? share : 1;
    }
    return node_count + step;  // a wrapped one as below
}

// Whether a helper has finished the search's last iteration.
bool helper_reached_depth_limit() {
    HelperLine line;
    return deepest_helper_line(line) && line.depth >= depth_limit;
}

// The check of an unguarded main thread with helpers: only for them.
bool poll_unguarded_with_helpers() {
    if (helper_reached_depth_limit()) {
        search_aborted = true;
        search_poll_node = ~0UL;
        return true;
    }
    search_poll_node = node_count + STOP_CHECK_INTERVAL;
    return false;
}

}  // namespace

bool poll_search_limits() {
    if (published_nodes) [[unlikely]] return poll_as_helper();
    if (!guarded) {
        if (search_threads() > 1) return poll_unguarded_with_helpers();
        search_poll_node = ~0UL;
        return false;
    }
    if (search_input_poll) search_input_poll();
    if (search_tick) search_tick();
    take_ponder_hit();
    const unsigned long total = search_threads() > 1 ? searched_nodes() : node_count;
    const bool clock_ended = !pondering && (stop_on_ponder_hit || read_steady_ms() >= hard_deadline_ms.load(std::memory_order_relaxed));
    if (total >= node_limit || search_stop_request.load(std::memory_order_relaxed) || clock_ended) {
        search_aborted = true;
        search_poll_node = ~0UL;
        return true;
    }
    if (search_threads() > 1) {
        main_nodes.store(node_count, std::memory_order_relaxed);
        if (helper_reached_depth_limit()) {
            search_aborted = true;
            search_poll_node = ~0UL;
            return true;
        }
        search_poll_node = next_shared_check(total);
        return false;
    }
    // A 32-bit counter may wrap: then the check runs at every node until the
    // counter has wrapped too, a few thousand calls.
    unsigned long next = node_count + STOP_CHECK_INTERVAL;
    if (next > node_count && next > node_limit) next = node_limit;
    search_poll_node = next;
    return false;
}

}  // namespace korvan
