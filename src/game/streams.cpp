// The standard streams: blocking whatever the parent handed over, output that
// never loses a line, and input that ends only at its true end.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "game/state.h"

namespace korvan {

namespace {

// The non-blocking flag belongs to the open pipe, which the parent may share.
void clear_non_blocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Waits until fd is ready; false when it never can be (a closed descriptor).
bool wait_until_ready(int fd, short events) { return wait_for_stream(fd, events, -1) == StreamWait::READY; }

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Standard output's writer: all of the data, waiting whenever a reader is slow
// and the pipe was made non-blocking again by someone who shares it.
ssize_t write_everything(void*, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(STDOUT_FILENO, data + done, size - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && (errno == EINTR || (would_block(errno) && wait_until_ready(STDOUT_FILENO, POLLOUT)))) {
            continue;
        } else {
            return done > 0 ? ssize_t(done) : -1;
        }
    }
    return ssize_t(done);
}

}  // namespace

StreamWait wait_for_stream(int fd, short events, int timeout_ms) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = poll(&entry, 1, timeout_ms);
        if (ready > 0) return entry.revents & POLLNVAL ? StreamWait::BROKEN : StreamWait::READY;
        if (ready == 0) return StreamWait::TIMEOUT;
        if (errno != EINTR) return StreamWait::BROKEN;
    }
}

void prepare_standard_streams() {
    clear_non_blocking(STDIN_FILENO);
    clear_non_blocking(STDOUT_FILENO);
    const cookie_io_functions_t writer{nullptr, write_everything, nullptr, nullptr};
    if (std::FILE* out = fopencookie(nullptr, "w", writer)) stdout = out;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

// As fgets reads a line (a NUL byte is data like any other), but a stream that
// would block is waited for instead of ending the line or the input.
int read_command_line(char* line, int size) {
    int length = 0;
    for (;;) {
        errno = 0;
        const int c = std::getc(stdin);
        if (c == EOF) {
            if (!std::feof(stdin) && (errno == EINTR || (would_block(errno) && wait_until_ready(STDIN_FILENO, POLLIN)))) {
                std::clearerr(stdin);
                continue;
            }
            line[length] = '\0';
            return length;  // end of input, or a read error: a last unended line still counts
        }
        line[length++] = char(c);
        if (c == '\n' || length == size - 1) {
            line[length] = '\0';
            return length;
        }
    }
}

}  // namespace korvan
