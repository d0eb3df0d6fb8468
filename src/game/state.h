// Game floor: the engine's process-wide state, the settings, the game and its
// key history, which the search, the book and the front ends share. May
// include board/ and eval/.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace korvan {

constexpr int KEY_HISTORY_SIZE = 1024;

// The engine's name as the front ends show it, and the build's width.
constexpr const char* ENGINE_NAME = "Korvan 0164 JA";
constexpr const char* BUILD_WIDTH = KORVAN_32BIT ? "32-bit" : "64-bit";

// The transposition table's size in megabytes ("memory", UCI "Hash") is kept
// within these.
constexpr int32_t MIN_MEMORY_MB = 1;
constexpr int32_t MAX_MEMORY_MB = 2047;

struct EngineSettings {
    int32_t max_depth = 96;
    int32_t memory_mb = 64;
    int32_t cores = 1;
    int32_t time_left_cs = 0;
    int32_t increment_s = 0;
    int32_t move_time_budget_ms = 0;
    // Command-line --keep-clock: xboard searches stop inside an iteration
    // before they overrun the clock.
    bool keep_clock = false;
};

struct GameState {
    Position game_position{};
    int32_t side_to_move = WHITE;
    int32_t game_ply = 0;
    Move last_move = NO_MOVE;
    int32_t last_score = 0;
    bool force_mode = false;
    bool xboard_mode = false;
    bool has_replied = false;
};

extern EngineSettings settings;
extern GameState game;
// Entry p: key of the position after p half-moves since the last setup;
// entries above game_ply belong to the search line.
extern PositionKey KeyHistory[KEY_HISTORY_SIZE];

// Records the current position's key; a game longer than the history goes on
// without it.
void store_current_key();

// Plays m for the side to move on the game board and hands the move over.
void play_in_game(Move m);

// ---- Standard streams ----------------------------------------------------------

// Makes standard input and output blocking and unbuffered, with output that
// waits for a slow reader rather than losing what it writes. Run once at start.
void prepare_standard_streams();

// Reads one command line (at most size - 1 characters, its line end included)
// into line, waiting for input however the stream was opened. False only at
// the end of input with nothing read.
bool read_command_line(char* line, int size);

}  // namespace korvan
