/*
 * Turns coordinate text into packed moves and back, and prints moves and the board to stdout.
 * parse_move reads both squares through parse_square and takes the piece kinds from the squares
 * array, without testing legality. received_move_fits then tests such a move against a position's
 * bitboards, a separate step to take before making it. All move output passes through
 * move_to_text, and nothing is kept between calls.
 */
#include <cstdio>

#include "board/board.h"
#include "board/notation.h"

namespace korvan {

namespace {

PieceCode promotion_kind(char c) {
    switch (c) {
        case 'q': case 'Q': return QUEEN;
        case 'r': case 'R': return ROOK;
        case 'b': case 'B': return BISHOP;
        case 'n': case 'N': return KNIGHT;
        default: return EMPTY;
    }
}

}  // namespace

Square parse_square(const char* text) {
    // An empty string fails on its first character, before the second is read. For e4 the result
    // is 8 * 3 + 4 = 28.
    if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return -1;
    return 8 * (text[1] - '1') + (text[0] - 'a');
}

Move parse_move(const char* text, const uint64_t* squares, int side, uint64_t castling) {
    if (text[0] == '\0' || text[1] == '\0') return NO_MOVE;
    const Square from = parse_square(text);
    if (from < 0 || text[2] == '\0') return NO_MOVE;
    const Square to = parse_square(text + 2);
    if (to < 0) return NO_MOVE;
    const PieceCode piece = PieceCode(squares[from]);
    Square capture_square = to;
    // A pawn on its fifth rank that reaches an empty square other than the one straight ahead is
    // read as en passant: White's e5d6 goes from 36 to 43 and captures on 35.
    if (piece == PAWN && squares[to] == EMPTY) {
        if (side == WHITE && from >= 32 && from <= 39 && to - from != 8) capture_square = to - 8;
        if (side != WHITE && from >= 24 && from <= 31 && from - to != 8) capture_square = to + 8;
    }
    // White's e5e1 gives 4 - 8 = -4, which must not index squares or be packed into the move.
    if (capture_square < 0 || capture_square > 63) return NO_MOVE;
    const PieceCode captured = PieceCode(squares[capture_square]);
    // With text[3] already accepted, text[4] is at worst the terminating NUL, which leaves the
    // piece's kind unchanged.
    const PieceCode promoted = promotion_kind(text[4]);
    const PieceCode placed = promoted != EMPTY ? promoted : piece;
    return build_move(from, to, capture_square, piece, placed, captured, castling);
}

bool received_move_fits(const Position& p, int side, Move m) {
    if (m == NO_MOVE || !(p.words[side] & SetMask[move_from(m)])) return false;
    const Square capture_square = move_capture_square(m);
    if (capture_square != move_to(m) && (p.words[side] & SetMask[capture_square])) return false;
    if (move_to(m) == move_from(m) && move_placed(m) != move_piece(m)) return false;
    if (is_castling(m)) {
        const Square from = move_from(m), to = move_to(m);
        // For e1g1 (4 to 6) the rook goes from 7 to 5, for e1c1 (4 to 2) from 0 to 3.
        const Square rook_from = to > from ? from + 3 : from - 4;
        const Square rook_to = to > from ? to - 1 : to + 1;
        if (!(p.words[side] & p.words[ROOK] & SetMask[rook_from])) return false;
        if ((p.words[WHITE] | p.words[BLACK]) & SetMask[rook_to]) return false;
    }
    return true;
}

void move_to_text(Move m, char text[6]) {
    const Square from = move_from(m), to = move_to(m);
    text[0] = char('a' + from % 8);
    text[1] = char('1' + from / 8);
    text[2] = char('a' + to % 8);
    text[3] = char('1' + to / 8);
    text[4] = '\0';
    text[5] = '\0';
    if (move_piece(m) == PAWN && (to / 8 == 0 || to / 8 == 7)) {
        static const char letters[9] = {0, 0, 0, 'n', 'b', 'r', 'q', 0, 0};
        const PieceCode placed = move_placed(m);
        // The placed field has four bits and can exceed the table. A zero entry keeps the text at
        // four characters.
        if (placed >= 0 && placed <= 8) text[4] = letters[placed];
    }
}

void move_to_chess960_text(Move m, char text[6]) {
    const Square from = move_from(m);
    // The rebuilt move serves only as text, so its zero capture square and rights do not matter:
    // e1g1 becomes 4 to 7, e1h1.
    if (!is_chess960_castling(m) && is_castling(m)) m = build_move(from, move_to(m) > from ? from + 3 : from - 4, 0, KING, KING, EMPTY, 0);
    move_to_text(m, text);
}

namespace {

void print_move_line(const char* prefix, Move m) {
    char text[6];
    move_to_text(m, text);
    std::printf("%s%s\n", prefix, text);
    std::fflush(stdout);
}

}  // namespace

void print_move(Move m) { print_move_line("move ", m); }

void print_move_text(Move m) { print_move_line("", m); }

void print_board(const Position& p) {
    static const char white_letters[] = "??PNBRQK-";
    static const char black_letters[] = "??pnbrqk-";
    // Built in one buffer so the diagram reaches the front end in one write.
    char out[16 + 8 * 13];
    // The header takes 15 characters and each rank 12, so 111 of the 120 bytes are used.
    int n = std::snprintf(out, sizeof out, "###ABCDEFGH###\n");
    for (int rank = 7; rank >= 0; --rank) {
        n += std::snprintf(out + n, sizeof out - size_t(n), "#%i ", rank + 1);
        for (int file = 0; file < 8; ++file) {
            const Square s = 8 * rank + file;
            const uint64_t kind = p.squares[s] <= 8 ? p.squares[s] : EMPTY;
            char c = '-';
            if (p.words[WHITE] & SetMask[s]) c = white_letters[kind];
            else if (p.words[BLACK] & SetMask[s]) c = black_letters[kind];
            out[n++] = c;
        }
        out[n++] = '\n';
    }
    std::fwrite(out, 1, size_t(n), stdout);
    std::fflush(stdout);
}

}  // namespace korvan
