// The principal variation as far as the search and the table know it.
#include <algorithm>

#include "board/board.h"
#include "game/state.h"
#include "search/search.h"
#include "search/table.h"

namespace korvan {

namespace {

// The legal move of side in p whose identity is wanted's, or NO_MOVE: by the
// rules of chess, so that the modern search's lines (an under-promotion, a
// castling past an attacked rook) are taken whole; every move the reference
// generator makes is among them.
Move legal_move_like(Position& p, int side, Move previous_move, Move wanted) {
    if (wanted == NO_MOVE) return NO_MOVE;
    MoveList list;
    const int count = generate_legal_moves(p, side, previous_move, list);
    for (int i = 0; i < count; ++i)
        if (same_move(list[i], wanted)) return list[i];
    return NO_MOVE;
}

// The table's move for the position, when the search proved it best there (an
// exact score) or good enough to refute the move before it (a lower bound),
// legal there, unless the position repeats one of the line's
// (keys[0..length-1]); else NO_MOVE.
Move table_move(Position& p, int side, Move previous_move, const uint64_t* keys, int length) {
    const uint64_t key = p.words[KEY];
    for (int i = 0; i < length; ++i)
        if (keys[i] == key) return NO_MOVE;
    const auto entry = tt_probe(key);
    if (!entry || entry->bound() > BOUND_LOWER || entry->move() == 0) return NO_MOVE;
    return legal_move_like(p, side, previous_move, entry->move());
}

// Whether the game is drawn at the position reached by the line's first
// played moves (its key): it stands where the game stood since the last
// capture or pawn move, or a hundred plies have passed without one.
bool game_drawn_after(uint64_t key, const Move* line, int played) {
    int reversible = game.plies_played - game.irreversible_plies;
    for (int i = 0; i < played; ++i) reversible = move_is_irreversible(line[i]) ? 0 : reversible + 1;
    if (reversible >= FIFTY_MOVE_PLIES) return true;
    for (int i = std::max(game.repetition_floor, 0); i < game.game_ply && i < KEY_HISTORY_SIZE; ++i)
        if (KeyHistory[i] == key) return true;
    return false;
}

// Plays first (already legal), then each next move while next gives one,
// up to max_length moves; then takes them all back.
template <typename Next>
int follow_line(Position& p, int side, Move previous_move, Move first, int max_length, Move* pv, Next next) {
    if (max_length > MAX_PV_LENGTH) max_length = MAX_PV_LENGTH;
    uint64_t keys[MAX_PV_LENGTH + 1];
    int length = 0;
    for (Move m = first; length < max_length && m != NO_MOVE;) {
        keys[length] = p.words[KEY];
        make_move(p, m, side, 1, previous_move);
        pv[length++] = m;
        previous_move = m;
        side = other_side(side);
        m = length < max_length ? next(p, side, previous_move, keys, length) : NO_MOVE;
    }
    for (int i = length - 1; i >= 0; --i) {
        side = other_side(side);
        unmake_move(p, pv[i], side, 1, keys[i]);
    }
    return length;
}

}  // namespace

int extract_pv(Position& p, int side, Move previous_move, Move best, int max_length, Move* pv) {
    return follow_line(p, side, previous_move, best, max_length, pv, table_move);
}

int complete_pv(Position& p, int side, Move previous_move, const Move* line, int length, int depth, Move* pv) {
    const Move first = length > 0 ? legal_move_like(p, side, previous_move, line[0]) : NO_MOVE;
    // The search's own moves first, each checked; the table's after them,
    // never past a position the game drew by then.
    auto next = [&](Position& q, int s, Move previous, const uint64_t* keys, int played) {
        if (played < length) return legal_move_like(q, s, previous, line[played]);
        if (game_drawn_after(q.words[KEY], pv, played)) return NO_MOVE;
        return table_move(q, s, previous, keys, played);
    };
    return follow_line(p, side, previous_move, first, length > depth ? length : depth, pv, next);
}

}  // namespace korvan
