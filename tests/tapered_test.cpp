// The tapered evaluation: colour symmetry, the phase, the order of material
// imbalances, and the score kept along a line against the score from scratch;
// the terms on top of it (eval/terms.h): their counts in set positions and
// their colour symmetry.
#include <cctype>
#include <random>

#include "eval/tapered.h"
#include "eval/terms.h"
#include "test_support.h"

namespace korvan_test {
namespace {

// The same position with the colours exchanged: ranks mirrored, pieces of
// the other colour, the other side to move, castling rights swapped.
std::string colour_flipped(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling, en_passant;
    in >> placement >> side >> castling >> en_passant;
    std::vector<std::string> ranks;
    std::string rank;
    for (char c : placement) {
        if (c == '/') {
            ranks.push_back(rank);
            rank.clear();
        } else {
            rank += std::isalpha(static_cast<unsigned char>(c)) ? char(std::isupper(c) ? std::tolower(c) : std::toupper(c)) : c;
        }
    }
    ranks.push_back(rank);
    std::string flipped;
    for (size_t i = ranks.size(); i-- > 0;) flipped += ranks[i] + (i ? "/" : "");
    std::string rights;
    for (char c : castling) rights += c == '-' ? c : char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    std::string upper, lower;
    for (char c : rights) (std::isupper(static_cast<unsigned char>(c)) ? upper : lower) += c;
    if (en_passant != "-") en_passant[1] = en_passant[1] == '3' ? '6' : '3';
    return flipped + (side == "w" ? " b " : " w ") + (rights == "-" ? "-" : upper + lower) + " " + en_passant + " 0 1";
}

const char* const SAMPLE_FENS[] = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPP1/R4RK1 w - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "8/8/1p1k4/1P6/2PK4/8/8/8 b - - 0 1",
    "4k3/8/8/8/8/8/8/3QK3 b - - 0 1",
};

TEST(TaperedEval, ColourFlippedPositionScoresAlike) {
    for (const char* fen : SAMPLE_FENS) {
        const std::string mirror_fen = colour_flipped(fen);
        const FenPosition a = load_fen(fen), b = load_fen(mirror_fen);
        ASSERT_NE(a.side, b.side) << mirror_fen;
        const TaperedScore ta = tapered_terms(a.p), tb = tapered_terms(b.p);
        EXPECT_EQ(ta.mg, -tb.mg) << fen;
        EXPECT_EQ(ta.eg, -tb.eg) << fen;
        EXPECT_EQ(ta.phase, tb.phase) << fen;
        // The side to move's view is the same; White's view is the negative.
        EXPECT_EQ(evaluate_tapered(a.p, a.side), evaluate_tapered(b.p, b.side)) << fen;
        EXPECT_EQ(evaluate_tapered(a.p, WHITE), evaluate_tapered(b.p, BLACK)) << fen;
        EXPECT_EQ(evaluate_tapered(a.p, WHITE) - TaperedTuned.tempo, -(evaluate_tapered(b.p, WHITE) - TaperedTuned.tempo))
            << fen;
    }
}

TEST(TaperedEval, PhaseCountsThePieces) {
    const struct {
        const char* fen;
        int phase;
    } cases[] = {
        {START_FEN, TAPERED_PHASE_MAX},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 4},
        {"2r1k3/8/8/8/8/8/8/1NB1K3 w - - 0 1", 4},
        // Promoted queens count beyond the full set; the blend caps it.
        {"qqqqk3/8/8/8/8/8/8/QQQQK3 w - - 0 1", 32},
    };
    for (const auto& c : cases) EXPECT_EQ(tapered_terms(load_fen(c.fen).p).phase, c.phase) << c.fen;
}

// White's score falls at each step of each list: more material for White
// scores higher, in the middlegame and in bare endings.
TEST(TaperedEval, MaterialImbalancesAreOrdered) {
    const std::vector<std::vector<const char*>> orders = {
        {
            START_FEN,
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQkq - 0 1",  // a pawn down
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1",  // a knight down
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBNR w Kkq - 0 1",   // a rook down
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1",  // the queen down
        },
        {
            "4k3/8/8/8/8/8/8/3QK3 w - - 0 1",
            "4k3/8/8/8/8/8/8/3RK3 w - - 0 1",
            "4k3/8/8/8/8/8/8/3NK3 w - - 0 1",
            "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
            "4k3/3n4/8/8/8/8/8/4K3 w - - 0 1",
            "4k3/3r4/8/8/8/8/8/4K3 w - - 0 1",
        },
        {
            "4k3/8/8/8/8/8/4PP2/4K3 w - - 0 1",
            "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
            "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
        },
    };
    for (const auto& order : orders)
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_GT(evaluate_tapered(load_fen(order[i - 1]).p, WHITE), evaluate_tapered(load_fen(order[i]).p, WHITE))
                << order[i - 1] << " against " << order[i];
}

