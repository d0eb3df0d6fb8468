// The UCI commands: handshake, options, position setup, go and its output.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "book/book.h"
#include "eval/eval.h"
#include "game/state.h"
#include "search/search.h"
#include "uci/uci.h"

namespace korvan {

namespace {

constexpr int MIN_HASH_MB = 1;
constexpr int MAX_HASH_MB = 2047;
constexpr int DEFAULT_DEPTH_LIMIT = 96;
// Kept back from a fixed "movetime" for the front end's own latency.
constexpr int64_t MOVETIME_MARGIN_MS = 20;

bool own_book = true;

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A whole decimal number (with an optional sign) within 64 bits.
bool read_number(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE) return false;
    value = v;
    return true;
}

void info_string(const std::string& text) { std::printf("info string %s\n", text.c_str()); }

// ---- Output of a search ---------------------------------------------------------

int64_t search_start_ms = 0;

// "cp S" or "mate M" (moves, negative when the side to move is mated): mate
// scores count plies from the start of the key history, so the root's own ply
// is taken off.
void append_score(std::string& out, int score) {
    char text[32];
    const int mate_bound = MATE_SCORE - KEY_HISTORY_SIZE;
    if (score > mate_bound) {
        const int plies = MATE_SCORE - score - game.game_ply;
        std::snprintf(text, sizeof text, "mate %d", (plies + 1) / 2);
    } else if (score < -mate_bound) {
        const int plies = score + MATE_SCORE - game.game_ply;
        std::snprintf(text, sizeof text, "mate %d", -(plies / 2));
    } else {
        std::snprintf(text, sizeof text, "cp %d", score);
    }
    out += text;
}

void report_iteration(const IterationReport& r) {
    const int64_t elapsed = std::max<int64_t>(read_steady_ms() - search_start_ms, 0);
    const unsigned long long nps = elapsed > 0 ? (unsigned long long)node_count * 1000ULL / uint64_t(elapsed) : 0;
    std::string out = "info depth " + std::to_string(r.depth) + " score ";
    append_score(out, r.score);
    out += " nodes " + std::to_string(node_count) + " nps " + std::to_string(nps) + " time " + std::to_string(elapsed) +
           " pv";
    Move pv[MAX_PV_LENGTH];
    const int length = extract_pv(game.game_position, game.side_to_move, game.last_move, r.best, r.depth, pv);
    for (int i = 0; i < length; ++i) {
        char text[6];
        move_to_text(pv[i], text);
        out += ' ';
        out += text;
    }
    out += '\n';
    std::fputs(out.c_str(), stdout);
}

void report_book_move(Move m) {
    char text[6];
    move_to_text(m, text);
    info_string(std::string("book move ") + text);
}

const SearchReporter UCI_REPORTER{report_book_move, report_iteration};

// ---- Commands ---------------------------------------------------------------------

void command_uci() {
    std::printf("id name %s (%s)\n", ENGINE_NAME, BUILD_WIDTH);
    std::printf("id author the Korvan developers\n");
    std::printf("option name Hash type spin default 64 min %d max %d\n", MIN_HASH_MB, MAX_HASH_MB);
    std::printf("option name Clear Hash type button\n");
    std::printf("option name OwnBook type check default true\n");
    std::printf("option name BookFile type string default %s\n", BOOK_FILE_NAME);
    std::printf("uciok\n");
}

void command_setoption(const std::vector<std::string>& words) {
    // setoption name <words...> [value <words...>]
    std::string name, value;
    bool has_value = false;
    size_t i = 1;
    if (i < words.size() && lower(words[i]) == "name") ++i;
    for (; i < words.size() && lower(words[i]) != "value"; ++i) name += (name.empty() ? "" : " ") + words[i];
    if (i < words.size()) {
        has_value = true;
        for (++i; i < words.size(); ++i) value += (value.empty() ? "" : " ") + words[i];
    }
    const std::string key = lower(name);
    if (key == "hash") {
        int64_t mb = 0;
        if (!read_number(value, mb)) {
            info_string("Hash needs a number of megabytes, " + std::to_string(MIN_HASH_MB) + " to " +
                        std::to_string(MAX_HASH_MB) + "; it stays " + std::to_string(settings.memory_mb));
            return;
        }
        const int64_t clamped = std::clamp<int64_t>(mb, MIN_HASH_MB, MAX_HASH_MB);
        if (clamped != mb)
            info_string("Hash " + value + " is out of range " + std::to_string(MIN_HASH_MB) + " to " +
                        std::to_string(MAX_HASH_MB) + "; using " + std::to_string(clamped));
        settings.memory_mb = int32_t(clamped);
        allocate_transposition_table();
    } else if (key == "clear hash") {
        allocate_transposition_table();
    } else if (key == "ownbook") {
        const std::string v = lower(value);
        if (v == "true") own_book = true;
        else if (v == "false") own_book = false;
        else info_string("OwnBook needs true or false; it stays " + std::string(own_book ? "true" : "false"));
    } else if (key == "bookfile") {
        if (!has_value || value.empty()) {
            info_string("BookFile needs a file name");
            return;
        }
        reopen_book(value.c_str());
        if (!book_file) info_string("BookFile " + value + " cannot be opened; playing without a book");
    }
    // Any other option is not Korvan's: ignored.
}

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

void command_go(const std::vector<std::string>& words, int64_t arrival_ms) {
    int64_t time[2] = {-1, -1}, inc[2] = {0, 0}, moves_to_go = 0, depth = DEFAULT_DEPTH_LIMIT, nodes = -1,
            movetime = -1;
    bool infinite = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        int64_t* field = w == "wtime"       ? &time[WHITE]
                         : w == "btime"     ? &time[BLACK]
                         : w == "winc"      ? &inc[WHITE]
                         : w == "binc"      ? &inc[BLACK]
                         : w == "movestogo" ? &moves_to_go
                         : w == "depth"     ? &depth
                         : w == "nodes"     ? &nodes
                         : w == "movetime"  ? &movetime
                                            : nullptr;
        if (field) {
            int64_t v;
            if (i + 1 < words.size() && read_number(words[i + 1], v)) {
                // Beyond a thousand years of clock nothing changes; the bound
                // keeps the budget arithmetic far from overflow.
                *field = std::clamp<int64_t>(v, INT32_MIN, int64_t(1) << 40);
                ++i;
            } else {
                info_string("go: " + w + " needs a number; ignored");
            }
            if (*field < 0 && (field == &nodes || field == &movetime || field == &moves_to_go)) {
                info_string("go: " + w + " must not be negative; ignored");
                *field = field == &moves_to_go ? 0 : -1;
            }
        } else if (w == "infinite" || w == "ponder") {
            infinite = true;
        } else if (w == "searchmoves") {
            info_string("go: searchmoves is not supported; all moves are searched");
            break;  // the rest of the line is its move list
        } else {
            info_string("go: unknown word " + w + " ignored");
        }
    }

