// UCI "position": the game from the start position or a FEN, then the given
// moves, each checked for legality, with the key history filled as the game
// goes so that the search sees repetitions along them.
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "game/state.h"
#include "uci/commands.h"

namespace korvan {

namespace {

bool holds(const Position& p, int colour, PieceCode kind, Square s) {
    return (p.words[colour] & p.words[kind] & SetMask[s]) != 0;
}

// A position the searches can work on: one king each, no pawn on the first
// or last rank, the side that has just moved not left in check, and every
// castling right backed by its king and rook on their squares.
bool playable(const Position& p, int side) {
    for (int colour = WHITE; colour <= BLACK; ++colour)
        if (__builtin_popcountll(p.words[colour] & p.words[KING]) != 1) return false;
    if (p.words[PAWN] & 0xFF000000000000FFULL) return false;
    const uint64_t rights = p.words[CASTLING];
    if ((rights & (CASTLE_WK | CASTLE_WQ)) && !holds(p, WHITE, KING, 4)) return false;
    if ((rights & (CASTLE_BK | CASTLE_BQ)) && !holds(p, BLACK, KING, 60)) return false;
    if (((rights & CASTLE_WK) && !holds(p, WHITE, ROOK, 7)) || ((rights & CASTLE_WQ) && !holds(p, WHITE, ROOK, 0)) ||
        ((rights & CASTLE_BK) && !holds(p, BLACK, ROOK, 63)) || ((rights & CASTLE_BQ) && !holds(p, BLACK, ROOK, 56)))
        return false;
    return !in_check(p, other_side(side));
}

// The board keeps no en passant square: captures en passant follow from the
// previous move. A FEN's target square therefore becomes the double step that
// made it, when the board agrees (the pawn on its fourth rank, both squares
// it crossed empty); otherwise NO_MOVE.
Move double_step_before(const Position& p, int side, const std::string& field) {
    const Square target = field.size() == 2 ? parse_square(field.c_str()) : -1;
    const int mover = other_side(side);
    if (target < 0 || target / 8 != (mover == WHITE ? 2 : 5)) return NO_MOVE;
    const Square from = mover == WHITE ? target - 8 : target + 8;
    const Square to = mover == WHITE ? target + 8 : target - 8;
    if (!holds(p, mover, PAWN, to) || p.squares[from] != EMPTY || p.squares[target] != EMPTY) return NO_MOVE;
    return build_move(from, to, to, PAWN, PAWN, EMPTY, p.words[CASTLING]);
}

// The legal move whose UCI text is text, or NO_MOVE.
Move find_legal_move(const std::string& text) {
    MoveList list;
    const int count = generate_moves(game.game_position, list, game.side_to_move, game.last_move, 0);
    const std::string wanted = lower(text);
    for (int i = 0; i < count; ++i) {
        char name[6];
        move_to_text(list[i], name);
        if (wanted == name) return list[i];
    }
    return NO_MOVE;
}

}  // namespace

void command_position(const std::vector<std::string>& words) {
    size_t i = 1;
    std::string setup;
    if (i < words.size() && words[i] == "startpos") {
        setup = START_POSITION_COMMAND;
        ++i;
    } else if (i < words.size() && words[i] == "fen") {
        setup = "setboard";
        for (++i; i < words.size() && words[i] != "moves"; ++i) setup += " " + words[i];
    } else {
        info_string("position needs startpos or fen; position unchanged");
        return;
    }
    Position p;
    int side = WHITE;
    if (!parse_setboard(setup.c_str(), p, side) || !playable(p, side)) {
        info_string("invalid fen:" + setup.substr(8) + "; position unchanged");
        return;
    }
    game.game_position = p;
    game.side_to_move = side;
    game.game_ply = 0;
    const std::vector<std::string> fen = words_of(setup);
    game.last_move = fen.size() > 4 ? double_step_before(p, side, fen[4]) : NO_MOVE;
    if (i < words.size() && words[i] != "moves") {
        info_string("position: unexpected " + words[i] + "; moves must follow the word moves");
        return;
    }
    for (++i; i < words.size(); ++i) {
        const Move m = find_legal_move(words[i]);
        if (m == NO_MOVE) {
            info_string("illegal move " + words[i] + " in position; the moves from there on are ignored");
            return;
        }
        store_current_key();
        play_in_game(m);
    }
}

}  // namespace korvan
