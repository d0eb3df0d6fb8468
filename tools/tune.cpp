// Texel's tuning of the tapered evaluation (eval/tapered.h): fits the K of a
// logistic to the compiled weights' scores of positions labelled with their
// game's result, then moves every weight down the gradient of the mean
// squared error of the logistic of the score against the results, and prints
// the error before and after, on the positions it fits and on every tenth
// position, held out of the fit. With --write FILE it writes the weights as
// the source the build compiles (src/eval/tapered_weights.cpp).
//
//   tune DATA [--epochs N] [--rate R] [--prior P] [--write FILE]
//
// --prior (default 3e-10) pulls each weight back to its start by P times its
// squared distance from it, which keeps the squares the data seldom sees near
// their start.
//
// DATA holds one position a line: a FEN, then the result from White's side
// (1.0, 0.5, 0.0), as tools/selfplay_data writes them.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "tune_model.h"

using namespace korvan;
using namespace korvan::tune;

namespace {

const char* const KIND_NAMES[TAPERED_KINDS] = {"pawn", "knight", "bishop", "rook", "queen", "king"};

struct Origin {
    std::string data;
    size_t positions;
    double k, error_before, error_after, held_before, held_after;
    int epochs;
    double rate, prior;
};

bool write_weights(const char* path, const TaperedWeights& w, const Origin& o) {
    std::FILE* out = std::fopen(path, "w");
    if (!out) return false;
    char date[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
    std::fprintf(out, "// Weights of the tapered evaluation (eval/tapered.h), written by tools/tune on %s\n", date);
    std::fprintf(out, "// from %s: %zu quiet positions of self-play games (tools/selfplay-data.sh),\n",
                 o.data.c_str(), o.positions);
    std::fprintf(out, "// K %.6f; mean squared error %.6f before and %.6f after (every tenth position held out:\n",
                 o.k, o.error_before, o.error_after);
    std::fprintf(out, "// %.6f before, %.6f after), by tune --epochs %d --rate %g --prior %g.\n", o.held_before,
                 o.held_after, o.epochs, o.rate, o.prior);
    std::fprintf(out, "#include \"eval/tapered.h\"\n\nnamespace korvan {\n\n// clang-format off\n");
    std::fprintf(out, "const TaperedWeights TaperedTuned = {\n");
    std::fprintf(out, "    // material {middlegame, endgame}: pawn, knight, bishop, rook, queen, king\n    {");
    for (int k = 0; k < TAPERED_KINDS; ++k)
        std::fprintf(out, "%s{%d, %d}", k ? ", " : "", w.material[k].mg, w.material[k].eg);
    std::fprintf(out, "},\n");
    std::fprintf(out,
                 "    // placement {middlegame, endgame}, the board as White sees it: a8 to h8 first, a1 to h1 last\n"
                 "    {\n");
    for (int k = 0; k < TAPERED_KINDS; ++k) {
        std::fprintf(out, "        {  // %s\n", KIND_NAMES[k]);
        for (int row = 0; row < 8; ++row) {
            std::fprintf(out, "           ");
            for (int f = 0; f < 8; ++f)
                std::fprintf(out, " {%4d, %4d},", w.placement[k][8 * row + f].mg, w.placement[k][8 * row + f].eg);
            std::fprintf(out, "\n");
        }
        std::fprintf(out, "        },\n");
    }
    std::fprintf(out, "    },\n    // tempo: the side to move's bonus\n    %d,\n};\n", w.tempo);
    std::fprintf(out, "// clang-format on\n\n}  // namespace korvan\n");
    return std::fclose(out) == 0;
}

// What the progress lines measure: the fitted and the held-out positions.
const DataSet* fitted = nullptr;
const DataSet* held_out = nullptr;
double fitted_k = 0;

void print_progress(int epoch, const std::vector<double>& v) {
    std::printf("epoch %5d  error %.6f  held out %.6f\n", epoch, model_error(v, *fitted, fitted_k),
                model_error(v, *held_out, fitted_k));
    std::fflush(stdout);
}

int usage() {
    std::fprintf(stderr, "usage: tune DATA [--epochs N] [--rate R] [--prior P] [--write FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const char* data_path = argv[1];
    int epochs = 2000;
    double rate = 1.0;
    double prior = 3e-10;  // what tuned the committed weights; 0 lets seldom-seen squares run wild
    const char* write_path = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (i + 1 >= argc) return usage();
        if (std::strcmp(argv[i], "--epochs") == 0) epochs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--rate") == 0) rate = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--prior") == 0) prior = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--write") == 0) write_path = argv[++i];
        else return usage();
    }
    if (epochs < 0 || !(rate > 0) || !(prior >= 0)) return usage();

    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(data_path);
    if (!in) return std::fprintf(stderr, "tune: cannot read %s\n", data_path), 1;
    DataSet data, test;
    std::string line;
    size_t rejected = 0, lines = 0;
    while (std::getline(in, line))
        if (!line.empty() && !add_line(++lines % 10 == 0 ? test : data, line)) ++rejected;
    if (data.samples.empty()) return std::fprintf(stderr, "tune: no positions in %s\n", data_path), 1;
    std::printf("positions %zu fitted, %zu held out (%zu lines not read)\n", data.samples.size(), test.samples.size(),
                rejected);

    std::vector<double> v = to_vector(TaperedTuned);
    const double k = fit_k(v, data);
    const double before = engine_error(TaperedTuned, data, k);
    std::printf("K %.6f\nerror before %.6f\nheld out before %.6f\n", k, before, engine_error(TaperedTuned, test, k));
    std::fflush(stdout);

    fitted = &data;
    held_out = &test;
    fitted_k = k;
    descend(v, data, k, epochs, rate, prior, print_progress);
    centre_placement(v);
    const TaperedWeights tuned = to_weights(v);
    const double after = engine_error(tuned, data, k);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double held_before = engine_error(TaperedTuned, test, k), held_after = engine_error(tuned, test, k);
    std::printf("error after %.6f\nheld out after %.6f\ntime %.1f s\n", after, held_after, seconds);

    const char* slash = std::strrchr(data_path, '/');
    const Origin origin{slash ? slash + 1 : data_path, data.samples.size() + test.samples.size(), k, before, after,
                        held_before, held_after, epochs, rate, prior};
    if (write_path && !write_weights(write_path, tuned, origin))
        return std::fprintf(stderr, "tune: cannot write %s\n", write_path), 1;
    return 0;
}