// Random games from each sample position: after every move the sums kept
// move by move equal those counted afresh, and the move taken back leaves
// the board with its old sums.
TEST(TaperedEval, ScoreKeptAlongRandomGamesEqualsScratch) {
    std::mt19937 random(2024);
    for (const char* fen : SAMPLE_FENS) {
        for (int game = 0; game < 40; ++game) {
            FenPosition s = load_fen(fen);
            TaperedScore kept = tapered_terms(s.p);
            Move previous = NO_MOVE;
            for (int ply = 0; ply < 200; ++ply) {
                MoveList list;
                const int count = generate_moves(s.p, list, s.side, previous, 0);
                if (count == 0) break;
                const Move m = list[random() % count];
                make_move(s.p, m, s.side, 1, previous);
                kept = tapered_after_move(kept, m, s.side);
                ASSERT_EQ(kept, tapered_terms(s.p)) << fen << " after " << move_text(m) << " at ply " << ply;
                s.side = other_side(s.side);
                previous = m;
            }
        }
    }
}

// Every node of a perft tree: each child's sums follow from its parent's.
int check_tree(Position& p, int side, Move previous, int depth, const TaperedScore& kept) {
    if (!(kept == tapered_terms(p))) return 1;
    if (depth == 0) return 0;
    MoveList list;
    const int count = generate_moves(p, list, side, previous, 0);
    int faults = 0;
    for (int i = 0; i < count; ++i) {
        const PositionKey key = p.words[KEY];
        const uint64_t score = p.words[SCORE];
        make_move(p, list[i], side, 1, previous);
        faults += check_tree(p, other_side(side), list[i], depth - 1, tapered_after_move(kept, list[i], side));
        unmake_move_saved(p, list[i], side, key, score);
    }
    return faults;
}

TEST(TaperedEval, ScoreKeptOverPerftTreesEqualsScratch) {
    const struct {
        const char* fen;
        int depth;
    } cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3},
    };
    for (const auto& c : cases) {
        FenPosition s = load_fen(c.fen);
        EXPECT_EQ(check_tree(s.p, s.side, NO_MOVE, c.depth, tapered_terms(s.p)), 0) << c.fen;
    }
}

// ---- The terms -------------------------------------------------------------------

struct CountTerms {
    int counts[TERM_COUNT] = {};
    void add(int term, int count) { counts[term] += count; }
};

CountTerms counts_of(const Position& p) {
    CountTerms c;
    term_counts(p, c);
    return c;
}

// The position with the colours exchanged, built from the words the
// evaluation reads: every set mirrored by its ranks, the colours swapped.
Position mirrored(const Position& p) {
    Position q{};
    q.words[WHITE] = __builtin_bswap64(p.words[BLACK]);
    q.words[BLACK] = __builtin_bswap64(p.words[WHITE]);
    for (int kind = PAWN; kind <= KING; ++kind) q.words[kind] = __builtin_bswap64(p.words[kind]);
    return q;
}

