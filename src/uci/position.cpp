// UCI "position": the game from the start position or a FEN, then the given
// moves, each checked for legality. The key history holds the positions the
// game may still repeat, below a root entry that stays the same from search
// to search.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "engine/engine.h"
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

// The FEN with a castling field of only the given rights.
std::string with_castling(const std::string& fen, uint64_t rights) {
    std::vector<std::string> fields = words_of(fen);
    std::string field;
    if (rights & CASTLE_WK) field += 'K';
    if (rights & CASTLE_WQ) field += 'Q';
    if (rights & CASTLE_BK) field += 'k';
    if (rights & CASTLE_BQ) field += 'q';
    fields[2] = field.empty() ? "-" : field;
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

// The promotion a move text asks for ('q', 'r', 'b', 'n', or 0 for none):
// "e7e8q", "e7e8N" and "e7e8=r" alike. Other text after the squares is no move.
bool read_promotion(const std::string& text, char& promotion) {
    promotion = 0;
    if (text.size() == 4) return true;
    const size_t at = text.size() == 6 && text[4] == '=' ? 5 : 4;
    if (text.size() != at + 1) return false;
    const char c = char(std::tolower(static_cast<unsigned char>(text[at])));
    if (c != 'q' && c != 'r' && c != 'b' && c != 'n') return false;
    promotion = c;
    return true;
}

PieceCode promotion_piece(char letter) {
    return letter == 'n' ? KNIGHT : letter == 'b' ? BISHOP : letter == 'r' ? ROOK : QUEEN;
}

// The legal move whose UCI text is text, or NO_MOVE. The generator promotes
// to a queen only; a front end's promotion to another piece is that move with
// the other piece placed.
Move move_named(const std::string& text) {
    char promotion = 0;
    if (text.size() < 4 || !read_promotion(text, promotion)) return NO_MOVE;
    const std::string squares = lower(text.substr(0, 4));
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

// A FEN's placement holds only piece letters, digits and rank separators, and
// its side to move is w or b; the xboard setup skips or keeps what it cannot
// read, a UCI position is refused instead.
bool fen_letters_known(const std::vector<std::string>& fields) {
    if (!fields.empty() && fields[0].find_first_not_of("pnbrqkPNBRQK12345678/") != std::string::npos) return false;
    if (fields.size() > 1 && fields[1] != "w" && fields[1] != "b" && fields[1] != "W" && fields[1] != "B") return false;
    return true;
}

// Sets the game to the FEN's position, with its castling rights
// trimmed to those its kings and rooks back and its en passant target as the
// previous move; false, leaving the game, for a position that is refused.
bool set_up_game(std::string fen) {
    Position p;
    int side = WHITE;
    if (!fen_letters_known(words_of(fen)) || !parse_fen(fen.c_str(), p, side) || !playable(p, side)) {
        info_string("invalid fen:" + (fen.empty() ? "" : " " + fen) + "; position unchanged");
        return false;
    }
    // A castling right without its king and rook at home would move a rook
    // that is not there: such rights are dropped.
    const uint64_t rights = backed_rights(p);
    if (rights != p.words[CASTLING]) {
        fen = with_castling(fen, rights);
        info_string("castling rights without their king and rook are dropped: " + fen);
        parse_fen(fen.c_str(), p, side);
    }
    const std::vector<std::string> fields = words_of(fen);
    start_game(p, side, fields.size() > 3 ? double_step_before(p, side, fields[3]) : NO_MOVE);
    return true;
}

// Plays the moves of words from index first on, up to the first one that is
// not legal. tail collects the keys of the positions since the last capture
// or pawn move, the only ones the game can still repeat. Returns the number
// of moves played.
int play_moves(const std::vector<std::string>& words, size_t first, std::vector<PositionKey>& tail) {
    int played = 0;
    for (size_t i = first; i < words.size(); ++i) {
        Move m = move_named(words[i]);
        if (m == NO_MOVE) m = castling_by_the_rules(words[i]);
        if (m == NO_MOVE) {
            info_string("illegal move " + words[i] + " in position; the moves from there on are ignored");
            break;
        }
        tail.push_back(compute_key(game.game_position, game.side_to_move, game.last_move));
        play_in_game(m);
        ++played;
        if (move_piece(m) == PAWN || move_captured(m) != EMPTY) tail.clear();
    }
    return played;
}

// Puts the game's repeatable positions just below the root's fixed entry,
// the latest last; the entries below them hold no position.
void place_history(const std::vector<PositionKey>& tail) {
    const size_t kept = std::min<size_t>(tail.size(), UCI_ROOT_PLY);
    const int first = UCI_ROOT_PLY - int(kept);
    std::fill(KeyHistory, KeyHistory + first, PositionKey(0));
    std::copy(tail.end() - std::ptrdiff_t(kept), tail.end(), KeyHistory + first);
    game.game_ply = UCI_ROOT_PLY;
}

}  // namespace

int uci_game_plies = 0;

Move legal_move_named(const std::string& text) { return move_named(text); }

void command_position(const std::vector<std::string>& words) {
    size_t i = 1;
    std::string setup;
    if (i < words.size() && words[i] == "startpos") {
        setup = START_FEN;
        ++i;
    } else if (i < words.size() && words[i] == "fen") {
        for (++i; i < words.size() && words[i] != "moves"; ++i) setup += (setup.empty() ? "" : " ") + words[i];
    } else {
        info_string("position needs startpos or fen; position unchanged");
        return;
    }
    if (!set_up_game(setup)) return;
    std::vector<PositionKey> tail;
    uci_game_plies = 0;
    if (i < words.size() && words[i] != "moves")
        info_string("position: unexpected " + words[i] + "; moves must follow the word moves");
    else
        uci_game_plies = play_moves(words, i + 1, tail);
    place_history(tail);
}

}  // namespace korvan
