// Evaluations per second over the positions of a data file (FEN lines, as
// tools/selfplay_data writes them): the specified score counted afresh
// (material_score), the tapered evaluation counted afresh, and the tapered
// evaluation kept move by move (tapered_after_move and its blend, for each
// legal move of each position), and the modern search's whole evaluation
// (eval/terms.h) on the tapered sums kept.
//
//   eval_speed DATA [ROUNDS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "eval/tapered.h"
#include "eval/terms.h"

using namespace korvan;

namespace {

struct Loaded {
    Position p;
    int side;
};

template <class Work>
void measure(const char* name, long evaluations_per_round, int rounds, Work work) {
    long long checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) checksum += work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-28s %8.1f M evaluations/s  (checksum %lld)\n", name,
                double(evaluations_per_round) * rounds / seconds / 1e6, checksum);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return std::fprintf(stderr, "usage: eval_speed DATA [ROUNDS]\n"), 2;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::ifstream in(argv[1]);
    std::vector<Loaded> positions;
    std::string line;
    while (std::getline(in, line) && positions.size() < 200000) {
        Loaded l{};
        if (parse_fen(line.substr(0, line.find_last_of(' ')).c_str(), l.p, l.side)) positions.push_back(l);
    }
    if (positions.empty() || rounds < 1) return std::fprintf(stderr, "eval_speed: no positions\n"), 1;
    std::vector<Move> moves;
    std::vector<uint32_t> first;
    std::vector<TaperedScore> sums;
    for (Loaded& l : positions) {
        first.push_back(uint32_t(moves.size()));
        sums.push_back(tapered_terms(l.p));
        MoveList list;
        const int count = generate_moves(l.p, list, l.side, NO_MOVE, 0);
        moves.insert(moves.end(), list, list + count);
    }
    first.push_back(uint32_t(moves.size()));
    const long n = long(positions.size());
    std::printf("%ld positions, %zu moves\n", n, moves.size());
    measure("specified, from scratch", n, rounds, [&] {
        long long sum = 0;
        for (const Loaded& l : positions) sum += material_score(l.p);
        return sum;
    });
    measure("tapered, from scratch", n, rounds, [&] {
        long long sum = 0;
        for (const Loaded& l : positions) sum += evaluate_tapered(l.p, l.side);
        return sum;
    });
    measure("tapered, kept by the move", long(moves.size()), rounds, [&] {
        long long sum = 0;
        for (long i = 0; i < n; ++i) {
            const int side = positions[size_t(i)].side;
            for (uint32_t m = first[size_t(i)]; m < first[size_t(i) + 1]; ++m)
                sum += tapered_blend(tapered_after_move(sums[size_t(i)], moves[m], side), other_side(side));
        }
        return sum;
    });
    measure("tapered with the terms", n, rounds, [&] {
        long long sum = 0;
        for (long i = 0; i < n; ++i) sum += evaluate_full(positions[size_t(i)].p, sums[size_t(i)], positions[size_t(i)].side);
        return sum;
    });
    return 0;
}