// Counts read off the board by hand, White's less Black's.
TEST(EvalTerms, CountsInSetPositions) {
    const struct {
        const char* fen;
        int term;
        int count;
    } cases[] = {
        // d5 and a2 passed and isolated, a2 on its second rank; so is h7, on
        // Black's second rank: the two cancel.
        {"4k3/7p/8/3P4/8/8/P7/4K3 w - - 0 1", TERM_PASSED + 4, 1},
        {"4k3/7p/8/3P4/8/8/P7/4K3 w - - 0 1", TERM_PASSED + 1, 0},
        {"4k3/7p/8/3P4/8/8/P7/4K3 w - - 0 1", TERM_ISOLATED, 1},
        // h2 and g7 each stand before the other on a file beside: neither is passed.
        {"4k3/6p1/8/8/8/8/7P/4K3 w - - 0 1", TERM_PASSED + 1, 0},
        {"4k3/6p1/8/8/8/8/7P/4K3 w - - 0 1", TERM_PASSED + 6, 0},
        {"4k3/6p1/8/8/8/8/P7/4K3 w - - 0 1", TERM_PASSED + 1, 0},  // a2 and g7 both passed
        {"4k3/6p1/8/8/8/8/P7/4K3 b - - 0 1", TERM_ISOLATED, 0},
        {"4k3/7p/8/3P4/8/8/P7/4K3 w - - 0 1", TERM_PASSED_FREE + 4, 1},
        // King distances from the square before d5 (d6): e1 five ranks, e8 two.
        {"4k3/7p/8/3P4/8/8/P7/4K3 w - - 0 1", TERM_PASSED_OWN_KING + 4, 5},
        {"4k3/7p/8/3P4/8/8/P7/4K3 w - - 0 1", TERM_PASSED_ENEMY_KING + 4, 2},
        // A blocked passed pawn is not free; the front one of a doubled pair is the passed one.
        {"4k3/8/3n4/3P4/3P4/8/8/4K3 w - - 0 1", TERM_PASSED_FREE + 4, 0},
        {"4k3/8/3n4/3P4/3P4/8/8/4K3 w - - 0 1", TERM_PASSED + 4, 1},
        {"4k3/8/3n4/3P4/3P4/8/8/4K3 w - - 0 1", TERM_PASSED + 3, 0},
        {"4k3/8/3n4/3P4/3P4/8/8/4K3 w - - 0 1", TERM_DOUBLED, 1},
        {"4k3/8/3n4/3P4/3P4/8/8/4K3 w - - 0 1", TERM_ISOLATED, 2},
        // A pawn with an enemy pawn before it on a file beside is not passed.
        {"4k3/8/4p3/8/3P4/8/8/4K3 w - - 0 1", TERM_PASSED + 3, 0},
        // A knight in the corner reaches b3 and c2; a black pawn on b3 guards c2.
        {"4k3/8/8/8/8/1p6/8/N3K3 w - - 0 1", TERM_KNIGHT_MOBILITY + 1, 1},
        {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", TERM_KNIGHT_MOBILITY + 2, 1},
        // Rooks: a1 on an open file, h1 half-open (h7), d8 on a file with its own pawn.
        {"3rk3/3p3p/8/8/8/8/8/R3K2R w - - 0 1", TERM_ROOK_OPEN, 1},
        {"3rk3/3p3p/8/8/8/8/8/R3K2R w - - 0 1", TERM_ROOK_HALF_OPEN, 1},
        {"3rk3/3p3p/8/8/8/8/8/R3K2R w - - 0 1", TERM_ROOK_MOBILITY + 10, 1},  // a1: 7 up, b1 c1 d1
        {"2b1kb2/8/8/8/8/8/8/2B1KN2 w - - 0 1", TERM_BISHOP_PAIR, -1},
        // Castled king on g1 with f2 g2 (one rank before) and h3 (two), the e file open.
        {"4k3/8/8/8/8/7P/5PP1/6K1 w - - 0 1", TERM_SHELTER_NEAR, 2},
        {"4k3/8/8/8/8/7P/5PP1/6K1 w - - 0 1", TERM_SHELTER_FAR, 1},
        {"8/8/4k3/8/8/7P/6P1/6K1 w - - 0 1", TERM_SHELTER_OPEN, 1},  // Black's king off its first two ranks
        {"4k3/8/8/8/8/7P/6P1/6K1 w - - 0 1", TERM_SHELTER_OPEN, -2},
        {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", TERM_SHELTER_OPEN, 1},  // e1 has d, e and f open; e8 has d and f
        // A knight on g5 reaches the ring of a king on g8 (f7, h7), and so does a queen on h5 beside it.
        {"6k1/8/8/6N1/8/8/8/4K3 w - - 0 1", TERM_KING_ATTACK + KingAttackUnits[KNIGHT], 1},
        {"6k1/8/8/6NQ/8/8/8/4K3 w - - 0 1", TERM_KING_ATTACK + KingAttackUnits[KNIGHT] + KingAttackUnits[QUEEN], 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(counts_of(load_fen(c.fen).p).counts[c.term], c.count) << c.fen << " term " << c.term;
}

// Along random games: every term of a position counts the negative of the
// same term of its colour-flipped mirror, and the whole evaluation from the
// side to move's view is the same.
TEST(EvalTerms, ColourFlippedPositionsScoreAlikeAlongRandomGames) {
    std::mt19937 random(7);
    int positions = 0;
    for (const char* fen : SAMPLE_FENS) {
        for (int game = 0; game < 20; ++game) {
            FenPosition s = load_fen(fen);
            Move previous = NO_MOVE;
            for (int ply = 0; ply < 150; ++ply) {
                const Position q = mirrored(s.p);
                const CountTerms a = counts_of(s.p), b = counts_of(q);
                for (int t = 0; t < TERM_COUNT; ++t) ASSERT_EQ(a.counts[t], -b.counts[t]) << fen << " ply " << ply << " term " << t;
                ASSERT_EQ(evaluate_full(s.p, s.side), evaluate_full(q, other_side(s.side))) << fen << " ply " << ply;
                ++positions;
                MoveList list;
                const int count = generate_moves(s.p, list, s.side, previous, 0);
                if (count == 0) break;
                const Move m = list[random() % count];
                make_move(s.p, m, s.side, 1, previous);
                s.side = other_side(s.side);
                previous = m;
            }
        }
    }
    EXPECT_GT(positions, 5000);
}

TEST(EvalTerms, SetPositionsMirrorAlike) {
    for (const char* fen : SAMPLE_FENS) {
        const FenPosition a = load_fen(fen), b = load_fen(colour_flipped(fen));
        EXPECT_EQ(evaluate_full(a.p, a.side), evaluate_full(b.p, b.side)) << fen;
        EXPECT_EQ(evaluate_full(a.p, WHITE) - TaperedTuned.tempo, -(evaluate_full(b.p, WHITE) - TaperedTuned.tempo)) << fen;
    }
}

}  // namespace
}  // namespace korvan_test
