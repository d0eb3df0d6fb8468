// The reply expected after the engine's move: the ponder move and the hint.
#include "board/board.h"
#include "engine/engine.h"
#include "game/state.h"
#include "search/search.h"

namespace korvan {

Move expected_reply(Move best, const Move* line, int length) {
    if (best == NO_MOVE) return NO_MOVE;
    Position& p = game.game_position;
    Move pv[2];
    if (length >= 2 && same_move(line[0], best) &&
        complete_pv(p, game.side_to_move, game.last_move, line, 2, 2, pv) == 2)
        return pv[1];
    return extract_pv(p, game.side_to_move, game.last_move, best, 2, pv) == 2 ? pv[1] : NO_MOVE;
}

}  // namespace korvan
