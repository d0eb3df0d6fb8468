// The fast generator against a slow reference generator: every candidate move
// is made, the king tested, and the move taken back; the list is then stably
// sorted by order score. The fast paths (pin-aware exposure test, staged
// captures and quiet moves, leaf counting, the single-move look-up) must give
// the same moves in the same order with the same words, over perft trees and
// random positions.
#include <algorithm>
#include <cstring>
#include <random>

#include "reference.h"
#include "test_support.h"

namespace korvan_test {
namespace {

// Moves of side in generation order (pieces by kind, then by square, targets
// by square; en passant; castling, king side first), legal ones only.
std::vector<Move> reference_unsorted(Position& p, int side, Move previous, bool captures_only) {
    const int other = other_side(side);
    const Bitboard own = p.words[side], enemy = p.words[other], occupancy = own | enemy;
    const uint64_t castling = p.words[CASTLING] & 15;
    std::vector<Move> moves;
    auto keep_if_legal = [&](Move m) {
        make_move(p, m, side, 0, previous);
        const bool legal = !in_check(p, side);
        unmake_move(p, m, side, 0, 0);
        if (legal && moves.size() < size_t(MAX_MOVES)) moves.push_back(m);
    };
    for (PieceCode kind = PAWN; kind <= KING; ++kind) {
        for (Square from = 0; from < 64; ++from) {
            if (!(own & p.words[kind] & SetMask[from])) continue;
            Bitboard targets = 0;
            if (kind == PAWN) {
                const int forward = side == WHITE ? 8 : -8;
                targets = StepAttacks[side == WHITE ? STEP_WHITE_CAPTURE : STEP_BLACK_CAPTURE][from] & enemy;
                const int one = from + forward, two = from + 2 * forward;
                const bool on_start_rank = side == WHITE ? from / 8 == 1 : from / 8 == 6;
                if (one >= 0 && one < 64 && !(occupancy & SetMask[one])) {
                    targets |= SetMask[one];
                    if (on_start_rank && !(occupancy & SetMask[two])) targets |= SetMask[two];
                }
            } else if (kind == KNIGHT || kind == KING) {
                targets = StepAttacks[kind == KNIGHT ? STEP_KNIGHT : STEP_KING][from];
            } else {
                if (kind != ROOK) targets |= ray_attacks(from, occupancy, BISHOP_DIRECTIONS, 4, 0, 7, 0, 7);
                if (kind != BISHOP) targets |= ray_attacks(from, occupancy, ROOK_DIRECTIONS, 4, 0, 7, 0, 7);
            }
            targets &= ~own;
            for (Square to = 0; to < 64; ++to) {
                if (!(targets & SetMask[to])) continue;
                const PieceCode captured = PieceCode(p.squares[to]);
                if (captures_only && captured == EMPTY) continue;
                const PieceCode placed = kind == PAWN && (to / 8 == 0 || to / 8 == 7) ? QUEEN : kind;
                const int score = captured == EMPTY
                                      ? piece_square_value(placed, to, side) - piece_square_value(kind, from, side)
                                      : 16 * MaterialValue[captured] - MaterialValue[placed];
                keep_if_legal(with_order_score(build_move(from, to, to, kind, placed, captured, castling), int16_t(score)));
            }
        }
    }
    if (is_double_pawn_push(previous)) {
        const Square pushed = move_to(previous);
        for (const int file_step : {-1, 1}) {
            const int file = pushed % 8 + file_step;
            if (file < 0 || file > 7) continue;
            const Square from = pushed + file_step;
            if (!(own & p.words[PAWN] & SetMask[from]) || (side == WHITE ? from / 8 != 4 : from / 8 != 3)) continue;
            const Square to = pushed + (side == WHITE ? 8 : -8);
            if (occupancy & SetMask[to]) continue;  // only onto an empty square
            const PieceCode captured = PieceCode(p.squares[pushed]);
            keep_if_legal(with_order_score(build_move(from, to, pushed, PAWN, PAWN, captured, castling),
                                           int16_t(16 * MaterialValue[captured] - MaterialValue[PAWN])));
        }
    }
    const Square k = side == WHITE ? 4 : 60;
    if (!captures_only && (own & p.words[KING] & SetMask[k]) && !in_check(p, side)) {
        const uint64_t rights[2] = {side == WHITE ? CASTLE_WK : CASTLE_BK, side == WHITE ? CASTLE_WQ : CASTLE_BQ};
        for (int wing = 0; wing < 2; ++wing) {
            const int step = wing == 0 ? 1 : -1;
            const Square rook = wing == 0 ? k + 3 : k - 4;
            bool can = (castling & rights[wing]) && (own & p.words[ROOK] & SetMask[rook]);
            for (Square s = k + step; can && s != rook; s += step) can = p.squares[s] == EMPTY;
            for (Square s = k + step; can && s != rook + step; s += step) can = !square_attacked(p, other, s);
            if (!can) continue;
            const int score = piece_square_value(KING, k, side) + piece_square_value(ROOK, rook, side) -
                              piece_square_value(ROOK, k + step, side) - piece_square_value(KING, k + 2 * step, side);
            if (moves.size() < size_t(MAX_MOVES))
                moves.push_back(with_order_score(build_move(k, k + 2 * step, k + 2 * step, KING, KING, EMPTY, castling),
                                                 int16_t(score)));
        }
    }
    return moves;
}

std::vector<Move> reference_sorted(Position& p, int side, Move previous, bool captures_only) {
    std::vector<Move> moves = reference_unsorted(p, side, previous, captures_only);
    std::stable_sort(moves.begin(), moves.end(),
                     [](Move a, Move b) { return move_order_score(a) > move_order_score(b); });
    return moves;
}

// Every way the engine lists the moves of one position, against the
// reference; returns what differs, or an empty string.
std::string generator_difference(Position& p, int side, Move previous) {
    const Position before = p;
    const std::vector<Move> all = reference_sorted(p, side, previous, false);
    const std::vector<Move> captures = reference_sorted(p, side, previous, true);
    MoveList list;
    if (std::vector<Move>(list, list + generate_moves(p, list, side, previous, 0)) != all) return "full list";
    if (std::vector<Move>(list, list + generate_moves(p, list, side, previous, 1)) != captures) return "captures-only list";

    MoveContext context;
    prepare_moves(p, side, previous, in_check(p, side), context);
    const int unsorted = generate_unsorted(p, context, list);
    if (std::vector<Move>(list, list + unsorted) != reference_unsorted(p, side, previous, false)) return "unsorted list";
    if (count_legal_moves(p, context) != int(all.size())) return "leaf count";
    if (has_no_legal_move(p, side, previous, 1) != all.empty()) return "no-legal-move test";

    // The stages: captures, then quiet moves, together the sorted list
    // whenever the position has no king capture and fits a list.
    std::vector<Move> staged(list, list + generate_captures(p, context, list));
    if (staged != captures) return "capture stage";
    const bool king_capture = !staged.empty() && move_order_score(staged.back()) <= QUIET_SCORE_LIMIT;
    if (king_capture != std::any_of(staged.begin(), staged.end(), [](Move m) { return move_captured(m) == KING; }))
        return "king capture bound";
    staged.insert(staged.end(), list, list + generate_quiets(p, context, list));
    if (!king_capture && stages_fit(p, context) && staged != all) return "stages";
    if (stages_fit(p, context) && staged.size() != all.size()) return "stage sizes";

    // The single-move look-up finds each listed move as listed (whatever the
    // score in the word asked for), and none of the other side's moves.
    for (const Move m : all)
        if (find_legal_move(p, context, with_order_score(m, 1234)) != m) return "look-up of " + move_text(m);
    MoveList theirs;
    const int their_count = generate_moves(p, theirs, other_side(side), NO_MOVE, 0);
    for (int i = 0; i < their_count; ++i)
        if (find_legal_move(p, context, theirs[i]) != NO_MOVE) return "look-up of the other side's " + move_text(theirs[i]);
    if (find_legal_move(p, context, NO_MOVE) != NO_MOVE) return "look-up of no move";
    if (std::memcmp(&p, &before, sizeof before) != 0) return "position changed";
    return "";
}

// Nodes of the tree below p whose lists differ from the reference (the first
// difference reported through the failure text).
long tree_differences(Position& p, int side, Move previous, int depth, std::string& first) {
    const std::string d = generator_difference(p, side, previous);
    long faults = d.empty() ? 0 : 1;
    if (!d.empty() && first.empty()) first = d;
    if (depth > 1) {
        MoveList list;
        const int count = generate_moves(p, list, side, previous, 0);
        for (int i = 0; i < count; ++i) {
            make_move(p, list[i], side, 0, previous);
            faults += tree_differences(p, other_side(side), list[i], depth - 1, first);
            unmake_move(p, list[i], side, 0, 0);
        }
    }
    return faults;
}

class ReferenceTree : public ::testing::TestWithParam<PerftCase> {};

TEST_P(ReferenceTree, EveryListMatchesTheReference) {
    FenPosition s = load_fen(GetParam().fen);
    // Depth 3 where the tree is small enough, 2 otherwise.
    const int depth = GetParam().leaves.size() >= 3 && GetParam().leaves[2] <= (KORVAN_SANITIZE_BUILD ? 20000 : 200000) ? 3 : 2;
    std::string first;
    EXPECT_EQ(tree_differences(s.p, s.side, NO_MOVE, depth, first), 0) << GetParam().fen << ": " << first;
}

INSTANTIATE_TEST_SUITE_P(PerftPositions, ReferenceTree, ::testing::ValuesIn(load_perft_cases()), perft_case_name);

// Random games from a few positions, and random placements of pieces (among
// them boards where the side to move can take the king, which the stages
// must leave to the full list). Boards with the two kings side by side are
// left out: there the engine's exposure test counts the enemy king as an
// attacker even when the move takes it, where make, test and unmake would
// not; no position of a game has them.
TEST(ReferenceGenerator, RandomPositions) {
    std::mt19937 random(20240611);
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    };
    const int games = KORVAN_SANITIZE_BUILD ? 10 : 60;
    for (int g = 0; g < games; ++g) {
        FenPosition s = load_fen(starts[g % 4]);
        Move previous = NO_MOVE;
        for (int ply = 0; ply < 120; ++ply) {
            const std::string d = generator_difference(s.p, s.side, previous);
            ASSERT_EQ(d, "") << "game " << g << " ply " << ply;
            MoveList list;
            const int count = generate_moves(s.p, list, s.side, previous, 0);
            if (count == 0) break;
            previous = list[random() % count];
            make_move(s.p, previous, s.side, 1, NO_MOVE);
            s.side = other_side(s.side);
        }
    }
    const char pieces[] = "PPPPNNBBRRQKpppppnnbbrrqk";
    for (int n = 0; n < (KORVAN_SANITIZE_BUILD ? 200 : 2000); ++n) {
        char board[64];
        std::memset(board, 0, sizeof board);
        const int count = 2 + int(random() % 22);
        for (int i = 0; i < count; ++i) {
            // Both kings first, then random others; pawns off the first and last ranks.
            const char piece = i == 0 ? 'K' : i == 1 ? 'k' : pieces[random() % (sizeof pieces - 1)];
            if ((piece == 'K' || piece == 'k') && i > 1) continue;
            for (int tries = 0; tries < 20; ++tries) {
                const int s = int(random() % 64);
                if (board[s] || ((piece == 'P' || piece == 'p') && (s / 8 == 0 || s / 8 == 7))) continue;
                board[s] = piece;
                break;
            }
        }
        std::string fen;
        for (int rank = 7; rank >= 0; --rank) {
            int gap = 0;
            for (int file = 0; file < 8; ++file) {
                const char c = board[8 * rank + file];
                if (!c) {
                    ++gap;
                    continue;
                }
                if (gap) fen += char('0' + gap), gap = 0;
                fen += c;
            }
            if (gap) fen += char('0' + gap);
            if (rank) fen += '/';
        }
        fen += n % 2 ? " b - - 0 1" : " w - - 0 1";
        FenPosition s = load_fen(fen);
        if (StepAttacks[STEP_KING][bit_scan(s.p.words[WHITE] & s.p.words[KING])] & s.p.words[BLACK] & s.p.words[KING])
            continue;
        ASSERT_EQ(generator_difference(s.p, s.side, NO_MOVE), "") << fen;
    }
}

// Boards with more legal moves than a list holds: every list is cut off in
// generation order, and the stages, which cannot be, must not claim to fit.
TEST(ReferenceGenerator, CrowdedBoards) {
    for (const char* fen : {"3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1",
                            "Q2Q3Q/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1"}) {
        FenPosition s = load_fen(fen);
        EXPECT_EQ(generator_difference(s.p, s.side, NO_MOVE), "") << fen;
        MoveContext context;
        prepare_moves(s.p, s.side, NO_MOVE, in_check(s.p, s.side), context);
        EXPECT_FALSE(stages_fit(s.p, context)) << fen;
    }
}

}  // namespace
}  // namespace korvan_test
