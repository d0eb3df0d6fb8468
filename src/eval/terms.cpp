#include "eval/terms.h"

namespace korvan {

namespace {

// Sums the weights of the terms met.
struct WeightSink {
    int32_t mg = 0;
    int32_t eg = 0;
    [[gnu::always_inline]] void add(int term, int count) {
        mg += count * TermsTuned.term[term].mg;
        eg += count * TermsTuned.term[term].eg;
    }
};

}  // namespace

TaperedScore term_sums(const Position& p) {
    WeightSink sink;
    term_counts(p, sink);
    TaperedScore s;
    s.mg = sink.mg;
    s.eg = sink.eg;
    return s;
}

KORVAN_HOT int evaluate_full(const Position& p, const TaperedScore& tables, int side) {
    WeightSink sink;
    term_counts(p, sink);
    TaperedScore s = tables;
    s.mg += sink.mg;
    s.eg += sink.eg;
    return tapered_blend(s, side);
}

}  // namespace korvan
