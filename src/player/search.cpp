// The player mode's searches: the engine's own move under the clock,
// pondering on the expected reply, and analysis; their thinking lines and
// stat01 answers, and what a line that arrives during one of them does.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "cecp/cecp.h"
#include "cecp/takeback.h"
#include "engine/engine.h"
#include "engine/level.h"
#include "engine/options.h"
#include "player/player.h"
#include "search/search.h"

namespace korvan {

namespace {

enum class Activity { THINKING, PONDERING, ANALYZING };

// What the session, the search and the input reader share while a search
// runs. The reader changes only the atomics (and queued, under the reader's
// lock); the root progress and the line belong to the search's thread.
struct RunningSearch {
    std::atomic<Activity> activity{Activity::THINKING};
    std::atomic<bool> abandoned{false};  // no move is to be played
    std::atomic<bool> ponder_hit{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> stat_requested{false};
    std::atomic<Move> analysis_best{NO_MOVE};
    std::atomic<int> cores{0};  // a "cores" that came during the search (0: none)
    // A "." the session took between searches in analysis mode, for the
    // analysis that starts next to answer.
    std::atomic<bool> stat_carried{false};
    bool queued = false;   // a line is waiting for the session since the search began
    bool blocked = false;  // one of them starts a search
    Move ponder_move = NO_MOVE;
    int64_t start_ms = 0;
    int root_count = 0;
    int depth = 0;
    int root_number = 0;
    Move root_move = NO_MOVE;
    Move pv[MAX_PV_LENGTH];
    int pv_length = 0;
    Move printed_best = NO_MOVE;
};
RunningSearch running;

// The move expected from the user after the engine's move (the session's).
Move expected_move = NO_MOVE;

void append_move(std::string& out, Move m) { out += player_move_text(m); }

int elapsed_centiseconds() { return int(std::max<int64_t>(read_steady_ms() - running.start_ms, 0) / 10); }

// "stat01: TIME NODES DEPTH MOVESLEFT TOTALMOVES MOVE".
void print_stat01() {
    // After the search, the input reader may be the thread that answers.
    const unsigned long nodes = running.finished ? finished_search_nodes() : searched_nodes();
    std::string out = "stat01: " + std::to_string(elapsed_centiseconds()) + " " + std::to_string(nodes) + " " +
                      std::to_string(running.depth) + " " +
                      std::to_string(std::max(running.root_count - running.root_number, 0)) + " " +
                      std::to_string(running.root_count);
    if (running.root_move != NO_MOVE) {
        out += ' ';
        append_move(out, running.root_move);
    }
    out += '\n';
    std::fputs(out.c_str(), stdout);
}

// Answered by the search at its next limit check, or at once by the caller
// when the search has ended.
void request_stat01() {
    running.stat_requested = true;
    if (running.finished && running.stat_requested.exchange(false)) print_stat01();
}

// Mates as 100000 + N (mating in N moves) and -100000 - N (mated in N).
int protocol_score(int score) {
    const int moves = mate_in_moves(score, game.game_ply);
    return moves > 0 ? 100000 + moves : moves < 0 ? -100000 + moves : score;
}

void print_thinking(const IterationReport& r) {
    std::string out = std::to_string(r.depth) + " " + std::to_string(protocol_score(r.score)) + " " +
                      std::to_string(elapsed_centiseconds()) + " " + std::to_string(searched_nodes());
    const int length = r.pv_length > 0 ? r.pv_length : 1;
    for (int i = 0; i < length; ++i) {
        out += ' ';
        append_move(out, r.pv_length > 0 ? r.pv[i] : r.best);
    }
    out += '\n';
    std::fputs(out.c_str(), stdout);
}

void on_iteration(const IterationReport& r) {
    if (r.multipv == 1) {
        // A line cut short keeps the longer line of the same move before it.
        if (r.complete || running.pv_length == 0 || !same_move(r.best, running.pv[0])) {
            running.pv_length = std::min(r.pv_length > 0 ? r.pv_length : 1, MAX_PV_LENGTH);
            for (int i = 0; i < running.pv_length; ++i) running.pv[i] = r.pv_length > 0 ? r.pv[i] : r.best;
        }
        running.analysis_best = r.best;
    }
    // A stopped iteration is shown only when it changed the move.
    if (!r.complete && (r.multipv != 1 || same_move(r.best, running.printed_best))) return;
    if (r.multipv == 1) running.printed_best = r.best;
    if (player.post) print_thinking(r);
}

void on_book_move(Move m) {
    running.pv[0] = m;
    running.pv_length = 1;
}

void on_root_move(int depth, Move m, int number) {
    running.depth = depth;
    running.root_move = m;
    running.root_number = number;
}

void on_tick() {
    if (running.stat_requested.exchange(false)) print_stat01();
}

const SearchReporter PLAYER_REPORTER{.book_lookup = nullptr,
                                     .book_move = on_book_move,
                                     .iterations_begin = nullptr,
                                     .fail_high = nullptr,
                                     .iteration = on_iteration,
                                     .root_move = on_root_move,
                                     .tick = on_tick};

// One search of the game's position. Pondering and analysis have no limit
// but the depth; when they end by themselves they wait for the line that
// ends them, so that nothing is played before the user's move or "exit".
SearchResult run_search(Activity activity, int64_t start_ms) {
    if (activity == Activity::PONDERING) expect_ponder_hit();
    running.activity = activity;
    running.abandoned = false;
    running.ponder_hit = false;
    running.finished = false;
    running.stat_requested = running.stat_carried.exchange(false) && activity == Activity::ANALYZING;
    running.queued = running.blocked = false;
    running.start_ms = start_ms;
    running.depth = running.root_number = running.pv_length = 0;
    running.root_move = running.printed_best = NO_MOVE;
    MoveList list;
    // The root moves of the search that runs: the modern one plays by the rules.
    running.root_count = player_reference_search()
                             ? generate_moves(game.game_position, list, game.side_to_move, game.last_move, 0)
                             : generate_legal_moves(game.game_position, game.side_to_move, game.last_move, list);

    SearchLimits limits;
    limits.modern = !player_reference_search();
    limits.depth_limit = cecp_settings.max_depth;
    limits.use_book = own_book && activity != Activity::ANALYZING;
    limits.guarded = true;
    limits.collect_pv = true;
    limits.multipv = activity == Activity::ANALYZING ? multipv_lines : 1;
    limits.reporter = &PLAYER_REPORTER;
    limits.book_ply = game.plies_played;
    // The engine's own move is timed by the clock; a ponder search carries
    // the clock its move will have, counted from now; analysis has none.
    limits.ponder = activity == Activity::PONDERING;
    if (activity != Activity::ANALYZING) set_clock_limits(limits, move_clock(start_ms), running.root_count);
    forget_carried_mates();
    begin_search();
    // Analysis is at full strength; the engine's own move and pondering play at the level set.
    const SearchResult result =
        activity == Activity::ANALYZING
            ? search_with_limits(game.game_position, game.side_to_move, game.last_move, game.game_ply, limits)
            : search_at_strength(game.game_position, game.side_to_move, game.last_move, game.game_ply, limits);
    running.finished = true;
    if (running.stat_requested.exchange(false)) print_stat01();
    if (const int cores = running.cores.exchange(0); cores > 0) {
        cecp_settings.cores = cores;
        use_cores(cores);
    }
    if (activity != Activity::THINKING && !running.ponder_hit && !search_stop_request) wait_for_stop();
    end_search();
    std::fflush(stdout);
    if (result.searched) game.last_score = result.score;
    note_search_result(result.searched, result.score);
    return result;
}

// Plays the search's move; false when there is none (the result is claimed).
// The reply expected after it comes from the line of its move as the search
// left it (engine.h).
bool play_reply(const SearchResult& result) {
    if (result.best == NO_MOVE) {
        claim_result();
        return false;
    }
    expected_move = expected_reply(result.best, running.pv, running.pv_length);
    play_game_move(result.best);
    std::printf("move %s\n", player_move_text(result.best).c_str());
    std::fflush(stdout);
    cecp.has_replied = true;
    return true;
}

// The move pondered on is played: the search goes on as the engine's own
// move, its clock (as the last "time" gave it) counted from the start of the
// pondering, the time searched so far taken as spent.
void take_ponder_hit() {
    ponder_hit(move_clock(running.start_ms));
    running.activity = Activity::THINKING;
    running.ponder_hit = true;
    if (running.finished) search_stop_request = true;
}

bool names_ponder_move(std::string_view word, const std::string& line) {
    // Read from the text alone: the search is working on the game's board.
    std::string text(move_text_of(word, line)), name = player_move_text(running.ponder_move);
    for (std::string* s : {&text, &name})
        for (char& c : *s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return !text.empty() && text == name;
}

// Lines that change nothing a running search depends on.
bool harmless(std::string_view word) {
    static const char* const WORDS[] = {"accepted", "rejected", "computer", "name", "rating", "ics",
                                        "random",   "bk",       "draw",     "otim", "hard"};
    for (const char* w : WORDS)
        if (word == w) return true;
    return false;
}

// Lines after which the engine's own search must not play its move.
bool ends_thinking(std::string_view word) {
    static const char* const WORDS[] = {"new", "force", "result", "setboard", "undo", "remove", "quit", "analyze", "exit"};
    for (const char* w : WORDS)
        if (word == w) return true;
    return false;
}

void print_ponder_or_analysis_hint() {
    const Move m = running.activity == Activity::PONDERING ? running.ponder_move : running.analysis_best.load();
    if (m == NO_MOVE) return;
    std::string out = "Hint: ";
    append_move(out, m);
    out += '\n';
    std::fputs(out.c_str(), stdout);
}

// Takes the clock sent while pondering, for a ponder hit.
void take_time(const std::string& line) {
    const std::vector<std::string> words = words_of(line);
    int64_t ms = 0;
    if (words.size() > 1 && read_clock_ms(words[1], 10, ms)) {
        player.clock_ms = ms;
        player.clock_known = true;
    }
}

}  // namespace

MoveClock move_clock(int64_t start_ms) {
    MoveClock clock;
    clock.start_ms = start_ms;
    if (player.move_time_ms > 0) {
        // The margin the plan keeps of a clock, kept of the fixed time too.
        clock.move_time_ms = player.move_time_ms;
        clock.overhead_ms = clock_margin_ms(player.move_time_ms);
    } else if (!player.clock_known) {
        // Nothing counts such a clock down, so every move is the first.
        clock.time_ms = UNTIMED_CLOCK_MS;
        clock.moves_to_go = UNTIMED_CONTROL_MOVES;
        clock.most_ms = UNTIMED_MOST_MS;
    } else {
        const int per_control = player.moves_per_control;
        clock.time_ms = player.clock_ms;
        clock.inc_ms = player.increment_ms;
        clock.moves_to_go = per_control > 0 ? per_control - (game.plies_played / 2) % per_control : 0;
    }
    return clock;
}

bool player_during_search(std::string_view word, const std::string& line) {
    const Activity activity = running.activity;
    const bool thinking = activity == Activity::THINKING;
    if (word == ".") {
        request_stat01();
        return true;
    }
    if (word == "post" || word == "nopost") {
        player.post = word == "post";
        return true;
    }
    if (word == "cores") {
        // Taken as the search ends: the threads change between searches only.
        const std::vector<std::string> words = words_of(line);
        int64_t cores = 0;
        if (words.size() > 1 && read_whole_number(words[1], INT64_MIN, INT64_MAX, cores, 0))
            running.cores = threads_in_range(cores);
        return true;
    }
    // Behind a line that starts a search of its own, the rest wait too: they
    // belong to that search (a "?" too), except a quit.
    if (thinking && running.blocked && word != "quit") return false;
    if (word == "?") {
        if (thinking) search_stop_request = true;
        return true;
    }
    if (!thinking && word == "ping" && !running.queued) {
        // A "." before it is answered first: the search does so at its next
        // limit check, or the session as the search ends, within moments.
        for (int i = 0; running.stat_requested && i < 1000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::vector<std::string> words = words_of(line);
        std::printf("pong %s\n", words.size() > 1 ? shown(words[1]).c_str() : "");
        return true;
    }
    if (!thinking && word == "hint") {
        print_ponder_or_analysis_hint();
        return true;
    }
    if (!thinking && (harmless(word) || word == "time")) {
        if (word == "time") take_time(line);
        if (word == "hard") player.ponder = true;
        return true;
    }
    if (activity == Activity::PONDERING && !running.queued && names_ponder_move(word, line)) {
        take_ponder_hit();
        return true;
    }
    if (activity == Activity::ANALYZING && word == "easy") {
        player.ponder = false;
        return true;
    }
    running.queued = true;
    running.blocked |= word == "go" || !move_text_of(word, line).empty() || word.find("usermove") != std::string_view::npos;
    if (thinking && !ends_thinking(word)) return false;
    running.abandoned = true;
    search_stop_request = true;
    return false;
}

void engine_moves(int64_t start_ms) {
    SearchResult result = run_search(Activity::THINKING, start_ms);
    for (;;) {
        if (running.abandoned || !play_reply(result)) return;
        if (!player.ponder || cecp.force_mode || player.analyzing) return;
        const Move guess = expected_move;
        if (guess == NO_MOVE) return;
        play_game_move(guess);
        running.ponder_move = guess;
        result = run_search(Activity::PONDERING, read_steady_ms());
        if (!running.ponder_hit) {
            take_back(1);
            return;
        }
    }
}

void analyze_position() {
    running.analysis_best = NO_MOVE;
    run_search(Activity::ANALYZING, read_steady_ms());
}

void use_cores(int cores) {
    const int made = set_search_threads(cores);
    // Fewer are those that could be started (no memory for another's stack).
    if (made < cores) std::printf("telluser %d threads cannot all be started; searching with %d\n", cores, made);
}

void print_hint() {
    if (expected_move == NO_MOVE) return;
    std::string out = "Hint: ";
    append_move(out, expected_move);
    out += '\n';
    std::fputs(out.c_str(), stdout);
}

void forget_hint() { expected_move = NO_MOVE; }

void stat01_between_searches() {
    if (player.analyzing) running.stat_carried = true;
}

void answer_carried_stat01() {
    if (running.stat_carried.exchange(false)) print_stat01();
}

}  // namespace korvan
