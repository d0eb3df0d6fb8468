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

// The scores kept: the key's upper 48 bits with the score in the lower 16
// (0: nothing kept), at the key's lowest bits.
constexpr int EVAL_CACHE_BITS = 14;
thread_local constinit uint64_t eval_cache[1 << EVAL_CACHE_BITS] = {};

}  // namespace

KORVAN_HOT int evaluate_full_cached(const Position& p, const TaperedScore& tables, int side) {
    const uint64_t key = p.words[KEY];
    uint64_t& slot = eval_cache[key & ((1 << EVAL_CACHE_BITS) - 1)];
    if (slot && (slot ^ key) >> 16 == 0) return int16_t(uint16_t(slot));
    const int score = evaluate_full(p, tables, side);
    slot = (key & ~uint64_t(0xffff)) | uint16_t(int16_t(score));
    return score;
}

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
