// The info lines of a UCI search: one per line of each iteration, the root
// move being searched and the running counts once a search has run a while.
#include <algorithm>
#include <cstdio>
#include <string>

#include "board/board.h"
#include "board/notation.h"
#include "engine/engine.h"
#include "engine/wdl.h"
#include "game/state.h"
#include "search/search.h"
#include "uci/commands.h"

namespace korvan {

namespace {

// Only a search that has run this long tells its root moves and counts.
constexpr int64_t QUIET_START_MS = 1000;
constexpr int64_t COUNTS_EVERY_MS = 1000;

int64_t search_start_ms = 0;
int64_t next_counts_ms = 0;
// The best root move's line as reported last (none after a book move).
Move best_line[MAX_PV_LENGTH];
int best_line_length = 0;

int64_t elapsed_ms() { return std::max<int64_t>(read_steady_ms() - search_start_ms, 0); }

// " nodes N nps X hashfull H time T"
std::string counts() {
    const int64_t elapsed = elapsed_ms();
    const unsigned long nodes = searched_nodes();
    const unsigned long long nps = elapsed > 0 ? (unsigned long long)nodes * 1000ULL / uint64_t(elapsed) : 0;
    return " nodes " + std::to_string(nodes) + " nps " + std::to_string(nps) + " hashfull " +
           std::to_string(transposition_table_permill()) + " time " + std::to_string(elapsed);
}

std::string move_name(Move m) { return uci_move_text(m); }

// "cp S", or "mate M" in moves, negative when the side to move is mated.
std::string score_text(int score) {
    const int moves = mate_in_moves(score, game.game_ply);
    return moves != 0 ? "mate " + std::to_string(moves) : "cp " + std::to_string(score);
}

void report_iteration(const IterationReport& r) {
    Move pv[MAX_PV_LENGTH];
    const int length = r.pv_length > 0
                           ? complete_pv(game.game_position, game.side_to_move, game.last_move, r.pv, r.pv_length, r.depth, pv)
                           : extract_pv(game.game_position, game.side_to_move, game.last_move, r.best, r.depth, pv);
    // Answers from the table reach no deeper node, but the line shows how deep it goes.
    const int seldepth = std::max(r.seldepth, length);
    std::string out = "info depth " + std::to_string(r.depth) + " seldepth " + std::to_string(seldepth) + " multipv " +
                      std::to_string(r.multipv) + " score " + score_text(r.score);
    if (r.lower_bound) out += " lowerbound";
    out += wdl_text(r.score) + counts() + " pv";
    for (int i = 0; i < length; ++i) out += ' ' + move_name(pv[i]);
    if (r.multipv == 1) {
        best_line_length = length;
        std::copy(pv, pv + length, best_line);
    }
    out += '\n';
    std::fputs(out.c_str(), stdout);
}

void report_book_move(Move m) {
    best_line_length = 0;
    info_string("book move " + move_name(m));
}

void report_root_move(int, Move m, int number) {
    if (elapsed_ms() < QUIET_START_MS) return;
    std::printf("info currmove %s currmovenumber %d\n", move_name(m).c_str(), number);
}

void report_counts() {
    const int64_t now = read_steady_ms();
    if (now < next_counts_ms) return;
    next_counts_ms = now + COUNTS_EVERY_MS;
    std::printf("info%s\n", counts().c_str());
}

}  // namespace

std::string wdl_text(int score) {
    if (!show_wdl) return "";
    const WinDrawLoss wdl = win_draw_loss(score, wdl_material(game.game_position));
    return " wdl " + std::to_string(wdl.win) + " " + std::to_string(wdl.draw) + " " + std::to_string(wdl.loss);
}

std::string uci_move_text(Move m) {
    char text[6];
    if (uci_chess960) move_to_chess960_text(m, text);
    else move_to_text(m, text);
    return text;
}

const SearchReporter UCI_REPORTER{.book_lookup = nullptr,
                                  .book_move = report_book_move,
                                  .iterations_begin = nullptr,
                                  .fail_high = nullptr,
                                  .iteration = report_iteration,
                                  .root_move = report_root_move,
                                  .tick = report_counts};

void start_search_reports(int64_t start_ms) {
    search_start_ms = start_ms;
    next_counts_ms = start_ms + QUIET_START_MS;
    best_line_length = 0;
}

int reported_best_line(const Move*& line) {
    line = best_line;
    return best_line_length;
}

}  // namespace korvan
