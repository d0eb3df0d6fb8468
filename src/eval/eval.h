// Evaluation floor: the static evaluation of a position, built on the piece
// values of board/psqt.h. May include board/ only.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace korvan {

constexpr int MATE_SCORE = 30000;

// Full static evaluation from White's view. With mate_test set, a side to move
// without a legal move scores as mated at the given ply.
int16_t evaluate(Position& p, const uint64_t* squares, int side, int mate_test, int ply);

}  // namespace korvan
