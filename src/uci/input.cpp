// The input reader: a second thread that reads standard input during searches,
// so "stop" and "isready" are answered at once. The search itself stays on the
// session's thread and sees the stop only through search_stop_request.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

#include "search/search.h"
#include "uci/uci.h"

namespace korvan {

namespace {

// Longer lines are cut here; a game of a thousand moves fits easily.
constexpr size_t MAX_LINE_LENGTH = 1 << 16;

struct InputState {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<InputLine> lines;
    bool searching = false;
    bool ended = false;
};

// Never destroyed: the reader may still be blocked in read() when the process
// ends.
InputState& state() {
    static InputState* s = new InputState;
    return *s;
}

// The command word, split off as the session splits the line.
std::string_view first_word(std::string_view line) {
    size_t start = 0;
    while (start < line.size() && separates_words(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !separates_words(line[end])) ++end;
    return line.substr(start, end - start);
}

// What a line does to a running search: true when it is used up by it.
bool take_during_search(InputState& s, std::string_view word) {
    if (word == "isready") {
        std::fputs("readyok\n", stdout);
        return true;
    }
    if (word == "stop" || word == "ponderhit") {
        search_stop_request.store(true);
        s.changed.notify_all();
        return true;
    }
    if (word == "quit") {
        search_stop_request.store(true);
        s.changed.notify_all();
    }
    return false;
}

void deliver(std::string& text) {
    InputState& s = state();
    const int64_t arrival = read_steady_ms();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.searching && take_during_search(s, first_word(text))) return;
    s.lines.push_back(InputLine{text, arrival});
    s.changed.notify_all();
}

void read_input() {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd fd{0, POLLIN, 0};
            (void)poll(&fd, 1, -1);
            continue;
        }
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                deliver(pending);
                pending.clear();
            } else if (pending.size() < MAX_LINE_LENGTH) {
                pending += buffer[i];
            }
        }
    }
    if (!pending.empty()) deliver(pending);
    // The end of input counts as "quit".
    std::string quit = "quit";
    deliver(quit);
    InputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.ended = true;
    s.changed.notify_all();
}

}  // namespace

void start_input_reader() { std::thread(read_input).detach(); }

bool next_input_line(InputLine& line) {
    InputState& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&] { return !s.lines.empty() || s.ended; });
    if (s.lines.empty()) return false;
    line = std::move(s.lines.front());
    s.lines.pop_front();
    return true;
}

void begin_search() {
    InputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.searching = true;
    search_stop_request.store(false);
    // Up to the next "go": what follows it belongs to that search.
    for (auto it = s.lines.begin(); it != s.lines.end();) {
        const std::string_view word = first_word(it->text);
        if (word == "go") break;
        if (take_during_search(s, word)) it = s.lines.erase(it);
        else ++it;
    }
}

void end_search() {
    InputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.searching = false;
}

void wait_for_stop() {
    InputState& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&] { return search_stop_request.load() || s.ended; });
}

}  // namespace korvan
