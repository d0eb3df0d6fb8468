// The input reader of a front end that reads its input while it searches,
// and the one way the words of a command line are split.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// ---- Words ---------------------------------------------------------------------

// The words of a command line are separated by any white space: blank, tab,
// carriage return, line feed, vertical tab and form feed alike.
bool separates_words(char c);
// The first word of a line (empty when it has none).
std::string_view first_word(std::string_view line);
std::vector<std::string> words_of(const std::string& line);
// Text from a command line as a reply shows it: a NUL byte as \0 and the
// other control characters as \xHH, so that nothing refused reads as less
// than what came (a line cut at a NUL could name a legal move).
std::string shown(std::string_view text);

// ---- Lines ---------------------------------------------------------------------

// A line from the front end and when it arrived (read_steady_ms).
struct InputLine {
    std::string text;
    int64_t arrival_ms;
};

// What the protocol does with a line while a search runs.
struct InputProtocol {
    // Called for each line that arrives during a search (and for the lines
    // already waiting when it begins), with the line's first word: answers
    // what needs no wait, sets search_stop_request where the line stops the
    // search, and returns true when the line is used up; the others wait for
    // the session in order. The end of input arrives as "quit".
    bool (*during_search)(std::string_view word, const std::string& line);
    // The command that starts a search: lines queued after it belong to the
    // search it starts, not to the one that begins.
    const char* search_command;
};

// Starts the thread that reads standard input for the protocol. False when
// no thread can be started: then the session's own thread reads the input,
// with the same effects, and during a search at every limit check.
bool start_input_reader(const InputProtocol& protocol);
// Ends the input reader and waits for it (nothing without one): the session
// is over, and the lines that come after are not read.
void stop_input_reader();
// The next line for the session; false once the input has ended and every
// line has been taken.
bool next_input_line(InputLine& line);
// Whether a line is waiting for the session (when the session's own thread
// reads the input, after reading what has arrived, without waiting).
bool input_waiting();
// Brackets a search: lines already waiting that would have stopped it count
// as if they had arrived during it.
void begin_search();
void end_search();
// Waits until the search is asked to stop (for a search whose answer must
// wait for "stop" even when its depth limit came first).
void wait_for_stop();

}  // namespace korvan
