/*
 * Turns FEN text into a Position with its pieces, castling rights, key and score, plus the side to
 * move. parse_fen splits the text into fields and fills a scratch position, copied to the caller
 * only once the text is accepted, so a refused FEN leaves position and side untouched.
 * parse_chess960_fen builds on it: it reads the castling field again against the placed pieces,
 * replaces the rights and their key term, and hands the king and rook squares back without
 * installing them in castling_setup.
 */
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/notation.h"

namespace korvan {

namespace {

// A character's index tells its meaning: 2..7 white pieces (= PieceCode),
// 10..15 black pieces (PieceCode + 8), 16 the rank separator, 17..24 the digits.
constexpr char FEN_LETTERS[] = "  PNBRQK  pnbrqk/12345678";

// Places the pieces of the placement field. The field must describe eight
// ranks of exactly eight squares; characters after the last square are not read.
bool place_pieces(const char* placement, Position& p) {
    // The text runs from a8 (square 56) to h1 (square 7), so ranks count down while files count
    // up.
    int rank = 7, file = 0;
    for (const char* c = placement; *c; ++c) {
        const char* found = std::strchr(FEN_LETTERS, *c);
        // Characters outside the table are skipped, not refused; the space test keeps the table's
        // filler entries from matching.
        if (!found || *c == ' ') continue;
        const int index = int(found - FEN_LETTERS);
        if (index == 16) {
            if (file != 8 || rank == 0) return false;
            --rank;
            file = 0;
            continue;
        }
        if (index >= 17) {
            // '3' has index 19 and so skips 19 - 16 = 3 files; nothing is written, so the caller
            // must have set the squares to EMPTY.
            file += index - 16;
            if (file > 8) return false;
        } else {
            if (file >= 8) return false;
            const int colour = index < 8 ? WHITE : BLACK;
            const PieceCode kind = index < 8 ? index : index - 8;
            const Square s = 8 * rank + file;
            p.words[colour] |= SetMask[s];
            p.words[kind] |= SetMask[s];
            p.squares[s] = uint64_t(kind);
            ++file;
        }
        if (rank == 0 && file == 8) return true;
    }
    return false;
}

// The en passant term of a FEN's target square: only when a pawn of the side to
// move stands beside the pawn that has just made its double step.
PositionKey fen_en_passant_key(const Position& p, int side, const char* field) {
    if (std::strcmp(field, "-") == 0) return 0;
    const Square target = parse_square(field);
    if (target < 0) return 0;
    const Bitboard capture_rank = side == WHITE ? 0x000000FF00000000ULL : 0x00000000FF000000ULL;
    // With White to move, target e6 (44) puts the pushed pawn on e5 (36), inside the mask; target
    // e3 (20) would give 12, outside it, and so no term.
    const Square pushed = side == WHITE ? target - 8 : target + 8;
    if (pushed < 0 || pushed > 63 || !(capture_rank & SetMask[pushed])) return 0;
    return en_passant_term(p, side, pushed);
}

}  // namespace

bool parse_fen(const char* fen, Position& p, int& side) {
    char placement[LINE_BUFFER_SIZE] = "", castling[LINE_BUFFER_SIZE] = "", en_passant[LINE_BUFFER_SIZE] = "";
    char colour = 0;
    int halfmove = 0, fullmove = 0;
    const int fields =
        std::sscanf(fen, "%255s %c %255s %255s %i %i", placement, &colour, castling, en_passant, &halfmove, &fullmove);
    // The two move counters may be absent; they are read but not stored.
    if (fields < 4) return false;

    Position fresh;
    for (uint64_t& w : fresh.words) w = 0;
    for (uint64_t& s : fresh.squares) s = EMPTY;
    if (!place_pieces(placement, fresh)) return false;

    for (const char* c = castling; *c; ++c) {
        if (*c == 'K') fresh.words[CASTLING] |= CASTLE_WK;
        if (*c == 'Q') fresh.words[CASTLING] |= CASTLE_WQ;
        if (*c == 'k') fresh.words[CASTLING] |= CASTLE_BK;
        if (*c == 'q') fresh.words[CASTLING] |= CASTLE_BQ;
    }
    // A colour letter other than w or b keeps the side the caller passed in.
    int new_side = side;
    if (colour == 'w' || colour == 'W') new_side = WHITE;
    if (colour == 'b' || colour == 'B') new_side = BLACK;

    // The FEN names a target square instead of a previous move, so compute_key gets NO_MOVE and
    // the en passant term is XORed in separately.
    fresh.words[KEY] = compute_key(fresh, new_side, NO_MOVE) ^ fen_en_passant_key(fresh, new_side, en_passant);
    // Widening through int64_t keeps the sign: -100 is stored as 2^64 - 100.
    fresh.words[SCORE] = uint64_t(int64_t(material_score(fresh)));
    p = fresh;
    side = new_side;
    return true;
}

uint64_t read_chess960_castling(const Position& p, const char* field, CastlingRooks& rooks, bool& all_read) {
    rooks = ORDINARY_CASTLING_ROOKS;
    all_read = true;
    uint64_t rights = 0;
    for (const char* c = field; *c; ++c) {
        if (*c == '-') continue;
        const int colour = *c >= 'A' && *c <= 'Z' ? WHITE : BLACK;
        const char letter = char(colour == WHITE ? *c - 'A' + 'a' : *c);
        const Square base = colour == WHITE ? 0 : 56;
        const Bitboard kings = p.words[colour] & p.words[KING] & (0xFFULL << base);
        const Bitboard own_rooks = p.words[colour] & p.words[ROOK] & (0xFFULL << base);
        Square rook = -1;
        const Square king = kings ? bit_scan(kings) : -1;
        // K and Q take the outermost rook on their side of the king: with the king on f1 and rooks
        // on g1 and h1, K means h1, while G names g1.
        if (king >= 0 && letter == 'k') {
            for (Square s = base + 7; s > king && rook < 0; --s)
                if (own_rooks & SetMask[s]) rook = s;
        } else if (king >= 0 && letter == 'q') {
            for (Square s = base; s < king && rook < 0; ++s)
                if (own_rooks & SetMask[s]) rook = s;
        } else if (king >= 0 && letter >= 'a' && letter <= 'h' && (own_rooks & SetMask[base + letter - 'a'])) {
            rook = base + letter - 'a';
        }
        // The king's side is the even bit of a colour's pair: with the king on f1 (5), rook h1 (7)
        // adds 0 and rook a1 (0) adds 1.
        const int right = 2 * colour + (rook < king ? 1 : 0);
        // A second rook for a right already read is refused, so the first one stands; reading goes
        // on with the next letter.
        if (rook < 0 || rook == king || (rights & (uint64_t(1) << right))) {
            all_read = false;
            continue;
        }
        rights |= uint64_t(1) << right;
        rooks.rook[right] = rook;
        rooks.king[colour] = king;
    }
    return rights;
}

bool parse_chess960_fen(const char* fen, Position& p, int& side, CastlingRooks& rooks, bool& all_read) {
    Position fresh;
    int new_side = side;
    if (!parse_fen(fen, fresh, new_side)) return false;
    char placement[LINE_BUFFER_SIZE] = "", colour[LINE_BUFFER_SIZE] = "", castling[LINE_BUFFER_SIZE] = "";
    std::sscanf(fen, "%255s %255s %255s", placement, colour, castling);
    const uint64_t rights = read_chess960_castling(fresh, castling, rooks, all_read);
    // Must run while CASTLING still holds the rights parse_fen put into the key: XOR takes that
    // term out and puts the new one in.
    fresh.words[KEY] ^= castling_key(fresh.words[CASTLING]) ^ castling_key(rights);
    fresh.words[CASTLING] = rights;
    p = fresh;
    side = new_side;
    return true;
}

}  // namespace korvan
