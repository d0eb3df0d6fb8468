// Fuzz harness: the first line of the input as the FEN of a "setboard" line,
// every further line as the text of a received move, made as the game makes
// it. Every position reached must be a sound board whose generated moves read
// back from their own text and make and unmake cleanly; the evaluation and the
// board display run on each.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"

using namespace korvan_fuzz;

namespace {

// Generates, shows and evaluates the position. Every generated move must read
// back from its text, and make and unmake cleanly with the key kept. KEY is
// checked from the key of the position as computed: a FEN's en passant term,
// or a trusted move that took a piece of its own side, leaves KEY apart from it.
void exercise(Position& p, int side, Move previous) {
    const PositionKey kept_key = p.words[KEY];
    p.words[KEY] = compute_key(p, side, previous);
    MoveList list;
    const int count = generate_moves(p, list, side, previous, 0);
    for (int i = 0; i < count; ++i) {
        char text[6];
        move_to_text(list[i], text);
        if (!same_move(parse_move(text, p.squares, side, p.words[CASTLING] & 15), list[i])) __builtin_trap();
        const Position before = p;
        make_move(p, list[i], side, 1, previous);
        if (!sound_board(p) || p.words[KEY] != compute_key(p, other_side(side), list[i])) __builtin_trap();
        unmake_move(p, list[i], side, 1, before.words[KEY]);
        if (std::memcmp(&before, &p, sizeof p) != 0) __builtin_trap();
    }
    p.words[KEY] = kept_key;
    (void)evaluate(p, p.squares, side, 1, 0);
    (void)in_check(p, side);
    print_board(p);
}

// The next line of the input, cut as the engine cuts command lines.
bool next_line(const uint8_t*& data, const uint8_t* end, char* line, size_t room) {
    if (data == end) return false;
    size_t n = 0;
    while (data != end && n + 1 < room) {
        const char c = char(*data++);
        line[n++] = c;
        if (c == '\n') break;
    }
    line[n] = '\0';
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* const end = data + size;
    char line[LINE_BUFFER_SIZE - 9] = "";
    if (!next_line(data, end, line, sizeof line)) return 0;
    Position p;
    int side = WHITE;
    if (!parse_fen(line, p, side)) return 0;
    if (!sound_board(p)) __builtin_trap();
    exercise(p, side, NO_MOVE);

    // Received moves are trusted as the game trusts them, and the board they
    // leave must stay sound.
    Move previous = NO_MOVE;
    for (int ply = 0; ply < 64 && next_line(data, end, line, sizeof line); ++ply) {
        const Move m = parse_move(line, p.squares, side, p.words[CASTLING] & 15);
        if (!received_move_fits(p, side, m)) continue;
        make_move(p, m, side, 1, previous);
        if (!sound_board(p)) __builtin_trap();
        previous = m;
        side = other_side(side);
        exercise(p, side, previous);
    }
    return 0;
}
