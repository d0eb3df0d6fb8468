// Mate scores in moves.
#include <algorithm>

#include "engine/engine.h"

namespace korvan {

int mate_in_moves(int score, int root_ply) {
    // A score of 29997 at root_ply 0 is 3 plies, so (3 + 1) / 2 = 2 moves.
    if (score > MATE_BOUND) return std::max((MATE_SCORE - score - root_ply + 1) / 2, 1);
    if (score < -MATE_BOUND) return -std::max((score + MATE_SCORE - root_ply) / 2, 1);
    return 0;
}

}  // namespace korvan
