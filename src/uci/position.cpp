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

// The castling rights of p that its king and rook on their home squares back.
uint64_t backed_rights(const Position& p) {
    uint64_t rights = 0;
    if (holds(p, WHITE, KING, 4)) rights |= (holds(p, WHITE, ROOK, 7) ? CASTLE_WK : 0) | (holds(p, WHITE, ROOK, 0) ? CASTLE_WQ : 0);
    if (holds(p, BLACK, KING, 60)) rights |= (holds(p, BLACK, ROOK, 63) ? CASTLE_BK : 0) | (holds(p, BLACK, ROOK, 56) ? CASTLE_BQ : 0);
    return p.words[CASTLING] & rights;
}

// A position the searches can work on: one king each, no pawn on the first
// or last rank, and the side that has just moved not left in check.
bool playable(const Position& p, int side) {
    for (int colour = WHITE; colour <= BLACK; ++colour)
        if (__builtin_popcountll(p.words[colour] & p.words[KING]) != 1) return false;
    if (p.words[PAWN] & 0xFF000000000000FFULL) return false;
    return !in_check(p, other_side(side));
}

// The FEN setup line with a castling field of only the given rights.
std::string with_castling(const std::string& setup, uint64_t rights) {
    std::vector<std::string> fields = words_of(setup);
    std::string field;
    if (rights & CASTLE_WK) field += 'K';
    if (rights & CASTLE_WQ) field += 'Q';
    if (rights & CASTLE_BK) field += 'k';
    if (rights & CASTLE_BQ) field += 'q';
    fields[3] = field.empty() ? "-" : field;
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : " ") + f;
    return line;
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

// The move generator castles only when the rook's square (and on the queen
// side the b-file square) is not attacked either, which is stricter than the
// rules. A front end's castling that the rules allow is taken all the same:
// king and rook at home with the right, the squares between them empty, and
// the king neither in check nor crossing or reaching an attacked square.
Move castling_by_the_rules(const std::string& text) {
    const Position& p = game.game_position;
    const int side = game.side_to_move;
    const Square home = side == WHITE ? 4 : 60;
    for (const int direction : {1, -1}) {
        const Square to = home + 2 * direction;
        const Move m = build_move(home, to, to, KING, KING, EMPTY, p.words[CASTLING] & 15);
        char name[6];
        move_to_text(m, name);
        if (lower(text) != name) continue;
        const uint64_t right = side == WHITE ? (direction > 0 ? CASTLE_WK : CASTLE_WQ)
                                             : (direction > 0 ? CASTLE_BK : CASTLE_BQ);
        const Square rook = direction > 0 ? home + 3 : home - 4;
        if (!(p.words[CASTLING] & right) || !holds(p, side, KING, home) || !holds(p, side, ROOK, rook)) return NO_MOVE;
        for (Square s = home + direction; s != rook; s += direction)
            if (p.squares[s] != EMPTY) return NO_MOVE;
        const int other = other_side(side);
        if (in_check(p, side) || square_attacked(p, other, home + direction) || square_attacked(p, other, to))
            return NO_MOVE;
        return m;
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
    // A castling right without its king and rook at home would move a rook
    // that is not there: such rights are dropped.
    const uint64_t rights = backed_rights(p);
    if (rights != p.words[CASTLING]) {
        setup = with_castling(setup, rights);
        info_string("castling rights without their king and rook are dropped:" + setup.substr(8));
        parse_setboard(setup.c_str(), p, side);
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
        Move m = find_legal_move(words[i]);
        if (m == NO_MOVE) m = castling_by_the_rules(words[i]);
        if (m == NO_MOVE) {
            info_string("illegal move " + words[i] + " in position; the moves from there on are ignored");
            return;
        }
        store_current_key();
        play_in_game(m);
    }
}

}  // namespace korvan
