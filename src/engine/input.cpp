// Standard input for a front end that reads while it searches. A reader
// thread of its own reads it, so that the lines that matter during a search
// ("stop", "isready", ...) are taken at once; the search stays on the
// session's thread and sees a stop only through search_stop_request. When no
// thread can be started (too little address space for its stack), the
// session's thread reads the input itself: waiting for it while idle, and
// during a search at every limit check, through search_input_poll, without
// waiting. Either way the lines go through the same queue. The reader ends at
// the end of its input, or when the session ends and wakes it through a pipe
// of its own, and is joined then.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string_view>

#include "engine/input.h"
#include "game/state.h"
#include "search/search.h"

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

// Never destroyed: it outlives whatever thread still uses it as the process
// ends.
InputState& state() {
    static InputState* s = new InputState;
    return *s;
}

const InputProtocol* protocol = nullptr;

// What a line does to a running search, as the protocol says: true when it
// is used up by it. Whoever waits for a stop is woken either way.
bool take_during_search(InputState& s, const std::string& line) {
    const bool taken = protocol->during_search(first_word(line), line);
    s.changed.notify_all();
    return taken;
}

void deliver(std::string& text) {
    InputState& s = state();
    const int64_t arrival = read_steady_ms();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.searching && take_during_search(s, text)) return;
    s.lines.push_back(InputLine{text, arrival});
    s.changed.notify_all();
}

// The end of input counts as "quit".
void end_input(std::string& pending) {
    if (!pending.empty()) deliver(pending);
    std::string quit = "quit";
    deliver(quit);
    InputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.ended = true;
    s.changed.notify_all();
}

// True once standard input has something to read, or has ended (then read()
// tells which), within timeout_ms (-1: however long it takes).
bool input_ready(int timeout_ms) { return wait_for_stream(STDIN_FILENO, POLLIN, timeout_ms) != StreamWait::TIMEOUT; }

enum class ReadResult { DATA, NOTHING, END };

// One read of standard input: its complete lines are delivered, the start of
// the next one is kept in pending. A stream made non-blocking by the parent
// may have nothing yet.
ReadResult read_once(std::string& pending) {
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return ReadResult::NOTHING;
    if (n <= 0) return ReadResult::END;
    for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == '\n') {
            deliver(pending);
            pending.clear();
        } else if (pending.size() < MAX_LINE_LENGTH) {
            pending += buffer[i];
        }
    }
    return ReadResult::DATA;
}

// The reader thread, and the pipe whose other end wakes it to end.
pthread_t reader;
bool reader_running = false;
int wake_pipe[2] = {-1, -1};

// Opens the wake pipe with both ends above the standard streams' numbers: a
// standard stream that is closed would otherwise lend the pipe its number.
bool open_wake_pipe() {
    if (pipe(wake_pipe) != 0) return false;
    bool opened = true;
    for (int& end : wake_pipe) {
        if (end > STDERR_FILENO) continue;
        const int moved = fcntl(end, F_DUPFD, STDERR_FILENO + 1);
        close(end);
        end = moved;
        opened &= moved >= 0;
    }
    if (opened) return true;
    for (const int end : wake_pipe)
        if (end >= 0) close(end);
    return false;
}

// Waits until standard input has something to read, or has ended (then
// read() tells which); false once the reader is woken to end.
bool input_or_wake() {
    pollfd streams[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    for (;;) {
        const int ready = poll(streams, 2, -1);
        if (ready > 0) return streams[1].revents == 0;
        if (ready < 0 && errno != EINTR) return true;  // read() tells what is wrong
    }
}

void* read_input(void*) {
    std::string pending;
    while (input_or_wake())
        if (read_once(pending) == ReadResult::END) {
            end_input(pending);
            break;
        }
    return nullptr;
}

// ---- Input read on the session's thread ----------------------------------------------

bool polling = false;
std::string polled_pending;
bool polled_end = false;

// Everything that has arrived, without waiting for more.
void read_waiting_input() {
    while (!polled_end && input_ready(0)) {
        const ReadResult r = read_once(polled_pending);
        if (r == ReadResult::END) {
            polled_end = true;
            end_input(polled_pending);
        }
        if (r != ReadResult::DATA) return;
    }
}

// Waits for input (or its end), then reads what has arrived.
void read_next_input() {
    if (!polled_end && input_ready(-1)) read_waiting_input();
}

bool lines_waiting() {
    InputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return !s.lines.empty();
}

}  // namespace

bool separates_words(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view first_word(std::string_view line) {
    size_t start = 0;
    while (start < line.size() && separates_words(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !separates_words(line[end])) ++end;
    return line.substr(start, end - start);
}

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    for (size_t i = 0; i < line.size();) {
        if (separates_words(line[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < line.size() && !separates_words(line[end])) ++end;
        words.push_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == 0) {
            out += "\\0";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

bool start_input_reader(const InputProtocol& rules) {
    protocol = &rules;
    if (open_wake_pipe()) {
        if (pthread_create(&reader, nullptr, read_input, nullptr) == 0) {
            reader_running = true;
            return true;
        }
        close(wake_pipe[0]);
        close(wake_pipe[1]);
    }
    polling = true;
    search_input_poll = read_waiting_input;
    return false;
}

void stop_input_reader() {
    if (!reader_running) return;
    const char end = 0;
    while (write(wake_pipe[1], &end, 1) < 0 && errno == EINTR) {
    }
    pthread_join(reader, nullptr);
    reader_running = false;
    close(wake_pipe[0]);
    close(wake_pipe[1]);
}

bool next_input_line(InputLine& line) {
    if (polling)
        while (!polled_end && !lines_waiting()) read_next_input();
    InputState& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&] { return !s.lines.empty() || s.ended; });
    if (s.lines.empty()) return false;
    line = std::move(s.lines.front());
    s.lines.pop_front();
    return true;
}

bool input_waiting() {
    if (polling) read_waiting_input();
    return lines_waiting();
}

void begin_search() {
    InputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.searching = true;
    search_stop_request.store(false);
    // Up to the next search's command: what follows it belongs to that search.
    for (auto it = s.lines.begin(); it != s.lines.end();) {
        if (first_word(it->text) == protocol->search_command) break;
        if (take_during_search(s, it->text)) it = s.lines.erase(it);
        else ++it;
    }
}

void end_search() {
    InputState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.searching = false;
}

void wait_for_stop() {
    if (polling) {
        while (!search_stop_request.load() && !polled_end) read_next_input();
        return;
    }
    InputState& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&] { return search_stop_request.load() || s.ended; });
}

}  // namespace korvan
