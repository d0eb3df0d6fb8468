// Moves and positions from a front end, checked before the game takes them:
// a move text must name a legal move of the game's position, a set-up
// position must be one the searches can work on.
#include <cctype>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "game/state.h"

namespace korvan {

namespace {

bool holds(const Position& p, int colour, PieceCode kind, Square s) {
    return (p.words[colour] & p.words[kind] & SetMask[s]) != 0;
}

char lower_letter(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// The promotion a move text asks for ('q', 'r', 'b', 'n', or 0 for none):
// "e7e8q", "e7e8N" and "e7e8=r" alike. Other text after the squares is no move.
bool read_promotion(std::string_view text, char& promotion) {
    promotion = 0;
    if (text.size() == 4) return true;
    const size_t at = text.size() == 6 && text[4] == '=' ? 5 : 4;
    if (text.size() != at + 1) return false;
    const char c = lower_letter(text[at]);
    if (c != 'q' && c != 'r' && c != 'b' && c != 'n') return false;
    promotion = c;
    return true;
}

PieceCode promotion_piece(char letter) {
    return letter == 'n' ? KNIGHT : letter == 'b' ? BISHOP : letter == 'r' ? ROOK : QUEEN;
}

// The generator promotes to a queen only; a front end's promotion to another
// piece is that move with the other piece placed.
Move generated_move_named(std::string_view squares, char promotion) {
    MoveList list;
    const int count = generate_moves(game.game_position, list, game.side_to_move, game.last_move, 0);
    for (int i = 0; i < count; ++i) {
        char name[6];
        move_to_text(list[i], name);
        if (squares.compare(0, 4, name, 4) != 0 || name[4] != (promotion ? 'q' : '\0')) continue;
        return promotion ? with_placed(list[i], promotion_piece(promotion)) : list[i];
    }
    return NO_MOVE;
}

// Side's right to castle towards direction (1 the king's side, -1 the queen's).
uint64_t castling_right(int side, int direction) {
    return side == WHITE ? (direction > 0 ? CASTLE_WK : CASTLE_WQ) : (direction > 0 ? CASTLE_BK : CASTLE_BQ);
}

// The corner of the rook that castles with the king from home towards direction.
Square castling_rook(Square home, int direction) { return direction > 0 ? home + 3 : home - 4; }

// The four characters that name a king's move from one square to another.
std::string king_move_squares(Square from, Square to) {
    char name[6];
    move_to_text(build_move(from, to, to, KING, KING, EMPTY, 0), name);
    return name;
}

// Castling written as the king taking its own rook (e1h1, e1a1, e8h8, e8a8),
// as some front ends write it, becomes the king's move of two squares
// (e1g1, e1c1, e8g8, e8c8) where the side to move's king stands on its square
// with the right to castle that way and its rook on the corner: a king never
// moves onto its own rook, so the text means nothing else. Any other squares
// are returned as they are.
std::string castling_written_as_king_move(const std::string& squares) {
    const Position& p = game.game_position;
    const int side = game.side_to_move;
    const Square home = side == WHITE ? 4 : 60;
    for (const int direction : {1, -1}) {
        const Square rook = castling_rook(home, direction);
        if (squares != king_move_squares(home, rook)) continue;
        if (!(p.words[CASTLING] & castling_right(side, direction)) || !holds(p, side, KING, home) ||
            !holds(p, side, ROOK, rook))
            return squares;
        return king_move_squares(home, home + 2 * direction);
    }
    return squares;
}

// The move generator castles only when the rook's square (and on the queen
// side the b-file square) is not attacked either, which is stricter than the
// rules. A front end's castling that the rules allow is taken all the same:
// king and rook at home with the right, the squares between them empty, and
// the king neither in check nor crossing or reaching an attacked square.
Move castling_by_the_rules(std::string_view squares) {
    const Position& p = game.game_position;
    const int side = game.side_to_move;
    const Square home = side == WHITE ? 4 : 60;
    for (const int direction : {1, -1}) {
        const Square to = home + 2 * direction;
        if (squares != king_move_squares(home, to)) continue;
        const Square rook = castling_rook(home, direction);
        if (!(p.words[CASTLING] & castling_right(side, direction)) || !holds(p, side, KING, home) ||
            !holds(p, side, ROOK, rook))
            return NO_MOVE;
        for (Square s = home + direction; s != rook; s += direction)
            if (p.squares[s] != EMPTY) return NO_MOVE;
        const int other = other_side(side);
        if (in_check(p, side) || square_attacked(p, other, home + direction) || square_attacked(p, other, to))
            return NO_MOVE;
        return build_move(home, to, to, KING, KING, EMPTY, p.words[CASTLING] & 15);
    }
    return NO_MOVE;
}

}  // namespace

Move legal_move_named(std::string_view text) {
    char promotion = 0;
    if (text.size() < 4 || !read_promotion(text, promotion)) return NO_MOVE;
    std::string squares(text.substr(0, 4));
    for (char& c : squares) c = lower_letter(c);
    // With shuffled castling squares every castling is written as the king
    // taking its rook, the generator's own text.
    if (castling_setup.shuffled) return generated_move_named(squares, promotion);
    if (!promotion) squares = castling_written_as_king_move(squares);
    const Move m = generated_move_named(squares, promotion);
    return m != NO_MOVE || promotion ? m : castling_by_the_rules(squares);
}

bool searchable_move(Move m, bool modern) {
    MoveList list;
    const int count = modern ? generate_legal_moves(game.game_position, game.side_to_move, game.last_move, list)
                             : generate_moves(game.game_position, list, game.side_to_move, game.last_move, 0);
    for (int i = 0; i < count; ++i)
        if (same_move(list[i], m)) return true;
    return false;
}

uint64_t backed_castling_rights(const Position& p) {
    uint64_t rights = 0;
    if (holds(p, WHITE, KING, 4)) rights |= (holds(p, WHITE, ROOK, 7) ? CASTLE_WK : 0) | (holds(p, WHITE, ROOK, 0) ? CASTLE_WQ : 0);
    if (holds(p, BLACK, KING, 60)) rights |= (holds(p, BLACK, ROOK, 63) ? CASTLE_BK : 0) | (holds(p, BLACK, ROOK, 56) ? CASTLE_BQ : 0);
    return p.words[CASTLING] & rights;
}

Move double_step_before(const Position& p, int side, std::string_view field) {
    const Square target = field.size() == 2 ? parse_square(std::string(field).c_str()) : -1;
    const int mover = other_side(side);
    if (target < 0 || target / 8 != (mover == WHITE ? 2 : 5)) return NO_MOVE;
    const Square from = mover == WHITE ? target - 8 : target + 8;
    const Square to = mover == WHITE ? target + 8 : target - 8;
    if (!holds(p, mover, PAWN, to) || p.squares[from] != EMPTY || p.squares[target] != EMPTY) return NO_MOVE;
    return build_move(from, to, to, PAWN, PAWN, EMPTY, p.words[CASTLING]);
}

bool fen_letters_known(std::string_view fen) {
    if (fen.find('\0') != std::string_view::npos) return false;
    const std::vector<std::string> fields = words_of(std::string(fen));
    if (!fields.empty() && fields[0].find_first_not_of("pnbrqkPNBRQK12345678/") != std::string::npos) return false;
    if (fields.size() > 1 && fields[1] != "w" && fields[1] != "b" && fields[1] != "W" && fields[1] != "B") return false;
    return true;
}

bool playable(const Position& p, int side) {
    for (int colour = WHITE; colour <= BLACK; ++colour)
        if (__builtin_popcountll(p.words[colour] & p.words[KING]) != 1) return false;
    if (p.words[PAWN] & 0xFF000000000000FFULL) return false;
    return !in_check(p, other_side(side));
}

}  // namespace korvan
