// Clock benchmark: how far a UCI search runs past its budget. The engine plays
// itself through its UCI mode at a fixed time control, with the clocks kept
// here from the wall time between sending "go" and reading "bestmove" (so the
// pipe's latency counts too), and every move's time is compared with the
// budget the engine worked out for it: the soft limit (no new iteration after
// it) and the hard limit (the search stops there).
//
//   clock_bench ENGINE BASE_MS INC_MS [MOVES]
//
// Prints the median and worst time past each limit over MOVES moves (default
// 300), how often the hard limit was passed by more than the clock margin,
// and any loss on time.
//
//   clock_bench ENGINE --stop [SAMPLES]
//
// Measures instead how long "stop" takes to bring the bestmove during
// "go infinite".
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "search/search.h"

using namespace korvan;

namespace {

// A few openings, so the games do not repeat one another.
const char* const OPENINGS[] = {
    "", "e2e4 e7e5 g1f3 b8c6", "d2d4 d7d5 c2c4 e7e6", "e2e4 c7c5 g1f3 d7d6", "c2c4 g8f6 b1c3 e7e5",
    "e2e4 e7e6 d2d4 d7d5", "d2d4 g8f6 c2c4 g7g6", "g1f3 d7d5 g2g3 c7c5",
};
constexpr int MAX_GAME_PLIES = 160;

struct Engine {
    FILE* to;
    FILE* from;
    pid_t pid;
};

Engine start_engine(const char* path) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::exit(2);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execl(path, path, "--uci", static_cast<char*>(nullptr));
        std::perror(path);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    Engine e{fdopen(in[1], "w"), fdopen(out[0], "r"), pid};
    setvbuf(e.to, nullptr, _IOLBF, 0);
    return e;
}

// Reads until a line starting with prefix; returns that line.
std::string wait_for(Engine& e, const char* prefix) {
    char line[1 << 16];
    const size_t n = std::char_traits<char>::length(prefix);
    while (std::fgets(line, sizeof line, e.from)) {
        if (std::string(line).compare(0, n, prefix) == 0) {
            std::string s(line);
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            return s;
        }
    }
    std::fprintf(stderr, "clock_bench: the engine ended before \"%s\"\n", prefix);
    std::exit(1);
}

double percentile(std::vector<int64_t> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return double(v[size_t(q * double(v.size() - 1))]);
}

// Time from sending "stop" during "go infinite" to reading "bestmove".
int measure_stop(const char* path, int samples) {
    Engine e = start_engine(path);
    std::fprintf(e.to, "uci\n");
    wait_for(e, "uciok");
    std::vector<int64_t> latency;
    for (int i = 0; i < samples; ++i) {
        std::fprintf(e.to, "position startpos%s%s\ngo infinite\n", i % 8 ? " moves " : "",
                     OPENINGS[i % (sizeof OPENINGS / sizeof *OPENINGS)]);
        wait_for(e, "info depth 4");
        usleep(useconds_t(20000 + 37000 * (i % 7)));  // stop at varied points of the tree
        const int64_t start = read_steady_ms();
        std::fprintf(e.to, "stop\n");
        wait_for(e, "bestmove");
        latency.push_back(read_steady_ms() - start);
    }
    std::fprintf(e.to, "quit\n");
    std::fclose(e.to);
    waitpid(e.pid, nullptr, 0);
    std::printf("stop during go infinite, %d samples: median %.0f ms, worst %.0f ms\n", samples,
                percentile(latency, 0.5), percentile(latency, 1));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[2]) == "--stop") return measure_stop(argv[1], argc > 3 ? std::atoi(argv[3]) : 50);
    if (argc < 4) {
        std::fprintf(stderr, "usage: clock_bench ENGINE BASE_MS INC_MS [MOVES]\n       clock_bench ENGINE --stop [SAMPLES]\n");
        return 2;
    }
    const int64_t base = std::atoll(argv[2]), inc = std::atoll(argv[3]);
    const int moves_wanted = argc > 4 ? std::atoi(argv[4]) : 300;
    Engine e = start_engine(argv[1]);
    std::fprintf(e.to, "uci\n");
    wait_for(e, "uciok");

    std::vector<int64_t> past_soft, past_hard, used;
    int over_margin = 0, time_losses = 0, games = 0;
    while (int(used.size()) < moves_wanted) {
        std::string moves = OPENINGS[games % (sizeof OPENINGS / sizeof *OPENINGS)];
        int plies = moves.empty() ? 0 : int(std::count(moves.begin(), moves.end(), ' ')) + 1;
        int64_t clock[2] = {base, base};
        ++games;
        std::fprintf(e.to, "ucinewgame\nsetoption name OwnBook value false\n");
        for (; plies < MAX_GAME_PLIES && int(used.size()) < moves_wanted; ++plies) {
            const int side = plies % 2;
            const ClockBudget budget = plan_clock_budget(clock[side], inc, 0);
            std::fprintf(e.to, "position startpos%s%s\nisready\n", moves.empty() ? "" : " moves ", moves.c_str());
            wait_for(e, "readyok");
            const int64_t start = read_steady_ms();
            std::fprintf(e.to, "go wtime %lld btime %lld winc %lld binc %lld\n", (long long)clock[0],
                         (long long)clock[1], (long long)inc, (long long)inc);
            const std::string best = wait_for(e, "bestmove");
            const int64_t elapsed = read_steady_ms() - start;
            used.push_back(elapsed);
            past_soft.push_back(elapsed - budget.soft_ms);
            past_hard.push_back(elapsed - budget.hard_ms);
            const int64_t margin = clock_margin_ms(clock[side]);
            if (elapsed - budget.hard_ms > margin) ++over_margin;
            clock[side] -= elapsed;
            if (clock[side] < 0) {
                ++time_losses;
                break;
            }
            clock[side] += inc;
            const std::string move = best.substr(9);
            if (move.empty() || move == "0000") break;
            moves += (moves.empty() ? "" : " ") + move;
        }
    }
    std::fprintf(e.to, "quit\n");
    std::fclose(e.to);
    waitpid(e.pid, nullptr, 0);

    std::printf("time control %lld+%lld ms: %zu moves in %d games\n", (long long)base, (long long)inc, used.size(),
                games);
    std::printf("time per move      median %6.0f ms  worst %6.0f ms\n", percentile(used, 0.5), percentile(used, 1));
    std::printf("past the soft limit median %5.0f ms  worst %6.0f ms\n", percentile(past_soft, 0.5),
                percentile(past_soft, 1));
    std::printf("past the hard limit median %5.0f ms  worst %6.0f ms\n", percentile(past_hard, 0.5),
                percentile(past_hard, 1));
    std::printf("hard limit passed by more than the margin: %d moves; losses on time: %d\n", over_margin, time_losses);
    return over_margin || time_losses ? 1 : 0;
}
