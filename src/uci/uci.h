// UCI front end: the engine speaks the Universal Chess Interface for the rest
// of the run once a front end has said "uci" first.
#pragma once

#include <cstdint>
#include <string>

namespace korvan {

// Runs the UCI session until "quit" or the end of input; returns the exit
// status. greeted: the first line, "uci", has been read already (after the
// xboard banner and prompt), so the session answers it first, on a fresh line.
int uci_loop(bool greeted);

// ---- Input ------------------------------------------------------------------------

// The words of a command line are separated by any white space: blank, tab,
// carriage return, line feed, vertical tab and form feed alike.
bool separates_words(char c);

// A line from the front end and when it arrived (read_steady_ms).
struct InputLine {
    std::string text;
    int64_t arrival_ms;
};

// Starts the thread that reads standard input. While a search runs it answers
// "isready" itself and turns "stop", "ponderhit", "quit" and the end of input
// into search_stop_request; every other line waits in order for the session.
// False when no thread can be started: then the session's own thread reads
// the input, with the same effects, and during a search at every limit check.
bool start_input_reader();
// The next line for the session; false once the input has ended and every
// line has been taken.
bool next_input_line(InputLine& line);
// Brackets a search: lines already waiting that would have stopped it count
// as if they had arrived during it.
void begin_search();
void end_search();
// Waits until the search is asked to stop (for "go infinite", whose bestmove
// must wait for "stop" even when the depth limit came first).
void wait_for_stop();

// ---- Commands ------------------------------------------------------------------

// Carries out one UCI command line that arrived at arrival_ms; false on "quit".
bool handle_uci_command(const std::string& line, int64_t arrival_ms);

}  // namespace korvan
