// Shared by the fuzz harnesses: the engine's start-up work, once per process,
// and a fresh engine state for every input. Standard output goes to /dev/null:
// the harnesses look for crashes and undefined behaviour, not for text.
#pragma once

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "board/board.h"
#include "board/notation.h"
#include "book/book.h"
#include "eval/eval.h"
#include "game/state.h"
#include "search/search.h"
#include "xboard/xboard.h"

namespace korvan_fuzz {

using namespace korvan;

// Iterations a harness lets one search run, and the largest table it keeps
// (a huge one costs a huge page per probe): each input must take milliseconds.
constexpr int SEARCH_DEPTH_CAP = 2;
constexpr int TABLE_MEGABYTES_CAP = 4;

// The invariants between operations: colour words apart, kind words apart and
// covering the colour words, squares agreeing with the words, scratch word 0.
inline bool sound_board(const Position& p) {
    if (p.words[WHITE] & p.words[BLACK]) return false;
    Bitboard kinds = 0;
    for (PieceCode k = PAWN; k <= KING; ++k) {
        if (kinds & p.words[k]) return false;
        kinds |= p.words[k];
    }
    if (kinds != (p.words[WHITE] | p.words[BLACK]) || p.words[EMPTY] != 0) return false;
    for (Square s = 0; s < 64; ++s) {
        uint64_t kind = EMPTY;
        for (PieceCode k = PAWN; k <= KING; ++k)
            if (p.words[k] & SetMask[s]) kind = uint64_t(k);
        if (p.squares[s] != kind) return false;
    }
    return true;
}

inline void start_harness() {
    if (!std::freopen("/dev/null", "w", stdout)) std::perror("/dev/null");
}

// Settings, game and key history as at start, with a 1 MB table and no book,
// on the start position set up silently.
inline void reset_harness() {
    settings = EngineSettings{};
    settings.memory_mb = 1;
    allocate_transposition_table();
    game = GameState{};
    cecp = CecpState{};
    cecp_settings = CecpSettings{};
    xboard_settings = XboardSettings{};
    std::fill(std::begin(KeyHistory), std::end(KeyHistory), PositionKey(0));
    book_file = nullptr;
    int side = WHITE;
    parse_fen(START_FEN, game.game_position, side);
    game.side_to_move = side;
}

}  // namespace korvan_fuzz
