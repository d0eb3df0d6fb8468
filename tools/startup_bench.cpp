// Start-up benchmark: how long the engine takes from being started to its
// banner. Each run starts ENGINE with its standard input and output on pipes,
// reads until the banner's name line ("Korvan ...") has arrived, sends "quit"
// and waits for the process to end.
//
//   startup_bench ENGINE [RUNS]
//
// Prints each run's time to the banner and to the end of the process, then
// the medians (RUNS default 21). Pin it to one processor (taskset) for
// figures that compare.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One start: the times to the banner and to the process's end, in ms.
bool time_one_start(const char* engine, double& to_banner, double& to_exit) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return false;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        close(to_child[0]), close(to_child[1]), close(from_child[0]), close(from_child[1]);
        execl(engine, engine, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    std::string_view wanted = "Korvan ";
    std::vector<char> seen;
    bool found = false;
    char buffer[4096];
    while (!found) {
        const ssize_t n = read(from_child[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.insert(seen.end(), buffer, buffer + n);
        found = std::search(seen.begin(), seen.end(), wanted.begin(), wanted.end()) != seen.end();
    }
    to_banner = milliseconds_since(start);
    const char quit[] = "quit\n";
    const bool written = write(to_child[1], quit, sizeof quit - 1) == ssize_t(sizeof quit - 1);
    close(to_child[1]);
    while (read(from_child[0], buffer, sizeof buffer) > 0) {
    }
    close(from_child[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    to_exit = milliseconds_since(start);
    return found && written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    if (argc < 2 || argc > 3 || runs < 1) {
        std::fprintf(stderr, "usage: startup_bench ENGINE [RUNS]\n");
        return 2;
    }
    std::vector<double> banners, exits;
    for (int r = 0; r < runs; ++r) {
        double to_banner = 0, to_exit = 0;
        if (!time_one_start(argv[1], to_banner, to_exit)) {
            std::fprintf(stderr, "startup_bench: %s did not start and quit cleanly\n", argv[1]);
            return 1;
        }
        std::printf("run %d  banner %.2f ms  exit %.2f ms\n", r + 1, to_banner, to_exit);
        banners.push_back(to_banner);
        exits.push_back(to_exit);
    }
    std::printf("median banner %.2f ms\n", median(banners));
    std::printf("median exit %.2f ms\n", median(exits));
    return 0;
}