    SearchLimits limits;
    limits.depth_limit = int(std::clamp<int64_t>(depth, INT32_MIN, INT32_MAX));
    limits.use_book = own_book;
    limits.guarded = true;
    limits.reporter = &UCI_REPORTER;
    if (nodes >= 0) limits.node_limit = (unsigned long)std::min<int64_t>(nodes, int64_t(~0UL >> 1));
    const int us = game.side_to_move;
    if (!infinite && movetime >= 0) {
        const int64_t budget = std::max<int64_t>(movetime - std::min(MOVETIME_MARGIN_MS, movetime / 10), 1);
        limits.soft_deadline_ms = limits.hard_deadline_ms = arrival_ms + budget;
    } else if (!infinite && time[us] >= 0) {
        const ClockBudget b = plan_clock_budget(time[us], inc[us], int(std::min<int64_t>(moves_to_go, 1000)));
        limits.soft_deadline_ms = arrival_ms + b.soft_ms;
        limits.hard_deadline_ms = arrival_ms + b.hard_ms;
    }

    search_start_ms = arrival_ms;
    begin_search();
    const Move best = search_with_limits(game.game_position, us, game.last_move, limits);
    if (infinite) wait_for_stop();
    end_search();

    if (best == NO_MOVE) {
        std::printf("info depth 0 score %s\n", in_check(game.game_position, us) ? "mate 0" : "cp 0");
        std::printf("bestmove 0000\n");
        return;
    }
    char text[6];
    move_to_text(best, text);
    std::printf("bestmove %s\n", text);
}

}  // namespace

bool handle_uci_command(const std::string& line, int64_t arrival_ms) {
    const std::vector<std::string> words = words_of(line);
    if (words.empty()) return true;
    const std::string& command = words[0];
    if (command == "uci") command_uci();
    else if (command == "isready") std::printf("readyok\n");
    else if (command == "ucinewgame") allocate_transposition_table();
    else if (command == "setoption") command_setoption(words);
    else if (command == "position") command_position(words);
    else if (command == "go") command_go(words, arrival_ms);
    else if (command == "quit") return false;
    else if (command == "stop" || command == "ponderhit" || command == "debug" || command == "register") {
        // Nothing to stop; no debug output and no registration.
    } else info_string("unknown command " + command);
    std::fflush(stdout);
    return true;
}

int uci_loop(bool greeted) {
    if (greeted) {
        // The xboard prompt "> " has no line end: start the session on a line of its own.
        std::printf("\n");
        command_uci();
    }
    start_input_reader();
    InputLine line;
    while (next_input_line(line))
        if (!handle_uci_command(line.text, line.arrival_ms)) break;
    return 0;
}

}  // namespace korvan
