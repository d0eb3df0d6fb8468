// The helper threads' side of a search, between the driver, the limit checks
// and the threads themselves (threads.cpp). Nothing outside search/ uses it.
#pragma once

#include <atomic>

#include "board/types.h"

namespace korvan {

// What a helper searches: a copy of the root, taken as the search starts.
struct HelperRoot {
    Position position;
    int side;
    Move previous_move;
    int ply;
    int depth_limit;
    Move candidate;  // the main thread's first move
    int count;
    MoveList moves;  // the root moves the search may play
};

// Hands the root to every helper and wakes them (the main thread, before its
// first iteration). Nothing happens without helpers.
void start_helpers(const Position& p, int side, Move previous_move, int ply, int depth_limit, Move candidate,
                   const Move* moves, int count);
// Ends the helpers' searches and waits until each has stopped: once it
// returns, no helper touches the table or the key history. Whatever writes
// over or frees the table calls it first (between searches it returns at once).
void stop_helpers();
// The helpers' node counts as last published, summed.
unsigned long helper_nodes();
// Zeroes the helpers' node counts before a search that may use none.
void forget_helper_nodes();

// The total of the last search, set as it returns (finished_search_nodes).
extern std::atomic<unsigned long> last_search_nodes;

// A helper's last whole iteration: its depth, best move and score.
struct HelperLine {
    int depth;
    Move move;  // its identity only
    int score;
};
void publish_helper_line(int number, const HelperLine& line);
// The deepest line the helpers have published in the running (or last)
// search, the lowest-numbered helper's of equal depths; false when none has.
bool deepest_helper_line(HelperLine& line);

// Set to end the helpers' searches; they look at it at their limit checks.
extern std::atomic<bool> helpers_stop;
// Where a helper thread publishes its node count at each limit check; null
// on every other thread.
extern thread_local constinit std::atomic<unsigned long>* published_nodes;

// Nodes a helper searches between two limit checks.
constexpr unsigned long HELPER_CHECK_INTERVAL = 1024;

// A helper's own iterative deepening over the root (driver.cpp); helper
// numbers count from 1. Returns when its depths are done or helpers_stop is set.
void search_as_helper(HelperRoot& root, int number);

}  // namespace korvan
