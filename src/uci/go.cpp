// UCI "go": the request its words make, the limits of the search it asks for,
// pondering, and the bestmove.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "engine/engine.h"
#include "engine/level.h"
#include "game/state.h"
#include "search/search.h"
#include "uci/commands.h"

namespace korvan {

namespace {

// A ponder search runs under the clock of its go line, counted from the go,
// but is stopped by it only after "ponderhit" (search.h); "stop" ends it as
// any search.
enum PonderState { NOT_PONDERING, PONDERING, PONDER_DONE, PONDER_HIT };
std::atomic<int> ponder_state{NOT_PONDERING};
MoveClock ponder_clock;
bool ponder_timed = false;  // the go line gave a clock for after the ponderhit

bool read_field(const std::vector<std::string>& words, size_t& i, int64_t& field) {
    int64_t v;
    if (i + 1 < words.size() && read_number(words[i + 1], v)) {
        // Beyond a thousand years of clock nothing changes; the bound keeps
        // the budget arithmetic far from overflow.
        field = std::clamp<int64_t>(v, INT32_MIN, int64_t(1) << 40);
        ++i;
        return true;
    }
    info_string("go: " + words[i] + " needs a number; ignored");
    return false;
}

int64_t* numeric_field(GoRequest& go, const std::string& w) {
    return w == "wtime"       ? &go.time[WHITE]
           : w == "btime"     ? &go.time[BLACK]
           : w == "winc"      ? &go.inc[WHITE]
           : w == "binc"      ? &go.inc[BLACK]
           : w == "movestogo" ? &go.moves_to_go
           : w == "depth"     ? &go.depth
           : w == "nodes"     ? &go.nodes
           : w == "movetime"  ? &go.movetime
           : w == "mate"      ? &go.mate
                              : nullptr;
}

// The move's clock of a request for side whose line arrived at arrival_ms:
// a fixed movetime, or the side's clock; none for "infinite" (a ponder
// search keeps its clock for the ponderhit).
MoveClock move_clock_of(const GoRequest& go, int side, int64_t arrival_ms, int64_t overhead_ms) {
    MoveClock clock;
    clock.start_ms = arrival_ms;
    clock.overhead_ms = overhead_ms;
    clock.sole_limit = go.nodes < 0 && go.mate <= 0 && go.depth == DEFAULT_DEPTH_LIMIT;
    if (go.infinite && !go.ponder) return clock;
    if (go.movetime >= 0) clock.move_time_ms = go.movetime;
    else if (go.time[side] != GoRequest::NOT_GIVEN) {
        clock.time_ms = go.time[side];
        clock.inc_ms = std::max<int64_t>(go.inc[side], 0);
        clock.moves_to_go = int(std::min<int64_t>(go.moves_to_go, INT32_MAX));
    }
    return clock;
}

bool has_clock(const MoveClock& clock) {
    return clock.move_time_ms != MoveClock::NONE || clock.time_ms != MoveClock::NONE;
}

// Whether a go line may be answered from the book: a move of a game, asked
// under a clock (with a depth or any other limit added, as some front ends
// add one) or with no limit at all. Analysis never is: "infinite",
// "searchmoves", "mate", any go while UCI_AnalyseMode is on, and a movetime,
// depth or node limit without a clock. A ponder search goes as the move it
// stands for.
bool may_answer_from_book(const GoRequest& go) {
    if (analyse_mode || (go.infinite && !go.ponder) || !go.searchmoves.empty() || go.mate > 0) return false;
    const bool clock = go.time[WHITE] != GoRequest::NOT_GIVEN || go.time[BLACK] != GoRequest::NOT_GIVEN;
    return clock || (go.movetime < 0 && go.depth == DEFAULT_DEPTH_LIMIT && go.nodes < 0);
}

// The root moves that a searchmoves list names and the search can play; each
// text that names none is said in an info string. When the list names no
// move the search can play, it searches every move.
std::vector<Move> named_root_moves(const std::vector<std::string>& texts) {
    std::vector<Move> named;
    for (const std::string& text : texts) {
        const Move m = legal_move_named(text);
        if (m == NO_MOVE) info_string("go: searchmoves " + text + " is no legal move here; ignored");
        else if (!searchable_move(m, !reference_search)) info_string("go: searchmoves " + text + " is legal but no search plays it; ignored");
        else named.push_back(m);
    }
    if (!texts.empty() && named.empty()) info_string("go: searchmoves names no move to search; searching every move");
    return named;
}

// The answer to a go on a game that is not the front end's (its last
// position line was refused or cut short): no move, after "stop" where the
// go waits for one.
void answer_without_position(const GoRequest& go) {
    info_string("the last position was not set up as given; no move until a position that is");
    begin_search();
    if (go.infinite) wait_for_stop();
    end_search();
    std::printf("bestmove 0000\n");
}

int legal_move_count() {
    MoveList list;
    return generate_moves(game.game_position, list, game.side_to_move, game.last_move, 0);
}

void write_bestmove(Move best, int us) {
    if (best == NO_MOVE) {
        const bool mated = in_check(game.game_position, us);
        const char* wdl = !show_wdl ? "" : mated ? " wdl 0 0 1000" : " wdl 0 1000 0";
        std::printf("info depth 0 score %s%s\n", mated ? "mate 0" : "cp 0", wdl);
        std::printf("bestmove 0000\n");
        return;
    }
    const std::string text = uci_move_text(best);
    const Move* line = nullptr;
    const int length = reported_best_line(line);
    const Move expected = ponder_allowed ? expected_reply(best, line, length) : NO_MOVE;
    if (expected != NO_MOVE) std::printf("bestmove %s ponder %s\n", text.c_str(), uci_move_text(expected).c_str());
    else std::printf("bestmove %s\n", text.c_str());
}

}  // namespace

GoRequest parse_go(const std::vector<std::string>& words) {
    GoRequest go;
    bool in_searchmoves = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        int64_t* field = numeric_field(go, w);
        const bool keyword = field || w == "infinite" || w == "ponder" || w == "searchmoves";
        if (in_searchmoves && !keyword) {
            go.searchmoves.push_back(w);  // the list runs to the next keyword
            continue;
        }
        in_searchmoves = false;
        if (field) {
            read_field(words, i, *field);
            if (*field < 0 && (field == &go.nodes || field == &go.movetime || field == &go.moves_to_go || field == &go.mate)) {
                info_string("go: " + w + " must not be negative; ignored");
                *field = field == &go.moves_to_go || field == &go.mate ? 0 : -1;
            }
        } else if (w == "infinite") {
            go.infinite = true;
        } else if (w == "ponder") {
            go.infinite = go.ponder = true;
        } else if (w == "searchmoves") {
            in_searchmoves = true;
        } else {
            info_string("go: unknown word " + w + " ignored");
        }
    }
    return go;
}

