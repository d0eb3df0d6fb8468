// Engine floor: what the faces do alike, done once: the start-up, the
// transposition table's size and creation, a new game, the checks of the
// moves and positions a front end hands over, the reply expected after the
// engine's move, and the reading of mate scores. May include every floor
// below (board/, eval/, game/, book/, search/); the faces build on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/types.h"
#include "eval/eval.h"
#include "game/state.h"

namespace korvan {

// The engine's name as the front ends show it, and the build's width.
constexpr const char* ENGINE_NAME = "Korvan 0164 JA";
constexpr const char* BUILD_WIDTH = KORVAN_32BIT ? "32-bit" : "64-bit";

// ---- Start-up ----------------------------------------------------------------

// Blocking, unbuffered standard streams, the attack tables, the transposition
// table of the default size, the book and the start position, set up silently.
void start_engine();

// Ends and joins every thread the session started, the search's helpers and
// the input reader, as the session ends (after "quit" or the end of input).
void end_engine();

// ---- The transposition table ---------------------------------------------------

// A table size in megabytes kept within MIN_MEMORY_MB..MAX_MEMORY_MB.
int32_t clamp_memory_mb(int64_t mb);

// Sets the table's size (clamped) and makes it afresh, empty. map_now: its
// memory is mapped at once, before any clock runs, so that the searches after
// it do not stall on page faults. Never called while a search runs.
void set_table_size(int64_t mb, bool map_now);

// What a table size of memory_mb (within its range) gives: the table's
// entries, the memory they take, and the other sizes that give the same
// table (the size is a power of two of entries, counted at TT_SIZING_BYTES
// each, kept in 16).
std::string table_description(int32_t memory_mb);
// The table's size, when it is smaller than the size set asks for (its
// allocation failed), in the setting's megabytes; "" when it is not.
std::string table_shortfall();

// Empties the table, keeping its size (a table that could not be had at the
// size asked for is tried again); map_now as above.
void empty_table(bool map_now);

// Mate scores in the table count from the root entry of the search that
// stored them, and under the fixed root every search of a game starts at the
// same entry, though a move or more further on: after a search that found a
// mate, the next one starts from an empty table, so that the distances it
// reports are its own. Before each search of the game forget_carried_mates;
// after it note_search_result (searched: false when the book gave the move).
void forget_carried_mates();
void note_search_result(bool searched, int score);

// ---- The game ------------------------------------------------------------------

// Starts the game at p with side to move and the move that led to it (the
// source of an en passant capture, or NO_MOVE), no half-move played, its
// positions to be kept in the key history as layout has them.
void start_game(const Position& p, int side, Move last_move, HistoryLayout layout);

// ---- What a front end hands over ---------------------------------------------------

// The legal move of the game's position that coordinate text names ("e2e4",
// promotions to any piece as "e7e8n", "e7e8N" or "e7e8=n"), or NO_MOVE.
// Castling that the rules allow is taken even where the move generator,
// stricter than the rules, would not castle, and castling may be written as
// the king taking its own rook (e1h1 for e1g1, e8a8 for e8c8).
Move legal_move_named(std::string_view text);

// Whether the search can play m in the game's position. The modern search
// plays every legal move; the reference search only those its generator
// makes, so a legal move it does not make (an under-promotion, castling with
// the rook's square attacked) is taken from a front end but never searched.
bool searchable_move(Move m, bool modern);

// Whether a FEN holds only what a FEN may: piece letters, digits and rank
// separators in its placement, w or b (W, B) as the side to move, and no NUL
// byte anywhere. The player mode and UCI refuse any other; the default
// mode's setboard skips or keeps what it cannot read.
bool fen_letters_known(std::string_view fen);

// A position the searches can work on: one king each, no pawn on the first
// or last rank, and the side that has just moved (not side) not in check.
bool playable(const Position& p, int side);

// The board keeps no en passant square: captures en passant follow from the
// previous move. A FEN's en passant field therefore becomes the double step
// that made it, when the board agrees (the pawn on its fourth rank, both
// squares it crossed empty); otherwise NO_MOVE.
Move double_step_before(const Position& p, int side, std::string_view field);

// The castling rights of p that its king and rook on their home squares back.
uint64_t backed_castling_rights(const Position& p);

// ---- The expected reply ------------------------------------------------------------

// The move expected from the opponent once the engine plays best in the
// game's position, which UCI's bestmove names as its ponder move and the
// player mode ponders on and gives as its hint: the second move of line (the
// search's best line, of length moves, starting with best) when its first
// two moves are legal; else the table's move after best when the table
// proved it there (an exact or a lower-bound entry), it is legal and its
// position repeats none of the line's (extract_pv); NO_MOVE when neither
// gives one. The game is unchanged on return.
Move expected_reply(Move best, const Move* line, int length);

// ---- Mate scores -----------------------------------------------------------------

// Scores beyond this are mates: a side mated at key-history ply p scores
// p - MATE_SCORE.
constexpr int MATE_BOUND = MATE_SCORE - KEY_HISTORY_SIZE;

constexpr bool is_mate_score(int score) { return score > MATE_BOUND || score < -MATE_BOUND; }

// A search's score at the root of ply root_ply in moves to mate: positive when
// the side to move mates, negative when it is mated, 0 for no mate score. A
// mate carried over in the table from a search with another root may count
// from that root: its distance may be stale, but it is never less than one
// move, and its sign is the position's own.
int mate_in_moves(int score, int root_ply);

}  // namespace korvan
