// The win/draw/loss model: permille that sum to 1000, the side to move's
// view (a score and its negation swap win and loss), more wins and fewer
// losses as the score rises, certain results for mates, and the material
// count it reads.
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/notation.h"
#include "engine/engine.h"
#include "engine/wdl.h"

namespace korvan {
namespace {

TEST(WinDrawLoss, PermilleSumToAThousandMirrorAndRiseWithTheScore) {
    for (int material = 0; material <= 78; material += 6) {
        WinDrawLoss before{0, 0, 1000};
        for (int score = -2000; score <= 2000; score += 25) {
            const WinDrawLoss w = win_draw_loss(score, material), mirrored = win_draw_loss(-score, material);
            ASSERT_EQ(w.win + w.draw + w.loss, 1000) << score << " " << material;
            ASSERT_TRUE(w.win >= 0 && w.draw >= 0 && w.loss >= 0) << score << " " << material;
            ASSERT_EQ(w.win, mirrored.loss) << score << " " << material;
            ASSERT_GE(w.win, before.win) << score << " " << material;
            ASSERT_LE(w.loss, before.loss) << score << " " << material;
            before = w;
        }
    }
}

TEST(WinDrawLoss, AnEqualScoreIsEvenAndAPawnUpWinsMoreThanItLoses) {
    const WinDrawLoss level = win_draw_loss(0, 78), pawn_up = win_draw_loss(100, 78);
    EXPECT_EQ(level.win, level.loss);
    EXPECT_GT(pawn_up.win, pawn_up.loss + 100);
    EXPECT_GT(win_draw_loss(0, 4).draw, win_draw_loss(0, 60).draw);  // a bare endgame is drawish
}

TEST(WinDrawLoss, MatesAreCertain) {
    const WinDrawLoss mating = win_draw_loss(MATE_SCORE - 200, 40), mated = win_draw_loss(-MATE_SCORE + 200, 40);
    EXPECT_EQ(mating.win, 1000);
    EXPECT_EQ(mated.loss, 1000);
}

TEST(WinDrawLoss, MaterialCountsPawnsMinorsRooksAndQueens) {
    Position p;
    int side = WHITE;
    ASSERT_TRUE(parse_fen(START_FEN, p, side));
    EXPECT_EQ(wdl_material(p), 78);
    ASSERT_TRUE(parse_fen("4k3/8/8/8/8/8/8/4K2R w - - 0 1", p, side));
    EXPECT_EQ(wdl_material(p), 5);
}

}  // namespace
}  // namespace korvan
