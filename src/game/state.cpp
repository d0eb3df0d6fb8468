/*
 * Defines the shared game state and advances it one move at a time; play_in_game stores no key,
 * which takes a separate store_current_key call.
 */
#include "game/state.h"

#include "board/board.h"

namespace korvan {

EngineSettings settings;
GameState game;
PositionKey KeyHistory[KEY_HISTORY_SIZE];

void store_current_key() {
    if (game.game_ply >= 0 && game.game_ply < KEY_HISTORY_SIZE)
        KeyHistory[game.game_ply] = compute_key(game.game_position, game.side_to_move, game.last_move);
}

void play_in_game(Move m) {
    make_move(game.game_position, m, game.side_to_move, 1, game.last_move);
    game.last_move = m;
    ++game.game_ply;
    // Follows the increment: a capture played at ply 12 sets the floor to 13, the position it
    // leads to.
    if (move_is_irreversible(m)) game.repetition_floor = game.game_ply;
    game.side_to_move = other_side(game.side_to_move);
}

}  // namespace korvan
