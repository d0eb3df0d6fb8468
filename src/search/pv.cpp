// The principal variation as far as the transposition table knows it.
#include "board/board.h"
#include "search/search.h"

namespace korvan {

int extract_pv(Position& p, int side, Move previous_move, Move best, int max_length, Move* pv) {
    if (max_length > MAX_PV_LENGTH) max_length = MAX_PV_LENGTH;
    uint64_t keys[MAX_PV_LENGTH + 1];
    int length = 0;
    Move next = best;
    while (length < max_length && next != NO_MOVE) {
        keys[length] = p.words[KEY];
        make_move(p, next, side, 1, previous_move);
        pv[length++] = next;
        previous_move = next;
        side = other_side(side);

        // The next move must be the table's exact result for this position,
        // legal here, and must not lead back to a position on the line.
        next = NO_MOVE;
        const uint64_t key = p.words[KEY];
        bool repeated = false;
        for (int i = 0; i < length; ++i) repeated |= keys[i] == key;
        const TranspositionEntry* entry = tt_probe(key);
        if (repeated || !entry || entry->bound() != BOUND_EXACT) break;
        MoveList list;
        const int count = generate_moves(p, list, side, previous_move, 0);
        for (int i = 0; i < count; ++i)
            if (entry->move != 0 && same_move(list[i], entry->move)) next = list[i];
    }
    for (int i = length - 1; i >= 0; --i) {
        side = other_side(side);
        unmake_move(p, pv[i], side, 1, keys[i]);
    }
    return length;
}

}  // namespace korvan
