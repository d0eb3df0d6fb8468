// The player mode's game commands and its loop: moves are checked for
// legality, a bad position is refused, and nothing but the protocol's own
// lines is written (no board, no score line).
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "cecp/cecp.h"
#include "cecp/takeback.h"
#include "engine/engine.h"
#include "engine/level.h"
#include "game/state.h"
#include "player/player.h"
#include "search/search.h"

namespace korvan {

namespace {

void start_from(const Position& p, int side, Move last_move) {
    start_game(p, side, last_move, HistoryLayout::FIXED_ROOT);
    empty_table(true);
    forget_takebacks();
    forget_hint();
    cecp.has_replied = false;
}

// "new": the start position, force mode off, the depth limit cleared.
void player_new() {
    player.chess960 = false;
    set_castling_rooks(ORDINARY_CASTLING_ROOKS);
    Position p;
    int side = WHITE;
    parse_fen(START_FEN, p, side);
    start_from(p, side, NO_MOVE);
    cecp.force_mode = false;
    cecp_settings.max_depth = DEFAULT_DEPTH_LIMIT;
    renew_level_random();
}

// "setboard FEN" keeps force mode; a FEN with letters a FEN does not have
// and a position the engine cannot play (a king missing, a pawn on its first
// or last rank, the side not to move in check, castling without its king and
// rook) are refused.
void player_setboard(const std::string& line) {
    const std::string fen = line.substr(line.find("setboard") + 8);
    Position p;
    int side = WHITE;
    CastlingRooks rooks = ORDINARY_CASTLING_ROOKS;
    bool all_read = true;
    const bool read = player.chess960 ? parse_chess960_fen(fen.c_str(), p, side, rooks, all_read)
                                      : parse_fen(fen.c_str(), p, side) && backed_castling_rights(p) == p.words[CASTLING];
    if (!fen_letters_known(fen) || !read || !all_read || !playable(p, side)) {
        std::printf("tellusererror Illegal position\n");
        return;
    }
    set_castling_rooks(rooks);
    const std::vector<std::string> fields = words_of(fen);
    start_from(p, side, fields.size() > 3 ? double_step_before(p, side, fields[3]) : NO_MOVE);
}

// "variant fischerandom" (after "new", before its "setboard") makes the game
// Chess960; "variant normal" the ordinary game again; any other is refused.
void player_variant(const std::vector<std::string>& words) {
    const std::string name = words.size() > 1 ? words[1] : "";
    if (name != "fischerandom" && name != "normal") {
        std::printf("Error (variant not supported): %s\n", shown(name).c_str());
        return;
    }
    player.chess960 = name == "fischerandom";
    if (!player.chess960) set_castling_rooks(ORDINARY_CASTLING_ROOKS);
    if (player.chess960 && reference_search)
        std::printf("telluser ReferenceSearch does not play Chess960: the modern search plays this game\n");
}

void player_move(std::string_view text, int64_t arrival_ms) {
    const Move m = player_move_named(text);
    if (m == NO_MOVE) {
        std::printf("Illegal move: %s\n", shown(text).c_str());
        return;
    }
    play_game_move(m);
    forget_hint();
    if (!cecp.force_mode && !player.analyzing) engine_moves(arrival_ms);
}

void player_take_back(int plies) {
    if (!take_back(plies)) return;
    empty_table(true);
    forget_hint();
}

}  // namespace

std::string player_move_text(Move m) {
    if (player.chess960 && (is_castling(m) || is_chess960_castling(m))) return move_to(m) > move_from(m) ? "O-O" : "O-O-O";
    char text[6];
    move_to_text(m, text);
    return text;
}

Move player_move_named(std::string_view text) {
    const bool king_side = text == "O-O" || text == "0-0", queen_side = text == "O-O-O" || text == "0-0-0";
    if (!player.chess960 || !(king_side || queen_side)) return legal_move_named(text);
    MoveList list;
    const int count = generate_legal_moves(game.game_position, game.side_to_move, game.last_move, list);
    for (int i = 0; i < count; ++i)
        if ((is_castling(list[i]) || is_chess960_castling(list[i])) && (move_to(list[i]) > move_from(list[i])) == king_side)
            return list[i];
    return NO_MOVE;
}

bool game_command(const std::string& word, const InputLine& line) {
    if (word == "new") player_new();
    else if (word == "setboard") player_setboard(line.text);
    else if (word == "variant") player_variant(words_of(line.text));
    else if (word == "force") cecp.force_mode = true;
    else if (word == "go") {
        cecp.force_mode = false;
        if (!player.analyzing) engine_moves(line.arrival_ms);
    } else if (word == "undo") player_take_back(1);
    else if (word == "remove") player_take_back(2);
    else if (word == "result") {
        // The game is over: a search or pondering has stopped already.
    } else if (word == "analyze") {
        player.analyzing = true;
        cecp.force_mode = true;
    } else if (word == "exit") {
        player.analyzing = false;
        cecp.force_mode = true;
    } else {
        const std::string_view text = move_text_of(word, line.text);
        if (text.empty() && word.find("usermove") == std::string::npos) return false;
        player_move(text, line.arrival_ms);
    }
    return true;
}

namespace {

// Nothing in the player mode's protocol starts with a blank, so no waiting
// line is kept back for a later search: every line waiting when a search
// begins is the running search's.
const InputProtocol PLAYER_INPUT{player_during_search, " "};

// The first line with a word in it, read before the input reader starts (the
// standard input is unbuffered, so nothing after it is read yet); false at the
// end of input. The line end is dropped; lines without a word do nothing.
bool read_first_command(InputLine& line) {
    char piece[LINE_BUFFER_SIZE];
    line.text.clear();
    while (const int length = read_command_line(piece, sizeof piece)) {
        line.text.append(piece, size_t(length));
        if (line.text.back() != '\n') continue;  // a long line comes in pieces
        line.text.pop_back();
        line.arrival_ms = read_steady_ms();
        if (!first_word(line.text).empty()) return true;
        line.text.clear();
    }
    line.arrival_ms = read_steady_ms();
    return !first_word(line.text).empty();  // a last line without its end
}

}  // namespace

int player_loop() {
    // As in the default mode, a front end that opens with "uci" gets the UCI
    // session: an xboard front end never does.
    InputLine line;
    const bool any_input = read_first_command(line);
    if (any_input && first_word(line.text) == "uci") return SWITCH_TO_UCI;
    map_transposition_table();
    // Before any setup the game is the start position, its history kept
    // below the fixed root as that of every game of the mode.
    start_game(game.game_position, game.side_to_move, game.last_move, HistoryLayout::FIXED_ROOT);
    start_input_reader(PLAYER_INPUT);
    if (any_input && !player_command(line)) return 0;
    for (;;) {
        // An analysis runs until a line stops it; that line is taken next.
        if (player.analyzing && !input_waiting()) analyze_position();
        if (!next_input_line(line) || !player_command(line)) return 0;
    }
}

}  // namespace korvan
