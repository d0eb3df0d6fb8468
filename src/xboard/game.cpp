// Game commands: new, setboard, force, go, usermove, undo, remove and result.
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/notation.h"
#include "cecp/takeback.h"
#include "engine/engine.h"
#include "game/state.h"
#include "xboard/xboard.h"

namespace korvan {

namespace {

constexpr int MATE_REPORT_THRESHOLD = 29900;

// An empty table, so that the next search is the one a fresh game would run;
// under the clock mapped at once, so no page faults stall the search.
void empty_game_table() { empty_table(xboard_settings.keep_clock); }

void reset_game(const char* line) {
    if (!setup_position(line)) return;
    empty_game_table();
    forget_takebacks();
    cecp.force_mode = false;
    cecp.has_replied = false;
}

}  // namespace

bool parse_setboard(const char* line, Position& p, int& side) {
    return std::strncmp(line, "setboard", 8) == 0 && parse_fen(line + 8, p, side);
}

bool setup_position(const char* line) {
    Position p;
    int side = game.side_to_move;
    if (!parse_setboard(line, p, side)) return false;
    start_game(p, side, NO_MOVE, HistoryLayout::GAME_PLY);
    print_board(game.game_position);
    return true;
}

void command_new() { reset_game(START_POSITION_COMMAND); }

void command_setboard(const char* line) { reset_game(line); }

void command_force() { cecp.force_mode = true; }

void command_xboard_go() {
    cecp.force_mode = false;
    if (cecp.has_replied) return;
    // The search stores the root's key in the history itself.
    const Move m = search_root(game.game_position, game.side_to_move, cecp_settings.max_depth, game.last_move);
    if (m == NO_MOVE) {
        claim_result();
        return;
    }
    play_game_move(m);
    print_move(m);
}

void command_usermove(const char* line) {
    char text[LINE_BUFFER_SIZE] = "";
    if (std::sscanf(line, "usermove %255s", text) != 1) return;
    Position& p = game.game_position;
    const Move received = parse_move(text, p.squares, game.side_to_move, p.words[CASTLING] & 15);
    // Text that names no two squares, or a move that would break the board, is
    // dropped whole.
    if (!received_move_fits(p, game.side_to_move, received)) return;

    store_current_key();
    play_game_move(received);
    print_board(p);
    if (cecp.force_mode) return;

    const Move reply = search_root(p, game.side_to_move, cecp_settings.max_depth, received);
    if (reply == NO_MOVE) {
        claim_result();
        return;
    }
    play_game_move(reply);
    print_board(p);
    print_move(reply);
    std::printf("\neval score = %i\n", game.last_score);
    std::fflush(stdout);
    cecp.has_replied = true;
}

// Nothing is written: the front end keeps its own board.
void command_undo() {
    if (take_back(1)) empty_game_table();
}

void command_remove() {
    if (take_back(2)) empty_game_table();
}

void command_result(const char* line) {
    char text[LINE_BUFFER_SIZE] = "";
    (void)std::sscanf(line, "result %255s", text);
    if (game.last_score > MATE_REPORT_THRESHOLD) {
        std::printf("\ncomputer mates");
        std::fflush(stdout);
    }
}

}  // namespace korvan
