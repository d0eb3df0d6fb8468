// UCI "go": the limits of the search from its arguments, the info lines of
// its progress and the bestmove.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "eval/eval.h"
#include "game/state.h"
#include "search/search.h"
#include "uci/commands.h"
#include "uci/uci.h"

namespace korvan {

namespace {

constexpr int DEFAULT_DEPTH_LIMIT = 96;
// Kept back from a fixed "movetime" for the front end's own latency.
constexpr int64_t MOVETIME_MARGIN_MS = 20;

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

const SearchReporter UCI_REPORTER{report_book_move, report_iteration};

}  // namespace

void command_go(const std::vector<std::string>& words, int64_t arrival_ms) {
    // A clock not given is unlimited; one given as negative (a front end whose
    // clock has run out) is empty.
    constexpr int64_t NOT_GIVEN = INT64_MIN;
    int64_t time[2] = {NOT_GIVEN, NOT_GIVEN}, inc[2] = {0, 0}, moves_to_go = 0, depth = DEFAULT_DEPTH_LIMIT, nodes = -1,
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
    } else if (!infinite && time[us] != NOT_GIVEN) {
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

}  // namespace korvan
