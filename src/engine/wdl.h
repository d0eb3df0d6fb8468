// Win, draw and loss rates of a search score: the model fitted on Korvan's
// own games (tools/wdl_fit.cpp), for the UCI_ShowWDL lines.
#pragma once

#include "board/types.h"

namespace korvan {

// A logistic model in the score, whose centre and width depend on the
// material left: with t the material count over 58, the side to move wins
// with 1 / (1 + exp((a(t) - score) / b(t))) and loses with
// 1 / (1 + exp((a(t) + score) / b(t))); the rest is the draw. a and b are
// cubics in t, a[0] + a[1] t + a[2] t^2 + a[3] t^3.
struct WdlModel {
    double a[4];
    double b[4];
};
extern const WdlModel WDL_MODEL;

// The material the model reads: pawns 1, knights and bishops 3, rooks 5,
// queens 9, both colours together (78 at the start).
int wdl_material(const Position& p);

// The model's rates of winning and losing at score (centipawns from the side
// to move's view) and material; the draw is what is left.
void wdl_rates(const WdlModel& model, double score, int material, double& win, double& loss);

// Permille of a win, a draw and a loss for the side to move, summing to
// 1000; a mate score is a certain win or loss.
struct WinDrawLoss {
    int win, draw, loss;
};
WinDrawLoss win_draw_loss(int score, int material);

}  // namespace korvan
