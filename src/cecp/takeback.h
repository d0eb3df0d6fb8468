// Takebacks for "undo" and "remove": before each move made on the game, the
// game state that taking the move back must bring back is kept, newest last.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace korvan {

// Moves that can be taken back at most; a longer game forgets its oldest ones.
constexpr int TAKEBACK_LIMIT = 1024;

// What a move made on the game changes. The position is kept whole, its key
// and score words included, rather than worked out again: a key may carry an
// en passant term from a FEN line that no recomputation would give back.
struct GameSnapshot {
    Position position;
    int32_t side_to_move;
    int32_t plies_played;
    int32_t irreversible_plies;
    Move last_move;
    bool has_replied;
};

// Plays m on the game (play_in_game) after keeping the state before it.
void play_game_move(Move m);

// Brings the game back to the state before the last plies moves, when that
// many are kept; otherwise changes nothing and returns false. Force mode and
// the last search's score are left as they are. The key history is placed
// again (place_game_history): by game ply, its entries up to the restored
// game_ply were written before those moves, and no later write reaches below
// the ply it was made at; below the fixed root, from the keys the game kept.
bool take_back(int plies);

// Forgets every kept move: the game starts afresh from its current position.
void forget_takebacks();

// How many moves take_back can take back now.
int takebacks_kept();

}  // namespace korvan
