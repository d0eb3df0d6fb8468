#include "game/state.h"

#include <algorithm>

#include "board/board.h"

namespace korvan {

EngineSettings settings;
GameState game;
PositionKey KeyHistory[KEY_HISTORY_SIZE];

namespace {

// Entry p % GAME_KEYS_KEPT: the key of the position after p half-moves. A
// takeback of up to GAME_KEYS_KEPT - FIXED_ROOT_PLY half-moves finds the
// entries that the fixed root needs as the game wrote them on its way there:
// the moves made since wrote only the entries of later plies, less than
// GAME_KEYS_KEPT above them.
PositionKey game_keys[GAME_KEYS_KEPT];

PositionKey kept_key(int32_t plies) { return game_keys[plies % GAME_KEYS_KEPT]; }

// The positions since the last capture or pawn move, the current one left
// out (the search stores it), just below the fixed root, the latest last.
void place_below_fixed_root() {
    const int32_t kept = std::min(game.plies_played - game.irreversible_plies, int32_t(FIXED_ROOT_PLY));
    const int32_t first = FIXED_ROOT_PLY - kept;
    std::fill(KeyHistory, KeyHistory + first, PositionKey(0));
    for (int32_t i = 0; i < kept; ++i) KeyHistory[first + i] = kept_key(game.plies_played - kept + i);
    game.game_ply = FIXED_ROOT_PLY;
    game.repetition_floor = first;
}

}  // namespace

void store_current_key() {
    if (game.game_ply >= 0 && game.game_ply < KEY_HISTORY_SIZE)
        KeyHistory[game.game_ply] = compute_key(game.game_position, game.side_to_move, game.last_move);
}

void play_in_game(Move m) {
    game_keys[game.plies_played % GAME_KEYS_KEPT] = game.game_position.words[KEY];
    make_move(game.game_position, m, game.side_to_move, 1, game.last_move);
    game.last_move = m;
    ++game.plies_played;
    if (move_is_irreversible(m)) game.irreversible_plies = game.plies_played;
    game.side_to_move = other_side(game.side_to_move);
    place_game_history();
}

void place_game_history() {
    if (game.layout == HistoryLayout::FIXED_ROOT) {
        place_below_fixed_root();
        return;
    }
    game.game_ply = game.plies_played;
    game.repetition_floor = game.irreversible_plies;
}

}  // namespace korvan
