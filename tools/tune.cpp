// Texel's tuning of the modern search's evaluation (eval/tapered.h and
// eval/terms.h): fits the K of a
// logistic to the compiled weights' scores of positions labelled with their
// game's result, then moves every weight down the gradient of the mean
// squared error of the logistic of the score against the results, and prints
// the error before and after, on the positions it fits and on every tenth
// position, held out of the fit. With --write FILE it writes the tables'
// weights as the source the build compiles (src/eval/tapered_weights.cpp),
// with --write-terms FILE those of the terms (src/eval/terms_weights.cpp).
//
//   tune DATA [--epochs N] [--rate R] [--prior P] [--write FILE] [--write-terms FILE]
//        [--about TEXT]
//
// --about adds TEXT (how the data was made, where the weights started) to
// the head of the files written.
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
    const char* about;
};

// The head of a weights file: what it holds, when and from what it was fitted.
void write_head(std::FILE* out, const char* what, const Origin& o) {
    char date[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
    std::fprintf(out, "// Weights of %s, written by tools/tune on %s\n", what, date);
    std::fprintf(out, "// from %s: %zu quiet positions of self-play games (tools/selfplay-data.sh),\n",
                 o.data.c_str(), o.positions);
    std::fprintf(out, "// K %.6f; mean squared error %.6f before and %.6f after (every tenth position held out:\n",
                 o.k, o.error_before, o.error_after);
    std::fprintf(out, "// %.6f before, %.6f after), by tune --epochs %d --rate %g --prior %g.\n", o.held_before,
                 o.held_after, o.epochs, o.rate, o.prior);
    if (o.about) std::fprintf(out, "// %s\n", o.about);
}

// The terms' groups as the weights file lists them, in term order.
struct TermGroup {
    const char* name;
    int size;
};
const TermGroup TERM_GROUPS[] = {
    {"passed pawn, by rank (1 to 6 used)", 8},
    {"passed pawn with a free path, by rank", 8},
    {"passed pawn, by rank, per square of its own king's distance", 8},
    {"passed pawn, by rank, per square of the enemy king's distance", 8},
    {"isolated pawn", 1},
    {"doubled pawn", 1},
    {"knight mobility, 0 to 8 squares", 9},
    {"bishop mobility, 0 to 13 squares", 14},
    {"rook mobility, 0 to 14 squares", 15},
    {"queen mobility, 0 to 27 squares", 28},
    {"shelter pawn one rank before the king", 1},
    {"shelter pawn two ranks before the king", 1},
    {"file by the king without its pawns", 1},
    {"attack units on the enemy king's ring, 0 to 15", 16},
    {"bishop pair", 1},
    {"rook on an open file", 1},
    {"rook on a half-open file", 1},
};

bool write_terms(const char* path, const TermWeights& w, const Origin& o) {
    std::FILE* out = std::fopen(path, "w");
    if (!out) return false;
    write_head(out, "the evaluation's terms (eval/terms.h)", o);
    std::fprintf(out, "#include \"eval/terms.h\"\n\nnamespace korvan {\n\n// clang-format off\n");
    std::fprintf(out, "const TermWeights TermsTuned = {{\n");
    int t = 0;
    for (const TermGroup& g : TERM_GROUPS) {
        std::fprintf(out, "    // %s\n", g.name);
        for (int i = 0; i < g.size; ++i, ++t)
            std::fprintf(out, "%s{%4d, %4d},%s", i % 8 == 0 ? "    " : " ", w.term[t].mg, w.term[t].eg,
                         i % 8 == 7 || i == g.size - 1 ? "\n" : "");
    }
    std::fprintf(out, "}};\n// clang-format on\n\n}  // namespace korvan\n");
    return t == TERM_COUNT && std::fclose(out) == 0;
}

bool write_weights(const char* path, const TaperedWeights& w, const Origin& o) {
    std::FILE* out = std::fopen(path, "w");
    if (!out) return false;
    write_head(out, "the tapered evaluation (eval/tapered.h)", o);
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
    std::fprintf(stderr, "usage: tune DATA [--epochs N] [--rate R] [--prior P] [--write FILE] [--write-terms FILE] [--about TEXT]\n");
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
    const char* terms_path = nullptr;
    const char* about = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (i + 1 >= argc) return usage();
        if (std::strcmp(argv[i], "--epochs") == 0) epochs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--rate") == 0) rate = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--prior") == 0) prior = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--write") == 0) write_path = argv[++i];
        else if (std::strcmp(argv[i], "--write-terms") == 0) terms_path = argv[++i];
        else if (std::strcmp(argv[i], "--about") == 0) about = argv[++i];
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

    std::vector<double> v = to_vector(COMPILED_WEIGHTS);
    const double k = fit_k(v, data);
    const double before = engine_error(COMPILED_WEIGHTS, data, k);
    std::printf("K %.6f\nerror before %.6f\nheld out before %.6f\n", k, before, engine_error(COMPILED_WEIGHTS, test, k));
    std::fflush(stdout);

    fitted = &data;
    held_out = &test;
    fitted_k = k;
    descend(v, data, k, epochs, rate, prior, print_progress);
    centre_placement(v);
    const Weights tuned = to_weights(v);
    const double after = engine_error(tuned, data, k);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double held_before = engine_error(COMPILED_WEIGHTS, test, k), held_after = engine_error(tuned, test, k);
    std::printf("error after %.6f\nheld out after %.6f\ntime %.1f s\n", after, held_after, seconds);

    const char* slash = std::strrchr(data_path, '/');
    const Origin origin{slash ? slash + 1 : data_path, data.samples.size() + test.samples.size(), k, before, after,
                        held_before, held_after, epochs, rate, prior, about};
    if (write_path && !write_weights(write_path, tuned.tables, origin))
        return std::fprintf(stderr, "tune: cannot write %s\n", write_path), 1;
    if (terms_path && !write_terms(terms_path, tuned.terms, origin))
        return std::fprintf(stderr, "tune: cannot write %s\n", terms_path), 1;
    return 0;
}
