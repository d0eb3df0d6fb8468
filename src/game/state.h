// Game floor: the engine's process-wide state, the settings, the game and its
// key history, which the search, the book and the front ends share; each
// front end keeps its own protocol's state. May include board/ and eval/.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace korvan {

constexpr int KEY_HISTORY_SIZE = 1024;
// Plies without a capture or pawn move that draw the game (the fifty-move rule).
constexpr int FIFTY_MOVE_PLIES = 100;

// Where a game's positions stand in the key history. GAME_PLY, the default
// xboard mode's: each at the entry of its half-move since the setup, so that
// the searches of a game past about 1020 plies run out of entries and hand
// over to the capture search. FIXED_ROOT, UCI's and the player mode's: every
// search starts at entry FIXED_ROOT_PLY, with the positions since the last
// capture or pawn move (the only ones that can recur; the latest
// FIXED_ROOT_PLY of them) just below it, so that a game of any length
// searches alike, and the mate scores that the table carries from one search
// to the next count from the same entry.
enum class HistoryLayout { GAME_PLY, FIXED_ROOT };
constexpr int FIXED_ROOT_PLY = 128;

// The game keeps the keys of this many of its latest positions: enough to
// place them below the fixed root again after a takeback of up to
// GAME_KEYS_KEPT - FIXED_ROOT_PLY half-moves.
constexpr int GAME_KEYS_KEPT = 2048;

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
    HistoryLayout layout = HistoryLayout::GAME_PLY;
    // Half-moves since the setup, and how many of them had been played when
    // the last capture or pawn move was (0 when none since the setup).
    int32_t plies_played = 0;
    int32_t irreversible_plies = 0;
    // The key-history entry of the game's position (the root of its
    // searches), and that of the position after its last capture or pawn
    // move, or the lowest one kept: no entry below it can recur.
    int32_t game_ply = 0;
    int32_t repetition_floor = 0;
    Move last_move = NO_MOVE;
    int32_t last_score = 0;
};

extern EngineSettings settings;
extern GameState game;
// Entry p: key of the position after p half-moves since the last setup;
// entries above game_ply belong to the search line.
extern PositionKey KeyHistory[KEY_HISTORY_SIZE];

// Records the current position's key at the game's entry; a game longer than
// the history goes on without it. The default mode does so for each move it
// receives (the search stores the root's key itself).
void store_current_key();

// Plays m for the side to move on the game board, after keeping the key of
// the position it leaves, and hands the move over.
void play_in_game(Move m);

// Sets game_ply and repetition_floor from the half-move counts as the game's
// layout has them; under the fixed root, also the entries below it, from the
// keys kept. Every change of the game (a move, a takeback, a setup) ends
// with it.
void place_game_history();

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
