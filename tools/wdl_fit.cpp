// Fits the win/draw/loss model of engine/wdl.h to self-play games: each
// position's score is the modern search's static evaluation (all its terms) from the side to
// move (the data holds quiet positions only, where the search's score starts
// from it), its material as the model counts it, its outcome the game's
// result from the side to move. Maximum likelihood over the positions, by
// gradient ascent; prints the parameters (as engine/wdl.cpp writes them),
// the log-likelihood per position, and the predicted against the observed
// rates by score and by material.
//
//   wdl_fit [--every K] FILE...    the data of selfplay_data (FEN, then 1.0, 0.5 or 0.0)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "engine/wdl.h"
#include "eval/tapered.h"
#include "eval/terms.h"

using namespace korvan;

namespace {

constexpr int SCORE_LIMIT = 1500;  // scores beyond count as this
constexpr int SCORE_STEP = 10;
constexpr int SCORE_BINS = 2 * SCORE_LIMIT / SCORE_STEP + 1;
constexpr int MATERIAL_BINS = 80;

// Outcome counts (win, draw, loss of the side to move) by material and score bin.
struct Counts {
    double n[MATERIAL_BINS][SCORE_BINS][3] = {};
};

double bin_score(int bin) { return bin * SCORE_STEP - SCORE_LIMIT; }

double log_likelihood(const Counts& c, const WdlModel& m, double& total) {
    double sum = 0;
    total = 0;
    for (int mat = 0; mat < MATERIAL_BINS; ++mat)
        for (int s = 0; s < SCORE_BINS; ++s) {
            const double* n = c.n[mat][s];
            if (n[0] + n[1] + n[2] == 0) continue;
            double win = 0, loss = 0;
            wdl_rates(m, bin_score(s), mat, win, loss);
            const double draw = std::max(1 - win - loss, 1e-9);
            sum += n[0] * std::log(std::max(win, 1e-9)) + n[1] * std::log(draw) + n[2] * std::log(std::max(loss, 1e-9));
            total += n[0] + n[1] + n[2];
        }
    return sum;
}

constexpr int PARAMETERS = 8;
double& parameter(WdlModel& m, int i) { return i < 4 ? m.a[i] : m.b[i - 4]; }

WdlModel fit(const Counts& c) {
    WdlModel m{{150, 0, 0, 0}, {80, 0, 0, 0}};
    double total = 0;
    double step[PARAMETERS] = {4, 4, 4, 4, 2, 2, 2, 2};
    double best = log_likelihood(c, m, total);
    // Pattern search: each parameter up and down by its step, the step
    // halved when neither helps, until the steps are small.
    for (int round = 0; round < 20000; ++round) {
        bool moved = false;
        for (int i = 0; i < PARAMETERS; ++i)
            for (const double sign : {1.0, -1.0}) {
                WdlModel trial = m;
                parameter(trial, i) += sign * step[i];
                const double value = log_likelihood(c, trial, total);
                if (value > best) {
                    best = value, m = trial, moved = true;
                    break;
                }
            }
        if (!moved) {
            double largest = 0;
            for (double& s : step) largest = std::max(largest, s *= 0.5);
            if (largest < 0.01) break;
        }
    }
    return m;
}

// Predicted against observed rates over the positions of each group.
void print_table(const Counts& c, const WdlModel& m, const char* title, bool by_score) {
    std::printf("\n%s\n%-12s %9s  %-17s  %-17s\n", title, by_score ? "score" : "material", "positions",
                "observed W/D/L %", "predicted W/D/L %");
    const int score_edges[] = {-SCORE_LIMIT, -300, -200, -100, -50, 50, 100, 200, 300, SCORE_LIMIT + 1};
    const int material_edges[] = {0, 10, 20, 30, 40, 50, 60, 70, MATERIAL_BINS};
    const int groups = by_score ? 9 : 8;
    for (int g = 0; g < groups; ++g) {
        double observed[3] = {}, predicted[3] = {}, total = 0;
        for (int mat = 0; mat < MATERIAL_BINS; ++mat)
            for (int s = 0; s < SCORE_BINS; ++s) {
                const int key = by_score ? int(bin_score(s)) : mat;
                const int* edges = by_score ? score_edges : material_edges;
                if (key < edges[g] || key >= edges[g + 1]) continue;
                const double* n = c.n[mat][s];
                const double count = n[0] + n[1] + n[2];
                if (count == 0) continue;
                double win = 0, loss = 0;
                wdl_rates(m, bin_score(s), mat, win, loss);
                for (int k = 0; k < 3; ++k) observed[k] += n[k];
                predicted[0] += count * win, predicted[1] += count * (1 - win - loss), predicted[2] += count * loss;
                total += count;
            }
        if (total == 0) continue;
        char range[32];
        const int* edges = by_score ? score_edges : material_edges;
        std::snprintf(range, sizeof range, "%d..%d", edges[g], edges[g + 1] - 1);
        std::printf("%-12s %9.0f  %4.1f %4.1f %4.1f     %4.1f %4.1f %4.1f\n", range, total, 100 * observed[0] / total,
                    100 * observed[1] / total, 100 * observed[2] / total, 100 * predicted[0] / total,
                    100 * predicted[1] / total, 100 * predicted[2] / total);
    }
}

}  // namespace

int main(int argc, char** argv) {
    long every = 1;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--every") == 0) {
        every = std::atol(argv[2]);
        first = 3;
    }
    if (first >= argc || every < 1) {
        std::fprintf(stderr, "usage: wdl_fit [--every K] FILE...\n");
        return 2;
    }
    static Counts counts;
    long read = 0, used = 0;
    for (int f = first; f < argc; ++f) {
        std::ifstream in(argv[f]);
        if (!in) return std::fprintf(stderr, "wdl_fit: cannot read %s\n", argv[f]), 1;
        std::string line;
        while (std::getline(in, line)) {
            if (read++ % every) continue;
            const size_t cut = line.find_last_of(' ');
            if (cut == std::string::npos) continue;
            const double white_result = std::atof(line.c_str() + cut + 1);
            Position p;
            int side = WHITE;
            if (!parse_fen(line.substr(0, cut).c_str(), p, side)) continue;
            const int score = std::max(-SCORE_LIMIT, std::min(SCORE_LIMIT, evaluate_full(p, tapered_terms(p), side)));
            const double result = side == WHITE ? white_result : 1 - white_result;
            const int outcome = result > 0.75 ? 0 : result > 0.25 ? 1 : 2;
            const int material = std::min(wdl_material(p), MATERIAL_BINS - 1);
            counts.n[material][(score + SCORE_LIMIT + SCORE_STEP / 2) / SCORE_STEP][outcome] += 1;
            ++used;
        }
    }
    const WdlModel m = fit(counts);
    double total = 0;
    const double ll = log_likelihood(counts, m, total);
    std::printf("positions %ld\nconst WdlModel WDL_MODEL{{%.2f, %.2f, %.2f, %.2f}, {%.2f, %.2f, %.2f, %.2f}};\n", used,
                m.a[0], m.a[1], m.a[2], m.a[3], m.b[0], m.b[1], m.b[2], m.b[3]);
    std::printf("log-likelihood per position %.4f\n", ll / total);
    print_table(counts, m, "by score (centipawns, side to move)", true);
    print_table(counts, m, "by material (pawns 1, minor pieces 3, rooks 5, queens 9)", false);
    return 0;
}
