// The limits a guarded search checks inside the tree: a stop request from
// another thread, a hard deadline and a node limit.
#include <ctime>

#include "search/search.h"

namespace korvan {

std::atomic<bool> search_stop_request{false};
bool search_aborted = false;
// Unguarded searches never reach it (on a 32-bit counter a search of four
// billion nodes calls the check once, which then does nothing).
unsigned long search_poll_node = ~0UL;
void (*search_input_poll)() = nullptr;
void (*search_tick)() = nullptr;
std::atomic<int64_t> search_soft_deadline_ms{INT64_MAX};

namespace {

bool guarded = false;
std::atomic<int64_t> clock_start_ms{0};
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
    search_poll_node = guarded ? (node_limit < STOP_CHECK_INTERVAL ? node_limit : STOP_CHECK_INTERVAL) : ~0UL;
}

void move_search_deadlines(int64_t start_ms, int64_t soft_ms, int64_t hard_ms) {
    clock_start_ms = start_ms;
    search_soft_deadline_ms = soft_ms;
    hard_deadline_ms = hard_ms;
}

TimePlan search_time_plan() {
    // The start is moved before the deadlines: read after them, it is never
    // older than they are.
    const int64_t soft = search_soft_deadline_ms.load();
    const int64_t hard = hard_deadline_ms.load();
    return {clock_start_ms.load(), soft, hard};
}

bool poll_search_limits() {
    if (!guarded) {
        search_poll_node = ~0UL;
        return false;
    }
    if (search_input_poll) search_input_poll();
    if (search_tick) search_tick();
    if (node_count >= node_limit || search_stop_request.load(std::memory_order_relaxed) ||
        read_steady_ms() >= hard_deadline_ms.load(std::memory_order_relaxed)) {
        search_aborted = true;
        search_poll_node = ~0UL;
        return true;
    }
    // A 32-bit counter may wrap: then the check runs at every node until the
    // counter has wrapped too, a few thousand calls.
    unsigned long next = node_count + STOP_CHECK_INTERVAL;
    if (next > node_count && next > node_limit) next = node_limit;
    search_poll_node = next;
    return false;
}

}  // namespace korvan
