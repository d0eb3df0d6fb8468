// The tuner's model of the modern search's evaluation (eval/tapered.h and
// eval/terms.h): the weights as one vector of numbers, the score of a
// position as a sum over its pieces and its terms that is linear in them, the error of a logistic of the score against game
// results (Texel's method) and its gradient. tools/tune runs it; the tests
// check its arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "eval/tapered.h"
#include "eval/terms.h"

namespace korvan::tune {

// The vector: material (middlegame, endgame) for each kind, then placement
// (middlegame, endgame) for each kind and table index, then the tempo, then
// the terms (middlegame, endgame) by term index.
constexpr int MATERIAL_BASE = 0;
constexpr int PLACEMENT_BASE = 2 * TAPERED_KINDS;
constexpr int TEMPO_INDEX = PLACEMENT_BASE + 2 * TAPERED_KINDS * 64;
constexpr int TERMS_BASE = TEMPO_INDEX + 1;
constexpr int PARAMETERS = TERMS_BASE + 2 * TERM_COUNT;

constexpr int material_mg(int kind) { return MATERIAL_BASE + 2 * kind; }
constexpr int placement_mg(int kind, int index) { return PLACEMENT_BASE + 2 * (64 * kind + index); }
constexpr int term_mg(int term) { return TERMS_BASE + 2 * term; }

// Every weight of the evaluation.
struct Weights {
    TaperedWeights tables;
    TermWeights terms;
};
inline const Weights COMPILED_WEIGHTS{TaperedTuned, TermsTuned};

inline std::vector<double> to_vector(const Weights& all) {
    const TaperedWeights& w = all.tables;
    std::vector<double> v(PARAMETERS);
    for (int k = 0; k < TAPERED_KINDS; ++k) {
        v[material_mg(k)] = w.material[k].mg;
        v[material_mg(k) + 1] = w.material[k].eg;
        for (int i = 0; i < 64; ++i) {
            v[placement_mg(k, i)] = w.placement[k][i].mg;
            v[placement_mg(k, i) + 1] = w.placement[k][i].eg;
        }
    }
    v[TEMPO_INDEX] = w.tempo;
    for (int t = 0; t < TERM_COUNT; ++t) {
        v[term_mg(t)] = all.terms.term[t].mg;
        v[term_mg(t) + 1] = all.terms.term[t].eg;
    }
    return v;
}

inline int16_t rounded(double x) { return int16_t(std::lround(x)); }

inline Weights to_weights(const std::vector<double>& v) {
    Weights all{};
    TaperedWeights& w = all.tables;
    for (int k = 0; k < TAPERED_KINDS; ++k) {
        w.material[k] = {rounded(v[material_mg(k)]), rounded(v[material_mg(k) + 1])};
        for (int i = 0; i < 64; ++i) w.placement[k][i] = {rounded(v[placement_mg(k, i)]), rounded(v[placement_mg(k, i) + 1])};
    }
    w.tempo = rounded(v[TEMPO_INDEX]);
    for (int t = 0; t < TERM_COUNT; ++t) all.terms.term[t] = {rounded(v[term_mg(t)]), rounded(v[term_mg(t) + 1])};
    return all;
}

// Each kind's placement values shifted so that they average 0 over the
// squares its pieces can stand on, the shift moved into its material: the
// same scores, in tables that read as bonuses and penalties. The kings'
// shift is dropped: both kings are always there, so it cancels.
inline void centre_placement(std::vector<double>& v) {
    for (int k = 0; k < TAPERED_KINDS; ++k) {
        const int first = k == 0 ? 8 : 0, last = k == 0 ? 56 : 64;  // pawns stand on neither last rank
        for (int phase = 0; phase < 2; ++phase) {
            double sum = 0;
            for (int i = first; i < last; ++i) sum += v[placement_mg(k, i) + phase];
            const double mean = sum / (last - first);
            for (int i = first; i < last; ++i) v[placement_mg(k, i) + phase] -= mean;
            if (k != KING - PAWN) v[material_mg(k) + phase] += mean;
        }
    }
}

// One piece of a position: its kind and table index as one number
// (64 * kind + index), and +1 for White, -1 for Black.
struct Feature {
    uint16_t kind_square;
    int8_t sign;
};

// One term of a position: its index and its count, White's less Black's.
struct TermFeature {
    uint8_t term;
    int8_t count;
};

// A position with the game's result: its pieces (features[first] onwards,
// count of them), its terms met (terms[term_first] onwards, term_count of
// them), its phase (capped) and side to move.
struct Sample {
    uint32_t first;
    uint32_t term_first;
    uint8_t count;
    uint8_t term_count;
    uint8_t phase;
    int8_t to_move;  // +1 White, -1 Black
    float result;    // 1 White won, 0.5 drawn, 0 Black won
};

struct DataSet {
    std::vector<Feature> features;
    std::vector<TermFeature> terms;
    std::vector<Sample> samples;
};

// Adds up the counts of each term of a position.
struct CountSink {
    int counts[TERM_COUNT] = {};
    void add(int term, int count) { counts[term] += count; }
};

inline void add_sample(DataSet& data, const Position& p, int side, float result) {
    Sample s{uint32_t(data.features.size()), uint32_t(data.terms.size()), 0, 0, 0, int8_t(side == WHITE ? 1 : -1),
             result};
    CountSink sink;
    term_counts(p, sink);
    for (int t = 0; t < TERM_COUNT; ++t)
        if (sink.counts[t]) {
            data.terms.push_back({uint8_t(t), int8_t(sink.counts[t])});
            ++s.term_count;
        }
    int phase = 0;
    for (int colour = WHITE; colour <= BLACK; ++colour)
        for (PieceCode kind = PAWN; kind <= KING; ++kind) {
            Bitboard pieces = p.words[colour] & p.words[kind];
            while (pieces) {
                const Square sq = pop_lowest(pieces);
                data.features.push_back(
                    {uint16_t(64 * (kind - PAWN) + tapered_index(sq, colour)), int8_t(colour == WHITE ? 1 : -1)});
                ++s.count;
                phase += TaperedPhaseWeight[kind];
            }
        }
    s.phase = uint8_t(phase > TAPERED_PHASE_MAX ? TAPERED_PHASE_MAX : phase);
    data.samples.push_back(s);
}

// Reads "FEN result" (result 1.0, 0.5 or 0.0, White's); false for a line that is neither.
inline bool add_line(DataSet& data, const std::string& line) {
    const size_t cut = line.find_last_of(' ');
    if (cut == std::string::npos) return false;
    const std::string fen = line.substr(0, cut), result = line.substr(cut + 1);
    float r;
    if (result == "1.0" || result == "1" || result == "1-0") r = 1.0f;
    else if (result == "0.5" || result == "1/2-1/2") r = 0.5f;
    else if (result == "0.0" || result == "0" || result == "0-1") r = 0.0f;
    else return false;
    Position p{};
    int side = WHITE;
    if (!parse_fen(fen.c_str(), p, side)) return false;
    add_sample(data, p, side, r);
    return true;
}

// The score from White's view as the model reads the weights: with real
// numbers, or rounded to the engine's integers and blended as the engine does.
inline double model_score(const std::vector<double>& v, const DataSet& data, const Sample& s) {
    double mg = 0, eg = 0;
    for (uint32_t f = s.first; f < s.first + s.count; ++f) {
        const Feature& x = data.features[f];
        const int kind = x.kind_square / 64;
        const int at = placement_mg(kind, x.kind_square % 64);
        mg += x.sign * (v[material_mg(kind)] + v[at]);
        eg += x.sign * (v[material_mg(kind) + 1] + v[at + 1]);
    }
    for (uint32_t f = s.term_first; f < s.term_first + s.term_count; ++f) {
        const TermFeature& x = data.terms[f];
        mg += x.count * v[term_mg(x.term)];
        eg += x.count * v[term_mg(x.term) + 1];
    }
    return (mg * s.phase + eg * (TAPERED_PHASE_MAX - s.phase)) / TAPERED_PHASE_MAX + s.to_move * v[TEMPO_INDEX];
}

inline int engine_score(const Weights& all, const DataSet& data, const Sample& s) {
    const TaperedWeights& w = all.tables;
    int32_t mg = 0, eg = 0;
    for (uint32_t f = s.first; f < s.first + s.count; ++f) {
        const Feature& x = data.features[f];
        const int kind = x.kind_square / 64;
        const TaperedPair& q = w.placement[kind][x.kind_square % 64];
        mg += x.sign * (w.material[kind].mg + q.mg);
        eg += x.sign * (w.material[kind].eg + q.eg);
    }
    for (uint32_t f = s.term_first; f < s.term_first + s.term_count; ++f) {
        const TermFeature& x = data.terms[f];
        mg += x.count * all.terms.term[x.term].mg;
        eg += x.count * all.terms.term[x.term].eg;
    }
    return (mg * s.phase + eg * (TAPERED_PHASE_MAX - s.phase)) / TAPERED_PHASE_MAX + s.to_move * w.tempo;
}

inline double sigmoid(double k, double score) { return 1.0 / (1.0 + std::exp(-k * score)); }

// Mean squared error of the logistic of the scores against the results.
template <class Score>
double mean_error(const DataSet& data, double k, Score score) {
    double sum = 0;
    for (const Sample& s : data.samples) {
        const double e = s.result - sigmoid(k, score(s));
        sum += e * e;
    }
    return data.samples.empty() ? 0 : sum / double(data.samples.size());
}

inline double model_error(const std::vector<double>& v, const DataSet& data, double k) {
    return mean_error(data, k, [&](const Sample& s) { return model_score(v, data, s); });
}

inline double engine_error(const Weights& w, const DataSet& data, double k) {
    return mean_error(data, k, [&](const Sample& s) { return double(engine_score(w, data, s)); });
}

// The K of the logistic that fits the scores of v best: a golden-section
// search of the error over [low, high], which is one-humped in K.
inline double fit_k(const std::vector<double>& v, const DataSet& data, double low = 1e-4, double high = 0.05) {
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = low, b = high;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double fc = model_error(v, data, c), fd = model_error(v, data, d);
    for (int i = 0; i < 60; ++i) {
        if (fc < fd) {
            b = d, d = c, fd = fc;
            c = b - ratio * (b - a), fc = model_error(v, data, c);
        } else {
            a = c, c = d, fc = fd;
            d = a + ratio * (b - a), fd = model_error(v, data, d);
        }
    }
    return (a + b) / 2;
}

// The gradient of model_error with respect to each weight.
inline std::vector<double> gradient(const std::vector<double>& v, const DataSet& data, double k) {
    std::vector<double> g(PARAMETERS, 0.0);
    for (const Sample& s : data.samples) {
        const double p = sigmoid(k, model_score(v, data, s));
        const double d = -2.0 * (s.result - p) * p * (1 - p) * k;
        const double mg = d * s.phase / TAPERED_PHASE_MAX, eg = d * (TAPERED_PHASE_MAX - s.phase) / TAPERED_PHASE_MAX;
        for (uint32_t f = s.first; f < s.first + s.count; ++f) {
            const Feature& x = data.features[f];
            const int kind = x.kind_square / 64;
            const int at = placement_mg(kind, x.kind_square % 64);
            g[material_mg(kind)] += x.sign * mg;
            g[material_mg(kind) + 1] += x.sign * eg;
            g[at] += x.sign * mg;
            g[at + 1] += x.sign * eg;
        }
        for (uint32_t f = s.term_first; f < s.term_first + s.term_count; ++f) {
            const TermFeature& x = data.terms[f];
            g[term_mg(x.term)] += x.count * mg;
            g[term_mg(x.term) + 1] += x.count * eg;
        }
        g[TEMPO_INDEX] += s.to_move * d;
    }
    const double n = data.samples.empty() ? 1 : double(data.samples.size());
    for (double& x : g) x /= n;
    return g;
}

// Adam's steps down the gradient of the error plus prior times the squared
// distance of the weights from where they started (which keeps the weights
// of squares the data seldom sees near their start), rate in centipawns,
// falling linearly to a tenth of it by the last of the epochs.
inline void descend(std::vector<double>& v, const DataSet& data, double k, int epochs, double rate, double prior = 0,
                    void (*progress)(int epoch, const std::vector<double>& v) = nullptr) {
    const double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-12;
    const std::vector<double> start = v;
    std::vector<double> m(PARAMETERS, 0.0), s(PARAMETERS, 0.0);
    double b1 = 1, b2 = 1;
    for (int epoch = 1; epoch <= epochs; ++epoch) {
        std::vector<double> g = gradient(v, data, k);
        for (int i = 0; i < PARAMETERS; ++i) g[i] += 2 * prior * (v[i] - start[i]);
        b1 *= beta1;
        b2 *= beta2;
        const double step = rate * (1.0 - 0.9 * (epoch - 1) / (epochs > 1 ? epochs - 1 : 1));
        for (int i = 0; i < PARAMETERS; ++i) {
            m[i] = beta1 * m[i] + (1 - beta1) * g[i];
            s[i] = beta2 * s[i] + (1 - beta2) * g[i] * g[i];
            const double mh = m[i] / (1 - b1), sh = s[i] / (1 - b2);
            v[i] -= step * mh / (std::sqrt(sh) + epsilon);
        }
        if (progress && (epoch % 100 == 0 || epoch == epochs)) progress(epoch, v);
    }
}

}  // namespace korvan::tune
