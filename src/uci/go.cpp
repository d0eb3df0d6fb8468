// UCI "go": the limits of the search from its arguments, the info lines of
// its progress and the bestmove.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "engine/engine.h"
#include "eval/eval.h"
#include "game/state.h"
#include "search/search.h"
#include "uci/commands.h"
#include "uci/uci.h"

namespace korvan {

namespace {

// ---- Output of a search ---------------------------------------------------------

int64_t search_start_ms = 0;
bool table_holds_mates = false;

// "cp S", or "mate M" in moves, negative when the side to move is mated.
void append_score(std::string& out, int score) {
    const int moves = mate_in_moves(score, game.game_ply);
    out += moves != 0 ? "mate " + std::to_string(moves) : "cp " + std::to_string(score);
}

void report_iteration(const IterationReport& r) {
    const int64_t elapsed = std::max<int64_t>(read_steady_ms() - search_start_ms, 0);
    const unsigned long long nps = elapsed > 0 ? (unsigned long long)node_count * 1000ULL / uint64_t(elapsed) : 0;
    std::string out = "info depth " + std::to_string(r.depth) + " score ";
    append_score(out, r.score);
    if (r.lower_bound) out += " lowerbound";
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

const SearchReporter UCI_REPORTER{.book_lookup = nullptr,
                                  .book_move = report_book_move,
                                  .iterations_begin = nullptr,
                                  .fail_high = nullptr,
                                  .iteration = report_iteration,
                                  .root_move = nullptr,
                                  .tick = nullptr};

}  // namespace

GoRequest parse_go(const std::vector<std::string>& words) {
    GoRequest go;
    bool in_searchmoves = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        int64_t* field = w == "wtime"       ? &go.time[WHITE]
                         : w == "btime"     ? &go.time[BLACK]
                         : w == "winc"      ? &go.inc[WHITE]
                         : w == "binc"      ? &go.inc[BLACK]
                         : w == "movestogo" ? &go.moves_to_go
                         : w == "depth"     ? &go.depth
                         : w == "nodes"     ? &go.nodes
                         : w == "movetime"  ? &go.movetime
                                            : nullptr;
        const bool keyword = field || w == "infinite" || w == "ponder" || w == "searchmoves" || w == "mate";
        if (in_searchmoves && !keyword) continue;  // the list runs to the next keyword
        in_searchmoves = false;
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
            if (*field < 0 && (field == &go.nodes || field == &go.movetime || field == &go.moves_to_go)) {
                info_string("go: " + w + " must not be negative; ignored");
                *field = field == &go.moves_to_go ? 0 : -1;
            }
        } else if (w == "infinite" || w == "ponder") {
            go.infinite = true;
        } else if (w == "searchmoves") {
            info_string("go: searchmoves is not supported; all moves are searched");
            in_searchmoves = true;
        } else if (w == "mate") {
            info_string("go: mate is not supported; searching without it");
            int64_t unused;
            if (i + 1 < words.size() && read_number(words[i + 1], unused)) ++i;
        } else {
            info_string("go: unknown word " + w + " ignored");
        }
    }
    return go;
}

SearchLimits limits_of(const GoRequest& go, int side, int64_t arrival_ms, int64_t overhead_ms) {
    SearchLimits limits;
    limits.depth_limit = int(std::clamp<int64_t>(go.depth, INT32_MIN, INT32_MAX));
    limits.use_book = own_book;
    limits.book_ply = uci_game_plies;
    limits.guarded = true;
    limits.reporter = &UCI_REPORTER;
    if (go.nodes >= 0) limits.node_limit = (unsigned long)std::min<int64_t>(go.nodes, int64_t(~0UL >> 1));
    if (go.infinite) return limits;
    if (go.movetime >= 0) {
        // A fixed time less what the front end and the pipe take, never less
        // than half of it.
        const int64_t budget = std::max<int64_t>(go.movetime - std::min(overhead_ms, go.movetime / 2), 1);
        limits.soft_deadline_ms = limits.hard_deadline_ms = arrival_ms + budget;
    } else if (go.time[side] != GoRequest::NOT_GIVEN) {
        const ClockBudget b = plan_clock_budget(usable_clock_ms(go.time[side], overhead_ms), go.inc[side],
                                                int(std::min<int64_t>(go.moves_to_go, 1000)));
        limits.soft_deadline_ms = arrival_ms + b.soft_ms;
        limits.hard_deadline_ms = arrival_ms + b.hard_ms;
    }
    return limits;
}

void command_go(const std::vector<std::string>& words, int64_t arrival_ms) {
    const GoRequest go = parse_go(words);
    const int us = game.side_to_move;
    const SearchLimits limits = limits_of(go, us, arrival_ms, move_overhead_ms);

    // Mate scores in the table count from the root of the search that stored
    // them; after a search that found a mate the next one starts afresh, so
    // that the distances it reports are its own.
    if (table_holds_mates) clear_transposition_table();
    search_start_ms = arrival_ms;
    begin_search();
    const SearchResult result = search_with_limits(game.game_position, us, game.last_move, game.game_ply, limits);
    const Move best = result.best;
    if (result.searched) game.last_score = result.score;
    table_holds_mates = result.searched && is_mate_score(result.score);
    if (go.infinite) wait_for_stop();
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

}  // namespace korvan
