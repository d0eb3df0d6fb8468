// The start-up and the end both protocols share.
#include "board/board.h"
#include "board/notation.h"
#include "book/book.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/level.h"
#include "search/search.h"

namespace korvan {

void start_engine() {
    prepare_standard_streams();
    allocate_transposition_table();
    open_book();
    renew_level_random();
    // Before any setup the game is the start position.
    Position p;
    int side = WHITE;
    parse_fen(START_FEN, p, side);
    start_game(p, side, NO_MOVE, HistoryLayout::GAME_PLY);
}

void end_engine() {
    stop_input_reader();
    set_search_threads(1);
}

void start_game(const Position& p, int side, Move last_move, HistoryLayout layout) {
    game.game_position = p;
    game.side_to_move = side;
    game.layout = layout;
    game.plies_played = 0;
    game.irreversible_plies = 0;
    game.last_move = last_move;
    place_game_history();
}

}  // namespace korvan
