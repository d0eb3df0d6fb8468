// The tuner's arithmetic (tools/tune_model.h) on tiny made-up data sets: its
// score is the engine's, its error and gradient are what they should be, and
// its descent learns what the data says.
#include "eval/tapered.h"
#include "test_support.h"
#include "tune_model.h"

namespace korvan_test {
namespace {

using namespace korvan::tune;

DataSet data_of(std::initializer_list<const char*> lines) {
    DataSet data;
    for (const char* line : lines) EXPECT_TRUE(add_line(data, line)) << line;
    return data;
}

const std::initializer_list<const char*> MIXED = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 0.5",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 1.0",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 0 1 0.0",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPP1/R4RK1 b - - 0 10 0.5",
    "4k3/8/8/8/8/8/4P3/3QK3 w - - 0 1 1.0",
};

TEST(TuneModel, ScoresAsTheEngineDoes) {
    const DataSet data = data_of(MIXED);
    const std::vector<double> v = to_vector(COMPILED_WEIGHTS);
    size_t i = 0;
    for (const char* line : MIXED) {
        const std::string text(line);
        const FenPosition s = load_fen(text.substr(0, text.find_last_of(' ')));
        const int engine = evaluate_full(s.p, s.side);
        const int white_view = s.side == WHITE ? engine : -engine;
        EXPECT_EQ(engine_score(COMPILED_WEIGHTS, data, data.samples[i]), white_view) << line;
        // The real-valued blend differs from the integer one by its rounding only.
        EXPECT_NEAR(model_score(v, data, data.samples[i]), white_view, 1.0) << line;
        ++i;
    }
    EXPECT_EQ(to_vector(to_weights(v)), v);
}

TEST(TuneModel, ErrorOfScoresOfZero) {
    // Every score 0: the logistic gives 1/2, missing a win and a loss by 1/2 each.
    const DataSet data = data_of({"4k3/8/8/8/8/8/8/4K3 w - - 0 1 1.0", "4k3/8/8/8/8/8/8/4K3 w - - 0 1 0.0",
                                  "4k3/8/8/8/8/8/8/4K3 b - - 0 1 0.5"});
    const std::vector<double> zero(PARAMETERS, 0.0);
    for (double k : {0.001, 0.01, 0.1}) EXPECT_DOUBLE_EQ(model_error(zero, data, k), 1.0 / 6);
}

TEST(TuneModel, GradientMatchesDifferences) {
    const DataSet data = data_of(MIXED);
    std::vector<double> v = to_vector(COMPILED_WEIGHTS);
    const double k = 0.01;
    const std::vector<double> g = gradient(v, data, k);
    const int probes[] = {
        material_mg(QUEEN - PAWN),
        material_mg(ROOK - PAWN) + 1,
        placement_mg(PAWN - PAWN, tapered_index(parse_square("e2"), WHITE)),
        placement_mg(KING - PAWN, tapered_index(parse_square("h4"), BLACK)) + 1,
        TEMPO_INDEX,
        term_mg(TERM_ISOLATED),
        term_mg(TERM_PASSED + 1) + 1,
        term_mg(TERM_PASSED_ENEMY_KING + 1) + 1,
        term_mg(TERM_BISHOP_MOBILITY + 7),
        term_mg(TERM_SHELTER_NEAR),
    };
    for (int i : probes) {
        const double h = 1e-3, at = v[i];
        v[i] = at + h;
        const double up = model_error(v, data, k);
        v[i] = at - h;
        const double down = model_error(v, data, k);
        v[i] = at;
        EXPECT_NEAR(g[i], (up - down) / (2 * h), 1e-9) << "weight " << i;
    }
    EXPECT_NE(g[material_mg(QUEEN - PAWN)], 0.0);
    EXPECT_NE(g[term_mg(TERM_PASSED + 1) + 1], 0.0);
}

TEST(TuneModel, TermsAreCountedOnce) {
    // Black's pawn on b7 is passed and isolated; Black's bishops make a pair.
    const DataSet data = data_of({"1b2k3/1p6/8/8/b7/8/8/4K3 w - - 0 1 0.0"});
    ASSERT_EQ(data.samples.size(), 1u);
    int passed = 0, isolated = 0, pair = 0;
    for (uint32_t f = data.samples[0].term_first; f < data.samples[0].term_first + data.samples[0].term_count; ++f) {
        const TermFeature& x = data.terms[f];
        passed += x.term == TERM_PASSED + 1 ? x.count : 0;
        isolated += x.term == TERM_ISOLATED ? x.count : 0;
        pair += x.term == TERM_BISHOP_PAIR ? x.count : 0;
    }
    EXPECT_EQ(passed, -1);
    EXPECT_EQ(isolated, -1);
    EXPECT_EQ(pair, -1);
}

TEST(TuneModel, DescentLearnsThatTheBishopPairWins) {
    // The same material, bishop and knight against two bishops: the pair wins.
    const DataSet data = data_of({
        "2b1kb2/pppp4/8/8/8/8/PPPP4/2B1KN2 w - - 0 1 0.0",
        "2b1kn2/pppp4/8/8/8/8/PPPP4/2B1KB2 b - - 0 1 1.0",
        "2b1kn2/pppp4/8/8/8/8/PPPP4/2B1KN2 w - - 0 1 0.5",
    });
    std::vector<double> v = to_vector(COMPILED_WEIGHTS);
    v[term_mg(TERM_BISHOP_PAIR)] = v[term_mg(TERM_BISHOP_PAIR) + 1] = 0;
    const double k = 0.01, before = model_error(v, data, k);
    descend(v, data, k, 200, 2.0);
    EXPECT_LT(model_error(v, data, k), before);
    EXPECT_GT(v[term_mg(TERM_BISHOP_PAIR) + 1], 20.0);
}

TEST(TuneModel, FittedKIsTheBest) {
    // The won endings also drawn once: no K fits every result.
    const DataSet data = data_of({"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 1.0",
                                  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 0.5",
                                  "4k3/8/8/8/8/8/4P3/3QK3 w - - 0 1 1.0", "4k3/8/8/8/8/8/4P3/3QK3 w - - 0 1 0.5",
                                  "4k3/8/8/8/8/8/4P3/3RK3 b - - 0 1 1.0", "4k3/8/8/8/8/8/4P3/3RK3 b - - 0 1 1.0"});
    // Material alone, in the classical values.
    std::vector<double> v(PARAMETERS, 0.0);
    const double values[] = {100, 300, 300, 500, 900};
    for (int kind = 0; kind < 5; ++kind) v[material_mg(kind)] = v[material_mg(kind) + 1] = values[kind];
    const double k = fit_k(v, data);
    EXPECT_GT(k, 1e-3);
    EXPECT_LT(k, 0.04);
    EXPECT_LE(model_error(v, data, k), model_error(v, data, k * 0.95));
    EXPECT_LE(model_error(v, data, k), model_error(v, data, k * 1.05));
}

TEST(TuneModel, DescentLearnsThatAKnightWins) {
    // A knight up wins, a knight down loses, level is drawn; the model starts
    // with knights worth nothing.
    const DataSet data = data_of({
        "4k3/pppp4/8/8/8/8/PPPP4/1N2K3 w - - 0 1 1.0",
        "1n2k3/pppp4/8/8/8/8/PPPP4/4K3 b - - 0 1 0.0",
        "4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1 0.5",
        "4k3/pppp4/8/8/8/8/PPPP4/4K3 b - - 0 1 0.5",
    });
    std::vector<double> v = to_vector(COMPILED_WEIGHTS);
    v[material_mg(KNIGHT - PAWN)] = v[material_mg(KNIGHT - PAWN) + 1] = 0;
    for (int i = 0; i < 64; ++i) v[placement_mg(KNIGHT - PAWN, i)] = v[placement_mg(KNIGHT - PAWN, i) + 1] = 0;
    const double k = 0.01, before = model_error(v, data, k);
    descend(v, data, k, 200, 2.0);
    EXPECT_LT(model_error(v, data, k), before / 2);
    EXPECT_GT(v[material_mg(KNIGHT - PAWN) + 1], 50.0);
    // A strong pull back to the start holds the knight's endgame value where it started.
    std::vector<double> held = to_vector(COMPILED_WEIGHTS);
    held[material_mg(KNIGHT - PAWN) + 1] = 0;
    descend(held, data, k, 200, 2.0, 1.0);
    EXPECT_LT(held[material_mg(KNIGHT - PAWN) + 1], 5.0);
}

}  // namespace
}  // namespace korvan_test
