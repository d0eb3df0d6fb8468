// The helper threads: made and ended when the thread count changes, woken for
// each search, and waited for at its end.
#include <pthread.h>

#include <new>
#include <thread>

#include "game/state.h"
#include "search/helpers.h"
#include "search/search.h"
#include "search/table.h"
#include "search/tree.h"

namespace korvan {

std::atomic<bool> helpers_stop{false};
std::atomic<unsigned long> last_search_nodes{0};
thread_local constinit std::atomic<unsigned long>* published_nodes = nullptr;

namespace {

// A helper's state, made with its thread: the root it searches, its line of
// keys and its node count as last published.
struct Helper {
    int number = 0;
    pthread_t thread{};
    // The last search it has taken and the last it has ended (numbers of
    // search_number, under the mutex). Both start at the latest search handed
    // out before the helper existed: it takes only those that follow.
    unsigned long taken = 0;
    unsigned long ended = 0;
    std::atomic<unsigned long> nodes{0};
    // Its last whole iteration as depth << 48 | (score & 0xFFFF) << 32 | the
    // move's identity (0: none in this search), one word so that the main
    // thread never reads half of one.
    std::atomic<uint64_t> line{0};
    HelperRoot root{};
    PositionKey keys[KEY_HISTORY_SIZE]{};
    int floors[KEY_HISTORY_SIZE]{};
};

// Each helper's stack: as deep a line as the main thread's.
constexpr size_t HELPER_STACK_BYTES = size_t(8) << 20;

// Plain pthread objects, never destroyed: helpers may still wait on them
// while the process exits.
Helper* helpers[MAX_SEARCH_THREADS];
int helper_count = 0;
pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t wake = PTHREAD_COND_INITIALIZER;      // a search starts, or the helpers are to end
pthread_cond_t finished = PTHREAD_COND_INITIALIZER;  // a helper has ended its search
unsigned long search_number = 0;                     // counts the searches handed out
bool closing = false;                                // the helpers are to end

void* helper_main(void* argument) {
    Helper& h = *static_cast<Helper*>(argument);
    line_keys = h.keys;
    line_floors = h.floors;
    published_nodes = &h.nodes;
    pthread_mutex_lock(&mutex);
    for (;;) {
        while (!closing && search_number == h.taken) pthread_cond_wait(&wake, &mutex);
        if (closing) break;
        h.taken = search_number;
        pthread_mutex_unlock(&mutex);
        node_count = 0;  // a search ended before this helper woke counts none of its nodes
        if (!helpers_stop.load(std::memory_order_relaxed)) search_as_helper(h.root, h.number);
        h.nodes.store(node_count, std::memory_order_relaxed);
        pthread_mutex_lock(&mutex);
        h.ended = h.taken;
        pthread_cond_broadcast(&finished);
    }
    pthread_mutex_unlock(&mutex);
    return nullptr;
}

// Whether every helper has ended the latest search handed out (under the mutex).
bool helpers_done() {
    for (int i = 0; i < helper_count; ++i)
        if (helpers[i]->ended != search_number) return false;
    return true;
}

void end_helpers() {
    stop_helpers();
    pthread_mutex_lock(&mutex);
    closing = true;
    pthread_cond_broadcast(&wake);
    pthread_mutex_unlock(&mutex);
    for (int i = 0; i < helper_count; ++i) {
        pthread_join(helpers[i]->thread, nullptr);
        delete helpers[i];
    }
    helper_count = 0;
    closing = false;
}

}  // namespace

int machine_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n < 1 ? 1 : n > unsigned(MAX_SEARCH_THREADS) ? MAX_SEARCH_THREADS : int(n);
}

int search_threads() { return helper_count + 1; }

int set_search_threads(int count) {
    count = count < 1 ? 1 : count > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS : count;
    if (count == search_threads()) return count;
    end_helpers();
    tt_shared_by_threads = count > 1;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, HELPER_STACK_BYTES);
    for (int number = 1; number < count; ++number) {
        // A helper that cannot be had (no memory, no address space for its
        // stack) leaves the search with those made so far.
        Helper* h = new (std::nothrow) Helper;
        if (!h) break;
        h->number = number;
        pthread_mutex_lock(&mutex);
        h->taken = h->ended = search_number;
        pthread_mutex_unlock(&mutex);
        if (pthread_create(&h->thread, &attributes, helper_main, h) != 0) {
            delete h;
            break;
        }
        helpers[helper_count++] = h;
    }
    pthread_attr_destroy(&attributes);
    return search_threads();
}

void forget_helper_nodes() {
    for (int i = 0; i < helper_count; ++i) {
        helpers[i]->nodes.store(0, std::memory_order_relaxed);
        helpers[i]->line.store(0, std::memory_order_relaxed);
    }
}

void publish_helper_line(int number, const HelperLine& line) {
    const uint64_t word = uint64_t(line.depth) << 48 | uint64_t(uint16_t(int16_t(line.score))) << 32 |
                          uint64_t(uint32_t(move_identity(line.move)));
    helpers[number - 1]->line.store(word, std::memory_order_relaxed);
}

bool deepest_helper_line(HelperLine& line) {
    uint64_t deepest = 0;
    for (int i = 0; i < helper_count; ++i) {
        const uint64_t word = helpers[i]->line.load(std::memory_order_relaxed);
        if (word >> 48 > deepest >> 48) deepest = word;
    }
    if (deepest == 0) return false;
    line = HelperLine{int(deepest >> 48), Move(uint32_t(deepest)), int16_t(uint16_t(deepest >> 32))};
    return true;
}

unsigned long helper_nodes() {
    unsigned long total = 0;
    for (int i = 0; i < helper_count; ++i) total += helpers[i]->nodes.load(std::memory_order_relaxed);
    return total;
}

unsigned long searched_nodes() { return node_count + helper_nodes(); }

unsigned long finished_search_nodes() { return last_search_nodes.load(std::memory_order_relaxed); }

void start_helpers(const Position& p, int side, Move previous_move, int ply, int depth_limit, Move candidate,
                   const Move* moves, int count) {
    if (helper_count == 0) return;
    pthread_mutex_lock(&mutex);
    for (int i = 0; i < helper_count; ++i) {
        HelperRoot& r = helpers[i]->root;
        r.position = p;
        r.side = side;
        r.previous_move = previous_move;
        r.ply = ply;
        r.depth_limit = depth_limit;
        r.candidate = candidate;
        r.count = count;
        for (int m = 0; m < count; ++m) r.moves[m] = moves[m];
        helpers[i]->nodes.store(0, std::memory_order_relaxed);
        helpers[i]->line.store(0, std::memory_order_relaxed);
    }
    helpers_stop.store(false, std::memory_order_relaxed);
    ++search_number;
    pthread_cond_broadcast(&wake);
    pthread_mutex_unlock(&mutex);
}

void stop_helpers() {
    if (helper_count == 0) return;
    helpers_stop.store(true, std::memory_order_relaxed);
    pthread_mutex_lock(&mutex);
    while (!helpers_done()) pthread_cond_wait(&finished, &mutex);
    pthread_mutex_unlock(&mutex);
}

}  // namespace korvan
