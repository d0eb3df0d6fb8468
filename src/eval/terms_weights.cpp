// Weights of the evaluation's terms (eval/terms.h), written by tools/tune on 2027-01-05
// from modern-20k.txt: 534786 quiet positions of self-play games (tools/selfplay-data.sh),
// K 0.004996; mean squared error 0.096005 before and 0.087598 after (every tenth position held out:
// 0.096056 before, 0.088011 after), by tune --epochs 3000 --rate 1 --prior 3e-10.
// The data: SELFPLAY_MODERN=1 tools/selfplay-data.sh selfplay_data modern-20k.txt 1200 20000 4-9 101 (the modern search, six processes of 1200 games, 8 minutes); started from the tables of 2027-01-04 and hand-set terms.
#include "eval/terms.h"

namespace korvan {

// clang-format off
const TermWeights TermsTuned = {{
    // passed pawn, by rank (1 to 6 used)
    {   0,    0}, {  63,   45}, {  88,   30}, {  -3,   62}, { -13,   66}, { 126,   -6}, { 110,  -63}, {   0,    0},
    // passed pawn with a free path, by rank
    {   0,    0}, {  31,   -8}, { -31,  -13}, {  -9,    9}, {  12,   18}, { -11,   26}, {  31,  106}, {   0,    0},
    // passed pawn, by rank, per square of its own king's distance
    {   0,    0}, { -10,    7}, { -16,    2}, {  14,  -14}, {   5,  -16}, {   1,  -11}, {   3,   -8}, {   0,    0},
    // passed pawn, by rank, per square of the enemy king's distance
    {   0,    0}, {  -8,   -6}, { -12,    7}, {  -9,   11}, {   0,   15}, { -16,   33}, { -26,   16}, {   0,    0},
    // isolated pawn
    {  -9,   -7},
    // doubled pawn
    { -13,    7},
    // knight mobility, 0 to 8 squares
    { -13, -105}, {   9,  -42}, {  14,   -6}, {  12,    7}, {  23,    5}, {  31,   20}, {  33,   19}, {  43,    2},
    {  68,  -45},
    // bishop mobility, 0 to 13 squares
    {  -7,  -67}, {  -2,   -8}, {   5,  -24}, {  10,   -3}, {  21,    2}, {  23,    1}, {  13,   12}, {  26,    7},
    {  19,   21}, {  64,   -8}, {  38,  -14}, { -13,   -6}, {  32,  -13}, {  16,  -37},
    // rook mobility, 0 to 14 squares
    { -61,   -5}, { -40,  -40}, { -34,  -16}, { -26,   10}, { -24,   10}, { -13,    4}, { -19,   21}, {  -2,   -9},
    {   5,    4}, {   1,    8}, {  -2,   10}, {  39,  -11}, {  72,  -31}, {  43,   -4}, { 407, -182},
    // queen mobility, 0 to 27 squares
    { -10,  -31}, { -17,  -19}, {  -4,  -16}, {   1,  -33}, {   6,  -36}, {  12,  -32}, {  10,   13}, {  19,    2},
    {  21,   -8}, {  25,   36}, {  34,   22}, {  19,   28}, {  18,   54}, {  29,   31}, {  21,   45}, {  39,   41},
    {   2,   73}, {  80,    7}, {  55,  -13}, {  63,  -11}, {  25,  -24}, {  18,  -82}, {  -1,  -41}, {  -1, -123},
    { -11,  -54}, { -28, -112}, {  15,   22}, { -11,  -49},
    // shelter pawn one rank before the king
    {  15,    6},
    // shelter pawn two ranks before the king
    {   3,   -4},
    // file by the king without its pawns
    { -27,    9},
    // attack units on the enemy king's ring, 0 to 15
    { -32,  -18}, {   0,    1}, { -12,  -20}, { -29,  -26}, {  36,  -26}, {  -1,  -28}, {  -2,    4}, {  24,   57},
    { -15,   47}, {  74,   41}, { 116,   20}, {  86,   15}, {  95,   16}, {  77,   11}, { 103,   14}, { 100,   12},
    // bishop pair
    {  15,   79},
    // rook on an open file
    {  52,   -9},
    // rook on a half-open file
    {   8,   22},
}};
// clang-format on

}  // namespace korvan
