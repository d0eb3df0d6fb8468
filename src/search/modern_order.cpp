// The modern search's move order and its measures of a move: the static
// exchange, the late move reductions, the history of quiet moves.
#include <cmath>

#include "board/board.h"
#include "search/modern.h"

namespace korvan {

thread_local constinit ModernThread* modern_thread = nullptr;

namespace {

// A king takes part in an exchange last and is never given up: it counts
// more than everything else on the board.
constexpr int EXCHANGE_KING_VALUE = 20000;

int exchange_value(PieceCode kind) { return kind == KING ? EXCHANGE_KING_VALUE : MaterialValue[kind]; }

// Every piece of either colour that attacks s on a board of the given occupancy.
Bitboard attackers_of(const Position& p, Square s, Bitboard occupancy) {
    const Bitboard rooks = p.words[ROOK] | p.words[QUEEN], bishops = p.words[BISHOP] | p.words[QUEEN];
    return (StepAttackers[STEP_WHITE_CAPTURE][s] & p.words[WHITE] & p.words[PAWN]) |
           (StepAttackers[STEP_BLACK_CAPTURE][s] & p.words[BLACK] & p.words[PAWN]) |
           (StepAttackers[STEP_KNIGHT][s] & p.words[KNIGHT]) | (StepAttackers[STEP_KING][s] & p.words[KING]) |
           (rook_attacks(s, occupancy) & rooks) | (bishop_attacks(s, occupancy) & bishops);
}

// The reductions by depth and move number, worked out once.
struct ReductionTable {
    int8_t plies[64][64];
    ReductionTable() : plies() {
        for (int depth = 1; depth < 64; ++depth)
            for (int number = 1; number < 64; ++number)
                plies[depth][number] = int8_t(0.75 + std::log(double(depth)) * std::log(double(number)) / 2.25);
    }
};
const ReductionTable Reductions;

}  // namespace

int static_exchange(const Position& p, int side, Move m) {
    const Square from = move_from(m), to = move_to(m);
    const PieceCode captured = move_captured(m), placed = move_placed(m);
    int gain[40];
    int d = 0;
    gain[0] = (captured == EMPTY ? 0 : MaterialValue[captured]) + MaterialValue[placed] - MaterialValue[move_piece(m)];
    int on_square = exchange_value(placed);  // what the next capture on the square takes
    Bitboard occupancy = (p.words[WHITE] | p.words[BLACK]) & ClearMask[from] & ClearMask[move_capture_square(m)];
    Bitboard attackers = attackers_of(p, to, occupancy) & occupancy;
    int mover = other_side(side);
    for (;;) {
        const Bitboard mine = attackers & p.words[mover];
        if (!mine) break;
        PieceCode kind = PAWN;
        while (!(mine & p.words[kind])) ++kind;
        ++d;
        gain[d] = on_square - gain[d - 1];
        // Neither side goes on when it has lost the exchange whatever comes next.
        if ((-gain[d - 1] > gain[d] ? -gain[d - 1] : gain[d]) < 0 || d == 39) break;
        on_square = exchange_value(kind);
        occupancy &= ClearMask[lowest_square(mine & p.words[kind])];
        attackers = attackers_of(p, to, occupancy) & occupancy;
        mover = other_side(mover);
    }
    while (d > 0) {
        --d;
        gain[d] = -(-gain[d] > gain[d + 1] ? -gain[d] : gain[d + 1]);
    }
    return gain[0];
}

int late_move_reduction(int depth, int number) {
    return Reductions.plies[depth < 63 ? depth : 63][number < 63 ? number : 63];
}

void update_history(int16_t& entry, int bonus) {
    const int magnitude = bonus < 0 ? -bonus : bonus;
    entry = int16_t(entry + bonus - entry * magnitude / HISTORY_LIMIT);
}

void prepare_modern_thread(ModernThread& tree, int root_ply, const Position& root) {
    modern_thread = &tree;
    tree.root_ply = root_ply;
    tree.tapered[0] = tapered_terms(root);
    tree.seldepth = 0;
    for (auto& pair : tree.killers) pair[0] = pair[1] = NO_MOVE;
    for (auto& by_from : tree.history)
        for (auto& by_to : by_from)
            for (int16_t& entry : by_to) entry = 0;
}

}  // namespace korvan
