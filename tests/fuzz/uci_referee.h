// The UCI harness's own reading of "position" lines: a board kept apart from
// the engine's, set up from the start position or a FEN and moved along the
// move texts by matching each against the generated legal moves. The engine's
// answers are judged on this board, so a move text the engine reads wrongly
// shows as a board that differs or a best move that is not legal.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"

namespace korvan_fuzz {

using namespace korvan;

struct RefereeBoard {
    Position p{};
    int side = WHITE;
    Move last = NO_MOVE;
    // The last position line was taken whole; otherwise the board is not the
    // front end's game, and a go is answered with no move and no search.
    bool as_given = true;
};

inline bool piece_on(const Position& p, int colour, PieceCode kind, Square s) {
    return (p.words[colour] & SetMask[s]) && p.squares[s] == uint64_t(kind);
}

inline std::string lower_text(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The legal moves of the board as UCI texts, sorted.
inline std::vector<std::string> legal_texts(const RefereeBoard& b) {
    Position copy = b.p;
    MoveList list;
    const int count = generate_moves(copy, list, b.side, b.last, 0);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        char text[6];
        move_to_text(list[i], text);
        texts.emplace_back(text);
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

// A position the rules allow: one king each, no pawn on the first or last
// rank, the side that has just moved not in check.
inline bool lawful(const Position& p, int side) {
    for (int colour = WHITE; colour <= BLACK; ++colour)
        if (__builtin_popcountll(p.words[colour] & p.words[KING]) != 1) return false;
    if (p.words[PAWN] & 0xFF000000000000FFULL) return false;
    return !in_check(p, other_side(side));
}

// The rights whose king and rook stand at home.
inline uint64_t rights_at_home(const Position& p) {
    uint64_t r = 0;
    if (piece_on(p, WHITE, KING, 4))
        r |= (piece_on(p, WHITE, ROOK, 7) ? CASTLE_WK : 0) | (piece_on(p, WHITE, ROOK, 0) ? CASTLE_WQ : 0);
    if (piece_on(p, BLACK, KING, 60))
        r |= (piece_on(p, BLACK, ROOK, 63) ? CASTLE_BK : 0) | (piece_on(p, BLACK, ROOK, 56) ? CASTLE_BQ : 0);
    return p.words[CASTLING] & r;
}

// The double step that a FEN's en passant target stands for, when the pawn
// stands beyond it and the squares it crossed are empty; else NO_MOVE.
inline Move double_step_for(const Position& p, int side, const std::string& field) {
    if (field.size() != 2) return NO_MOVE;
    const Square target = parse_square(field.c_str());
    const int mover = other_side(side);
    if (target < 0 || target / 8 != (mover == WHITE ? 2 : 5)) return NO_MOVE;
    const Square from = mover == WHITE ? target - 8 : target + 8;
    const Square to = mover == WHITE ? target + 8 : target - 8;
    if (!piece_on(p, mover, PAWN, to) || p.squares[from] != EMPTY || p.squares[target] != EMPTY) return NO_MOVE;
    return build_move(from, to, to, PAWN, PAWN, EMPTY, p.words[CASTLING]);
}

// The board of a FEN (its words joined by blanks); false for one the rules or
// the FEN's letters refuse.
inline bool board_of_fen(const std::vector<std::string>& fields, RefereeBoard& b) {
    if (fields.size() < 2) return false;
    if (fields[0].find_first_not_of("pnbrqkPNBRQK12345678/") != std::string::npos) return false;
    if (fields[1] != "w" && fields[1] != "b" && fields[1] != "W" && fields[1] != "B") return false;
    std::string fen;
    for (const std::string& f : fields) fen += (fen.empty() ? "" : " ") + f;
    RefereeBoard r;
    if (!parse_fen(fen.c_str(), r.p, r.side) || !lawful(r.p, r.side)) return false;
    r.p.words[CASTLING] = rights_at_home(r.p);
    r.last = fields.size() > 3 ? double_step_for(r.p, r.side, fields[3]) : NO_MOVE;
    b = r;
    return true;
}

// Castling as the rules allow it: the right, king and rook at home, the squares
// between empty, and the king not in check, nor crossing or reaching an
// attacked square. The generator is stricter, so it is read here on its own.
inline Move castling_named(const RefereeBoard& b, const std::string& squares) {
    const Square home = b.side == WHITE ? 4 : 60;
    for (const int step : {1, -1}) {
        const Move m = build_move(home, home + 2 * step, home + 2 * step, KING, KING, EMPTY, b.p.words[CASTLING]);
        char text[6];
        move_to_text(m, text);
        if (squares != text) continue;
        const uint64_t right = b.side == WHITE ? (step > 0 ? CASTLE_WK : CASTLE_WQ) : (step > 0 ? CASTLE_BK : CASTLE_BQ);
        const Square rook = step > 0 ? home + 3 : home - 4;
        if (!(b.p.words[CASTLING] & right) || !piece_on(b.p, b.side, KING, home) || !piece_on(b.p, b.side, ROOK, rook))
            return NO_MOVE;
        for (Square s = home + step; s != rook; s += step)
            if (b.p.squares[s] != EMPTY) return NO_MOVE;
        const int other = other_side(b.side);
        if (in_check(b.p, b.side) || square_attacked(b.p, other, home + step) || square_attacked(b.p, other, home + 2 * step))
            return NO_MOVE;
        return m;
    }
    return NO_MOVE;
}

// Castling written as the king taking its own rook: "e1h1" is "e1g1" (and so
// on for the other three) when the side to move has that right and its king
// and rook stand on their squares; other squares stay as they are.
inline std::string king_takes_rook_read(const RefereeBoard& b, const std::string& squares) {
    struct Form {
        const char *written, *meant;
        int side;
        uint64_t right;
        Square king, rook;
    };
    static const Form FORMS[] = {{"e1h1", "e1g1", WHITE, CASTLE_WK, 4, 7}, {"e1a1", "e1c1", WHITE, CASTLE_WQ, 4, 0},
                                 {"e8h8", "e8g8", BLACK, CASTLE_BK, 60, 63}, {"e8a8", "e8c8", BLACK, CASTLE_BQ, 60, 56}};
    for (const Form& f : FORMS)
        if (squares == f.written && b.side == f.side && (b.p.words[CASTLING] & f.right) &&
            piece_on(b.p, f.side, KING, f.king) && piece_on(b.p, f.side, ROOK, f.rook))
            return f.meant;
    return squares;
}

// The legal move a UCI move text names ("e2e4", "e7e8n", "e7e8=N", squares
// in either case, castling also as the king taking its rook), or NO_MOVE.
// The generator promotes to a queen only: a text with another piece is that
// move with the other piece placed. generated_only: only the generator's own
// moves count (no other promotion, no castling that only the rules allow).
inline Move move_named(const RefereeBoard& b, const std::string& text, bool generated_only = false) {
    if (text.size() < 4 || text.size() > 6) return NO_MOVE;
    const size_t at = text.size() == 6 && text[4] == '=' ? 5 : 4;
    if (text.size() == 6 && at != 5) return NO_MOVE;
    const char promotion = text.size() > at ? char(std::tolower(static_cast<unsigned char>(text[at]))) : 0;
    if (text.size() > at && promotion != 'q' && promotion != 'r' && promotion != 'b' && promotion != 'n') return NO_MOVE;
    const std::string squares = promotion ? lower_text(text.substr(0, 4)) : king_takes_rook_read(b, lower_text(text.substr(0, 4)));
    Position copy = b.p;
    MoveList list;
    const int count = generate_moves(copy, list, b.side, b.last, 0);
    for (int i = 0; i < count; ++i) {
        char name[6];
        move_to_text(list[i], name);
        if (squares.compare(0, 4, name, 4) != 0 || (name[4] != 0) != (promotion != 0)) continue;
        const PieceCode placed = promotion == 'n' ? KNIGHT : promotion == 'b' ? BISHOP : promotion == 'r' ? ROOK : QUEEN;
        const Move m = promotion ? with_placed(list[i], placed) : list[i];
        return generated_only && !same_move(m, list[i]) ? NO_MOVE : m;
    }
    return promotion || generated_only ? NO_MOVE : castling_named(b, squares);
}

inline void play(RefereeBoard& b, Move m) {
    make_move(b.p, m, b.side, 0, b.last);
    b.side = other_side(b.side);
    b.last = m;
}

// Carries out a "position" line's words on the board: a refused setup leaves
// it as it was; the moves are played up to the first one that is not legal,
// and only after the word "moves". True when the line was taken whole: the
// setup and every move.
inline bool read_position(const std::vector<std::string>& words, RefereeBoard& b) {
    size_t i = 1;
    std::vector<std::string> fields;
    if (i < words.size() && words[i] == "startpos") {
        fields = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-", "0", "1"};
        ++i;
    } else if (i < words.size() && words[i] == "fen") {
        for (++i; i < words.size() && words[i] != "moves"; ++i) fields.push_back(words[i]);
    } else {
        return false;
    }
    if (!board_of_fen(fields, b)) return false;
    if (i >= words.size()) return true;
    if (words[i] != "moves") return false;
    for (++i; i < words.size(); ++i) {
        const Move m = move_named(b, words[i]);
        if (m == NO_MOVE) return false;
        play(b, m);
    }
    return true;
}

// Whether the engine's game stands where the board does: the pieces, the side
// to move, the castling rights and the legal moves (en passant among them).
inline bool same_as_game(const RefereeBoard& b, const Position& p, int side, Move last) {
    if (side != b.side || (p.words[CASTLING] & 15) != (b.p.words[CASTLING] & 15)) return false;
    if (p.words[WHITE] != b.p.words[WHITE] || p.words[BLACK] != b.p.words[BLACK]) return false;
    if (!std::equal(std::begin(p.squares), std::end(p.squares), std::begin(b.p.squares))) return false;
    return legal_texts(b) == legal_texts(RefereeBoard{p, side, last});
}

}  // namespace korvan_fuzz
