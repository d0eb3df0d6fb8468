// The bench set: fixed positions searched to fixed depths, whose node total
// is a signature of the search (any change to move generation, ordering,
// evaluation or the search shows up in it). The bench tool and the engine's
// `bench` argument run it.
#pragma once

#include "board/types.h"

namespace korvan {

// A position searched to a fixed depth by each search. A non-zero ply starts
// the search that many half-moves into a game whose key history is filled
// with made-up keys of earlier positions, so the repetition test walks a long
// history as it does late in a real game.
struct BenchPosition {
    const char* name;
    const char* fen;
    int reference_depth;
    int modern_depth;
    int ply;
};

extern const BenchPosition BENCH_POSITIONS[];
extern const int BENCH_POSITION_COUNT;

// The table the reference search's signature is taken with (its default),
// and the one of the modern search's bench.
constexpr int BENCH_REFERENCE_MEMORY_MB = 64;
constexpr int BENCH_MODERN_MEMORY_MB = 16;

struct BenchSearch {
    unsigned long nodes = 0;
    Move best = NO_MOVE;
    double seconds = 0;
};

// Sets the game up at the position (false for a bad FEN), empties a table of
// the size settings.memory_mb asks for, with its memory mapped before the
// clock starts, and searches quietly to depth, without book or clock, with
// the modern search or the reference one, at the threads set.
bool bench_search(const BenchPosition& b, int depth, bool modern, BenchSearch& result);

}  // namespace korvan
