// The xboard command loop and the settings commands.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/notation.h"
#include "engine/engine.h"
#include "game/state.h"
#include "xboard/xboard.h"

namespace korvan {

namespace {

void write_features() {
    write_common_features();
    // The last feature line: done=1 tells the front end that the list is complete, so the shared
    // features have to go out before it.
    std::printf("feature done=1\n");
}

// The budget is 32-bit arithmetic that wraps around on overflow (a clock or
// increment beyond any game's); unsigned arithmetic makes the wrap defined.
void compute_time_budget() {
    // A hundredth of the clock plus the whole increment. The division drops part seconds first:
    // 30050 cs with a 2 s increment gives 10 * 300 + 1000 * 2 = 5000 ms, and under 100 cs only the
    // increment counts.
    const uint32_t ms = 10u * uint32_t(xboard_settings.time_left_cs / 100) + 1000u * uint32_t(xboard_settings.increment_s);
    xboard_settings.move_time_budget_ms = int32_t(ms);
}

}  // namespace

bool handle_command(const char* line) {
    char word[LINE_BUFFER_SIZE];
    // A blank line holds no word and is skipped without ending the session. The width of 255
    // leaves one byte for the terminator, so LINE_BUFFER_SIZE must be at least 256.
    if (std::sscanf(line, "%255s", word) != 1) return true;
    auto is = [&](const char* name) { return std::strcmp(word, name) == 0; };

    if (is("xboard")) {
        cecp.xboard_mode = true;
        // Asks the front end to wait for the features, which follow on "protover".
        std::printf("feature done=0\n");
    } else if (std::strstr(word, "protover")) {
        write_features();
    } else if (is("time")) {
        if (std::sscanf(line, "time %d", &xboard_settings.time_left_cs) != 1 && xboard_settings.level_since_time)
            xboard_settings.time_left_cs = xboard_settings.level_base_min;
        xboard_settings.level_since_time = false;
        compute_time_budget();
    } else if (is("otim")) {
        int unused;
        (void)std::sscanf(line, "otim %d", &unused);
    } else if (is("level")) {
        int moves;
        // Two numbers are enough; the increment then keeps its earlier value. The budget stays as
        // it was until the next "time".
        if (std::sscanf(line, "level %d %d %d", &moves, &xboard_settings.level_base_min, &xboard_settings.increment_s) >= 2)
            xboard_settings.level_since_time = true;
    } else if (is("new")) {
        command_new();
    } else if (is("setboard")) {
        command_setboard(line);
    } else if (is("quit")) {
        return false;
    } else if (is("random")) {
    } else if (is("force")) {
        command_force();
    } else if (is("white")) {
    } else if (is("black")) {
    } else if (is("sd")) {
        (void)std::sscanf(line, "sd %i", &cecp_settings.max_depth);
    } else if (is("memory")) {
        // Starts from the current size, so an unreadable number asks for the same size again.
        int32_t mb = settings.memory_mb;
        (void)std::sscanf(line, "memory %i", &mb);
        set_table_size(mb, xboard_settings.keep_clock);
    } else if (is("cores")) {
        (void)std::sscanf(line, "cores %i", &cecp_settings.cores);
    } else if (is("go")) {
        command_xboard_go();
    } else if (is("result")) {
        command_result(line);
    } else if (is("undo")) {
        command_undo();
    } else if (is("remove")) {
        command_remove();
    } else if (std::strstr(word, "usermove")) {
        command_usermove(line);
    } else if (is_bare_move(word)) {
        char command[LINE_BUFFER_SIZE + 16];
        std::snprintf(command, sizeof command, "usermove %s", word);
        command_usermove(command);
    }
    // Output to a pipe is buffered in blocks, so without this a reply could sit unseen while the
    // loop waits for input.
    std::fflush(stdout);
    return true;
}

int command_loop() {
    char line[LINE_BUFFER_SIZE];
    bool first_command = true;
    for (;;) {
        if (!cecp.xboard_mode) std::printf("> ");
        std::fflush(stdout);
        if (!read_command_line(line, sizeof line)) return 0;  // end of input ends the run like "quit"
        char word[LINE_BUFFER_SIZE];
        // Blank lines do not count as the first command, so "uci" after them still switches.
        if (first_command && std::sscanf(line, "%255s", word) == 1) {
            // An xboard front end never opens with "uci"; a UCI one always does.
            if (std::strcmp(word, "uci") == 0) return SWITCH_TO_UCI;
            first_command = false;
        }
        if (!handle_command(line)) return 0;
    }
}

}  // namespace korvan
