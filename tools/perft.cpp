// Counts the leaves of the legal move tree of a position through the engine's
// own move generator and make/unmake.
//
//   perft "<FEN>" <depth> [--divide] [--rules] [--chess960]
//
// --divide also lists the count below each root move; --rules counts the
// moves by the rules of chess (every promotion, castling whatever attacks the
// rook), as the modern search plays them, instead of the reference generator's;
// --chess960 reads the castling field as a Chess960 game's (Shredder-FEN or
// X-FEN) and castles as Chess960 does.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/notation.h"

using namespace korvan;

namespace {

int usage(const char* message) {
    std::fprintf(stderr, "perft: %s\nusage: perft \"<FEN>\" <depth 1-20> [--divide] [--rules] [--chess960]\n", message);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 6) return usage("expected a FEN and a depth");
    bool divide = false, rules = false, chess960 = false;
    for (int i = 3; i < argc; ++i) {
        if (!divide && std::strcmp(argv[i], "--divide") == 0) divide = true;
        else if (!rules && std::strcmp(argv[i], "--rules") == 0) rules = true;
        else if (!chess960 && std::strcmp(argv[i], "--chess960") == 0) chess960 = true;
        else return usage("unknown option");
    }
    const auto count = rules ? perft_by_rules : perft;
    char* end = nullptr;
    errno = 0;
    const long depth = std::strtol(argv[2], &end, 10);
    if (errno || end == argv[2] || *end != '\0' || depth < 1 || depth > 20) return usage("bad depth");

    if (std::strlen(argv[1]) >= size_t(LINE_BUFFER_SIZE)) return usage("FEN too long");
    Position p;
    int side = WHITE;
    CastlingRooks rooks = ORDINARY_CASTLING_ROOKS;
    bool all_read = true;
    if (chess960 ? !parse_chess960_fen(argv[1], p, side, rooks, all_read) : !parse_fen(argv[1], p, side))
        return usage("bad FEN");
    if (!all_read) return usage("bad FEN: a castling right without its king and rook");
    set_castling_rooks(rooks);
    if (population_count(p.words[WHITE] & p.words[KING]) != 1 || population_count(p.words[BLACK] & p.words[KING]) != 1)
        return usage("bad FEN: each side needs exactly one king");

    const auto start = std::chrono::steady_clock::now();
    uint64_t leaves = 0;
    if (divide && depth > 1) {
        MoveList list;
        const int moves = rules ? generate_legal_moves(p, side, NO_MOVE, list) : generate_moves(p, list, side, NO_MOVE, 0);
        for (int i = 0; i < moves; ++i) {
            make_move(p, list[i], side, 0, NO_MOVE);
            const uint64_t below = count(p, other_side(side), list[i], int(depth) - 1);
            unmake_move(p, list[i], side, 0, 0);
            char text[6];
            move_to_text(list[i], text);
            std::printf("%s %llu\n", text, (unsigned long long)below);
            leaves += below;
        }
    } else {
        leaves = count(p, side, NO_MOVE, int(depth));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("leaves %llu\ntime %.3f s\nleaves/s %.0f\n", (unsigned long long)leaves, seconds,
                seconds > 0 ? double(leaves) / seconds : 0.0);
    return 0;
}
