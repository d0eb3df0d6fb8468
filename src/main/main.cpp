// The program, above its three faces: xboard by default, the player mode
// with --player, UCI when started with --uci or when either xboard face's
// front end opens with "uci". It picks the face, starts the engine and shows
// the xboard faces' banner. May include every folder.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "cecp/cecp.h"
#include "engine/engine.h"
#include "main/bench.h"
#include "player/player.h"
#include "uci/uci.h"
#include "xboard/xboard.h"

namespace {

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--uci | --keep-clock | --player]\n"
                 "       %s bench [reference] [HASH [THREADS [DEPTH]]]\n"
                 "  (none)        xboard protocol; switches to UCI if the first command is \"uci\"\n"
                 "  --uci         UCI protocol from the start, without the xboard banner\n"
                 "  --keep-clock  xboard protocol, but a search stops inside an iteration\n"
                 "                before it overruns the clock\n"
                 "  --player      xboard protocol as graphical front ends speak it: input read\n"
                 "                while thinking, ping, analysis, pondering, hints, options,\n"
                 "                thinking lines in post mode, and the clock guard; switches\n"
                 "                to UCI, too, if the first command is \"uci\"\n"
                 "  bench         the bench set searched with the modern search, then \"N nodes N nps\";\n"
                 "                reference: the reference search's signature\n",
                 program, program);
    return 2;
}

// The xboard faces' greeting; the player mode's searches take the threads
// "cores" asks for.
void print_banner(bool player) {
    std::printf("\n%s - xboard chess engine (%s)\n", korvan::ENGINE_NAME, korvan::BUILD_WIDTH);
    if (player)
        std::printf("one search thread until \"cores\" asks for more; book.bin is read from the working directory\n\n");
    else
        std::printf("single-threaded; book.bin is read from the working directory\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Testers' frameworks: the bench set, its node total and speed.
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) return korvan::run_bench_command(argc - 1, argv + 1);
    bool uci = false, player = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--uci") == 0) uci = true;
        else if (std::strcmp(argv[i], "--keep-clock") == 0) korvan::xboard_settings.keep_clock = true;
        else if (std::strcmp(argv[i], "--player") == 0) player = true;
        else return usage(argv[0]);
    }
    korvan::start_engine();
    int status;
    if (uci) {
        std::signal(SIGINT, SIG_IGN);
        status = korvan::uci_loop(false);
    } else {
        print_banner(player);
        std::signal(SIGINT, SIG_IGN);
        status = player ? korvan::player_loop() : korvan::command_loop();
        if (status == korvan::SWITCH_TO_UCI) status = korvan::uci_loop(true);
    }
    korvan::end_engine();
    return status;
}
