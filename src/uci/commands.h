// The UCI session's commands, and the small text helpers they share. The
// options and their values are the engine's (engine/options.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/options.h"
#include "search/search.h"

namespace korvan {

// " wdl W D L" for a score of the game's position (empty while show_wdl is off).
std::string wdl_text(int score);
// A move as the session writes it: castling as the king taking its rook in Chess960.
std::string uci_move_text(Move m);

// Whether the last "position" was set up whole, every move of it played: a
// refused setup keeps the game before it and an illegal move cuts the moves
// short, so that the game is not the front end's, and "go" answers no move.
extern bool uci_position_taken;

std::string lower(std::string s);
// A whole decimal number (with an optional sign) within 64 bits.
bool read_number(const std::string& text, int64_t& value);
void info_string(const std::string& text);

// What a "go" line asks for. A clock not given is unlimited; one given as
// negative (a front end whose clock has run out) is empty.
struct GoRequest {
    static constexpr int64_t NOT_GIVEN = INT64_MIN;
    int64_t time[2] = {NOT_GIVEN, NOT_GIVEN};
    int64_t inc[2] = {0, 0};
    int64_t moves_to_go = 0;
    int64_t depth = DEFAULT_DEPTH_LIMIT;
    int64_t nodes = -1;
    int64_t movetime = -1;
    int64_t mate = 0;       // "mate N": stop at a mate in N moves or fewer
    bool infinite = false;  // "infinite" or "ponder": no clock, bestmove only after "stop"
    bool ponder = false;    // "ponder": "ponderhit" turns it into the timed search
    std::vector<std::string> searchmoves;  // the root moves to search, as given
};
GoRequest parse_go(const std::vector<std::string>& words);
// The search limits of a request for side, whose line arrived at arrival_ms,
// in a position with legal_moves moves to search.
SearchLimits limits_of(const GoRequest& go, int side, int64_t arrival_ms, int64_t overhead_ms, int legal_moves);

// A "ponderhit" during a ponder search: it goes on under the clock of its go
// line, which has run since the go (search.h: ponder_hit), or answers at once
// when it has finished. False when no ponder search runs.
bool take_ponderhit();

// The reporter of UCI searches (report.cpp): start_search_reports sets when
// the search began; reported_best_line points line at the best root move's
// line as the reports showed it last and returns its length (0 after a book
// move).
extern const SearchReporter UCI_REPORTER;
void start_search_reports(int64_t start_ms);
int reported_best_line(const Move*& line);

// Each takes the command line's words.
void command_uci();
void command_setoption(const std::vector<std::string>& words);
void command_position(const std::vector<std::string>& words);
// arrival_ms: when the line came in, where the clock of the search starts.
void command_go(const std::vector<std::string>& words, int64_t arrival_ms);

}  // namespace korvan
