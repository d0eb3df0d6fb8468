/*
 * Turns a score and a material count into permille of win, draw and loss, answering mate scores
 * outright and passing the others through the fitted curves.
 */
#include "engine/wdl.h"

#include <algorithm>
#include <cmath>

#include "board/board.h"
#include "engine/engine.h"

namespace korvan {

// Fitted by tools/wdl_fit.cpp on the self-play games of the modern search.
const WdlModel WDL_MODEL{{451.88, -1169.80, 1346.81, -490.75}, {149.29, -308.41, 537.12, -205.08}};

int wdl_material(const Position& p) {
    return population_count(p.words[PAWN]) + 3 * population_count(p.words[KNIGHT] | p.words[BISHOP]) +
           5 * population_count(p.words[ROOK]) + 9 * population_count(p.words[QUEEN]);
}

void wdl_rates(const WdlModel& model, double score, int material, double& win, double& loss) {
    const double t = material / 58.0;
    // At material 58, t is 1 and a is 138.14, so a score near 138 wins half the time.
    const double a = model.a[0] + (model.a[1] + (model.a[2] + model.a[3] * t) * t) * t;
    // The floor of 1 keeps the divisor below positive whatever the cubic gives.
    const double b = std::max(model.b[0] + (model.b[1] + (model.b[2] + model.b[3] * t) * t) * t, 1.0);
    win = 1 / (1 + std::exp((a - score) / b));
    loss = 1 / (1 + std::exp((a + score) / b));
}

WinDrawLoss win_draw_loss(int score, int material) {
    if (is_mate_score(score)) return score > 0 ? WinDrawLoss{1000, 0, 0} : WinDrawLoss{0, 0, 1000};
    double win = 0, loss = 0;
    wdl_rates(WDL_MODEL, score, material, win, loss);
    // The cap keeps the draw from going negative when both rates round up: 501 and 500 would
    // become 501 and 499.
    const int w = int(std::lround(1000 * win)), l = std::min(int(std::lround(1000 * loss)), 1000 - w);
    return {w, 1000 - w - l, l};
}

}  // namespace korvan
