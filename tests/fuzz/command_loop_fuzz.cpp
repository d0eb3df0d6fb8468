// Fuzz harness: arbitrary bytes as the engine's standard input, read into
// command lines by the engine's own reader and carried out one by one until
// "quit" or the end; the game board must stay sound throughout. Every search
// is held to a small depth and a small table.
#include <cstddef>
#include <cstdint>

#include "xboard/xboard.h"
#include "cecp/takeback.h"
#include "fuzz_support.h"

using namespace korvan_fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    reset_harness();
    forget_takebacks();
    std::FILE* input = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!input) return 0;
    std::FILE* const saved_stdin = stdin;
    stdin = input;
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    char line[LINE_BUFFER_SIZE];
    while (read_command_line(line, sizeof line)) {
        if (cecp_settings.max_depth > SEARCH_DEPTH_CAP) cecp_settings.max_depth = SEARCH_DEPTH_CAP;
        if (!handle_command(line)) break;
        if (!sound_board(game.game_position)) __builtin_trap();
        if (settings.memory_mb > TABLE_MEGABYTES_CAP) {
            settings.memory_mb = TABLE_MEGABYTES_CAP;
            allocate_transposition_table();
        }
    }
    stdin = saved_stdin;
    std::fclose(input);
    return 0;
}
