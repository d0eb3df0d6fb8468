// Counts the leaves of the legal move tree of a position through the engine's
// own move generator and make/unmake.
//
//   perft "<FEN>" <depth> [--divide]
//
// --divide also lists the count below each root move.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/notation.h"

using namespace korvan;

namespace {

// Returns 2 so that main can print the message and exit with a failure status in a single return
// statement.
int usage(const char* message) {
    std::fprintf(stderr, "perft: %s\nusage: perft \"<FEN>\" <depth 1-20> [--divide]\n", message);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return usage("expected a FEN and a depth");
    bool divide = false;
    if (argc == 4) {
        if (std::strcmp(argv[3], "--divide") != 0) return usage("unknown option");
        divide = true;
    }
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a stale value would make a good depth
    // look bad.
    errno = 0;
    const long depth = std::strtol(argv[2], &end, 10);
    // end == argv[2] catches text with no digits, and *end catches trailing characters: "5x" stops
    // at the x and is refused.
    if (errno || end == argv[2] || *end != '\0' || depth < 1 || depth > 20) return usage("bad depth");

    if (std::strlen(argv[1]) >= size_t(LINE_BUFFER_SIZE)) return usage("FEN too long");
    Position p;
    int side = WHITE;
    if (!parse_fen(argv[1], p, side)) return usage("bad FEN");
    // Intersecting the colour word with the KING word leaves that side's kings, so zero or two
    // kings are both refused.
    if (population_count(p.words[WHITE] & p.words[KING]) != 1 || population_count(p.words[BLACK] & p.words[KING]) != 1)
        return usage("bad FEN: each side needs exactly one king");

    const auto start = std::chrono::steady_clock::now();
    uint64_t leaves = 0;
    // At depth 1 nothing remains below the root moves, so --divide then prints just the total.
    if (divide && depth > 1) {
        MoveList list;
        const int count = generate_moves(p, list, side, NO_MOVE, 0);
        for (int i = 0; i < count; ++i) {
            make_move(p, list[i], side, 0, NO_MOVE);
            const uint64_t below = perft(p, other_side(side), list[i], int(depth) - 1);
            // The position must be back at the root before the next list entry is made, since the
            // list was generated there.
            unmake_move(p, list[i], side, 0, 0);
            char text[6];
            move_to_text(list[i], text);
            std::printf("%s %llu\n", text, (unsigned long long)below);
            leaves += below;
        }
    } else {
        leaves = perft(p, side, NO_MOVE, int(depth));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A measured time of zero prints a rate of 0 instead of dividing by it.
    std::printf("leaves %llu\ntime %.3f s\nleaves/s %.0f\n", (unsigned long long)leaves, seconds,
                seconds > 0 ? double(leaves) / seconds : 0.0);
    return 0;
}
