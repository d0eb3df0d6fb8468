// Game floor: the engine's process-wide state, the settings, the game and its
// key history, which the search, the book and the front ends share; each
// front end keeps its own protocol's state. May include board/ and eval/.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace korvan {

constexpr int KEY_HISTORY_SIZE = 1024;

// The transposition table's size in megabytes ("memory", UCI "Hash") is kept
// within these.
constexpr int32_t MIN_MEMORY_MB = 1;
constexpr int32_t MAX_MEMORY_MB = 2047;

constexpr int32_t DEFAULT_MEMORY_MB = 64;

// What both protocols set alike.
struct EngineSettings {
    int32_t memory_mb = DEFAULT_MEMORY_MB;  // the transposition table's size
};

// The game being played: its position, where it stands in the key history,
// and the score of the engine's last search, from the engine's side.
struct GameState {
    Position game_position{};
    int32_t side_to_move = WHITE;
    int32_t game_ply = 0;
    // The key-history entry of the position after the game's last capture or
    // pawn move (0 when none since the setup): no entry below it can recur.
    int32_t repetition_floor = 0;
    Move last_move = NO_MOVE;
    int32_t last_score = 0;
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

// Waits up to timeout_ms (-1: however long it takes) until the descriptor is
// ready for the poll events, or can never be (a closed descriptor, an error).
enum class StreamWait { READY, TIMEOUT, BROKEN };
StreamWait wait_for_stream(int fd, short events, int timeout_ms);

// Reads one command line (at most size - 1 characters, its line end included)
// into line, waiting for input however the stream was opened, and returns its
// length (a NUL byte in it is a character like any other). 0 only at the end
// of input with nothing read.
int read_command_line(char* line, int size);

}  // namespace korvan