SearchLimits limits_of(const GoRequest& go, int side, int64_t arrival_ms, int64_t overhead_ms, int legal_moves) {
    SearchLimits limits;
    limits.modern = !reference_search;
    limits.depth_limit = int(std::clamp<int64_t>(go.depth, INT32_MIN, INT32_MAX));
    limits.use_book = own_book && may_answer_from_book(go);
    limits.book_ply = game.plies_played;
    limits.collect_pv = true;
    limits.multipv = multipv_lines;
    limits.reporter = &UCI_REPORTER;
    limits.ponder = go.ponder;
    if (go.nodes >= 0) limits.node_limit = (unsigned long)std::min<int64_t>(go.nodes, int64_t(~0UL >> 1));
    if (go.mate > 0) {
        // Every mate in N moves lies within 2N - 1 plies of full width.
        limits.mate_moves = int(std::min<int64_t>(go.mate, 500));
        limits.depth_limit = std::min(limits.depth_limit, 2 * limits.mate_moves - 1);
    }
    set_clock_limits(limits, move_clock_of(go, side, arrival_ms, overhead_ms), legal_moves);
    return limits;
}

bool take_ponderhit() {
    int state = PONDERING;
    if (ponder_timed && ponder_state.compare_exchange_strong(state, PONDER_HIT)) {
        ponder_hit(ponder_clock);
        return true;
    }
    // Over, or with no clock to go on with: answer now.
    for (const int over : {PONDER_DONE, PONDERING}) {
        state = over;
        if (ponder_state.compare_exchange_strong(state, PONDER_HIT)) {
            search_stop_request.store(true);
            return true;
        }
    }
    return false;
}

void command_go(const std::vector<std::string>& words, int64_t arrival_ms) {
    const GoRequest go = parse_go(words);
    if (!uci_position_taken) {
        answer_without_position(go);
        return;
    }
    const int us = game.side_to_move;
    const std::vector<Move> named = named_root_moves(go.searchmoves);
    // A timed search with one move to play plays it after one iteration, and
    // no search iterates on once its iterations find no node to search.
    const int moves = named.empty() ? legal_move_count() : int(named.size());
    SearchLimits limits = limits_of(go, us, arrival_ms, move_overhead_ms, moves);
    limits.root_moves = named.data();
    limits.root_move_count = int(named.size());
    limits.stop_when_idle = !go.infinite;
    if (go.ponder) {
        ponder_clock = move_clock_of(go, us, arrival_ms, move_overhead_ms);
        ponder_timed = has_clock(ponder_clock);
        expect_ponder_hit();
        ponder_state = PONDERING;
    }

    forget_carried_mates();
    start_search_reports(arrival_ms);
    begin_search();
    // Analysis ("go infinite") is at full strength; a ponder search plays as the move it stands for.
    const SearchResult result =
        go.infinite && !go.ponder ? search_with_limits(game.game_position, us, game.last_move, game.game_ply, limits)
                                  : search_at_strength(game.game_position, us, game.last_move, game.game_ply, limits);
    if (result.searched) game.last_score = result.score;
    note_search_result(result.searched, result.score);
    int state = PONDERING;
    const bool waits = go.ponder ? ponder_state.compare_exchange_strong(state, PONDER_DONE) : go.infinite;
    if (waits) wait_for_stop();
    ponder_state = NOT_PONDERING;
    end_search();
    write_bestmove(result.best, us);
}

}  // namespace korvan
