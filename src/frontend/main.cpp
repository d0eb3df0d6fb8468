// The program: xboard by default, UCI when the front end opens with "uci" or
// when started with --uci.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "frontend/frontend.h"
#include "frontend/player.h"
#include "uci/uci.h"

namespace {

// Returns 2 so that main can hand the result straight back as the exit status; the text goes to
// standard error, which leaves standard output to the protocols.
int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--uci | --keep-clock | --player]\n"
                 "  (none)        xboard protocol; switches to UCI if the first command is \"uci\"\n"
                 "  --uci         UCI protocol from the start, without the xboard banner\n"
                 "  --keep-clock  xboard protocol, but a search stops inside an iteration\n"
                 "                before it overruns the clock\n"
                 "  --player      xboard protocol as graphical front ends speak it: input read\n"
                 "                while thinking, ping, analysis, pondering, hints, options,\n"
                 "                thinking lines in post mode, and the clock guard; switches\n"
                 "                to UCI, too, if the first command is \"uci\"\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool uci = false;
    // Options add up in any order and none undoes another: with both --uci and --player the UCI
    // branch below is taken. An unknown word returns before the engine is started, so there is
    // nothing to end.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--uci") == 0) uci = true;
        else if (std::strcmp(argv[i], "--keep-clock") == 0) korvan::xboard_settings.keep_clock = true;
        else if (std::strcmp(argv[i], "--player") == 0) korvan::player.enabled = korvan::xboard_settings.keep_clock = true;
        else return usage(argv[0]);
    }
    int status;
    if (uci) {
        // Started here because command_loop, on the other branch, does its own start-up.
        korvan::start_engine();
        std::signal(SIGINT, SIG_IGN);
        status = korvan::uci_loop(false);
    } else {
        status = korvan::command_loop();
        // SWITCH_TO_UCI is -1, a signal between the loops, so the UCI session's own status
        // replaces it before main returns.
        if (status == korvan::SWITCH_TO_UCI) status = korvan::uci_loop(true);
    }
    korvan::end_engine();
    return status;
}
