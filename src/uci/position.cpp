// UCI "position": the game from the start position or a FEN, then the given
// moves, each checked for legality. The key history holds the positions the
// game may still repeat, below a root entry that stays the same from search
// to search (HistoryLayout::FIXED_ROOT).
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "engine/engine.h"
#include "game/state.h"
#include "uci/commands.h"

namespace korvan {

namespace {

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

// Sets the game to the FEN's position, with its castling rights
// trimmed to those its kings and rooks back and its en passant target as the
// previous move; false, leaving the game, for a position that is refused.
bool set_up_game(std::string fen) {
    Position p;
    int side = WHITE;
    CastlingRooks rooks = ORDINARY_CASTLING_ROOKS;
    bool all_read = true;
    const bool read = uci_chess960 ? parse_chess960_fen(fen.c_str(), p, side, rooks, all_read)
                                   : parse_fen(fen.c_str(), p, side);
    if (!fen_letters_known(fen) || !read || !playable(p, side)) {
        info_string("invalid fen:" + (fen.empty() ? "" : " " + fen) + "; position unchanged");
        return false;
    }
    set_castling_rooks(rooks);
    if (uci_chess960) {
        if (!all_read) info_string("castling rights without their king and rook are dropped: " + fen);
        const std::vector<std::string> fields = words_of(fen);
        start_game(p, side, fields.size() > 3 ? double_step_before(p, side, fields[3]) : NO_MOVE, HistoryLayout::FIXED_ROOT);
        return true;
    }
    // A castling right without its king and rook at home would move a rook
    // that is not there: such rights are dropped.
    const uint64_t rights = backed_castling_rights(p);
    if (rights != p.words[CASTLING]) {
        fen = with_castling(fen, rights);
        info_string("castling rights without their king and rook are dropped: " + fen);
        parse_fen(fen.c_str(), p, side);
    }
    const std::vector<std::string> fields = words_of(fen);
    start_game(p, side, fields.size() > 3 ? double_step_before(p, side, fields[3]) : NO_MOVE, HistoryLayout::FIXED_ROOT);
    return true;
}

// Plays the moves of words from index first on, up to the first one that is
// not legal; whether every one was played.
bool play_moves(const std::vector<std::string>& words, size_t first) {
    for (size_t i = first; i < words.size(); ++i) {
        const Move m = legal_move_named(words[i]);
        if (m == NO_MOVE) {
            info_string("illegal move " + words[i] + " in position; the moves from there on are ignored");
            return false;
        }
        play_in_game(m);
    }
    return true;
}

}  // namespace

bool uci_position_taken = true;

void command_position(const std::vector<std::string>& words) {
    uci_position_taken = false;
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
    if (i < words.size() && words[i] != "moves")
        info_string("position: unexpected " + words[i] + "; moves must follow the word moves");
    else
        uci_position_taken = play_moves(words, i + 1);
}

}  // namespace korvan
