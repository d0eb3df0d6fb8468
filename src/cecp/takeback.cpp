#include "cecp/takeback.h"

#include "cecp/cecp.h"
#include "game/state.h"

namespace korvan {

namespace {

static_assert(TAKEBACK_LIMIT + FIXED_ROOT_PLY <= GAME_KEYS_KEPT, "a takeback places the keys it finds kept");

// A ring: next is where the next snapshot goes, kept how many of the slots
// before it (wrapping around) hold the newest snapshots.
GameSnapshot snapshots[TAKEBACK_LIMIT];
int next = 0;
int kept = 0;

}  // namespace

void play_game_move(Move m) {
    GameSnapshot& s = snapshots[next];
    s.position = game.game_position;
    s.side_to_move = game.side_to_move;
    s.plies_played = game.plies_played;
    s.irreversible_plies = game.irreversible_plies;
    s.last_move = game.last_move;
    s.has_replied = cecp.has_replied;
    next = (next + 1) % TAKEBACK_LIMIT;
    if (kept < TAKEBACK_LIMIT) ++kept;
    play_in_game(m);
}

bool take_back(int plies) {
    if (plies < 1 || plies > kept) return false;
    next = (next + TAKEBACK_LIMIT - plies) % TAKEBACK_LIMIT;
    kept -= plies;
    const GameSnapshot& s = snapshots[next];
    game.game_position = s.position;
    game.side_to_move = s.side_to_move;
    game.plies_played = s.plies_played;
    game.irreversible_plies = s.irreversible_plies;
    game.last_move = s.last_move;
    cecp.has_replied = s.has_replied;
    place_game_history();
    return true;
}

void forget_takebacks() {
    next = 0;
    kept = 0;
}

int takebacks_kept() { return kept; }

}  // namespace korvan
