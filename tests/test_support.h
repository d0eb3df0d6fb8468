// Shared helpers of the board and evaluation tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "eval/eval.h"

namespace korvan_test {

using namespace korvan;

inline Square sq(const char* name) { return parse_square(name); }

inline Bitboard squares_of(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= Bitboard(1) << parse_square(n);
    return b;
}

struct FenPosition {
    Position p{};
    int side = WHITE;
};

// Loads a FEN the way "setboard" does; fails the current test for a rejected one.
inline FenPosition load_fen(const std::string& fen) {
    FenPosition s;
    if (!parse_fen(fen.c_str(), s.p, s.side)) ADD_FAILURE() << "FEN not accepted: " << fen;
    return s;
}

inline std::string move_text(Move m) {
    char text[6];
    move_to_text(m, text);
    return text;
}

// The generated move of that text ("e2e4", "e7e8q"), or NO_MOVE.
inline Move find_move(Position& p, int side, Move previous_move, const std::string& text, int captures_only = 0) {
    MoveList list;
    const int count = generate_moves(p, list, side, previous_move, captures_only);
    for (int i = 0; i < count; ++i)
        if (move_text(list[i]) == text) return list[i];
    return NO_MOVE;
}

// A pawn's double step as the previous move of a position (only its piece, from
// and to fields matter to en passant).
inline Move pawn_step(const char* from, const char* to) {
    return build_move(sq(from), sq(to), sq(to), PAWN, PAWN, EMPTY, 0);
}

// The board invariants that hold between operations; empty string when all hold.
inline std::string board_inconsistency(const Position& p) {
    if (p.words[WHITE] & p.words[BLACK]) return "colour words overlap";
    Bitboard kinds = 0;
    for (PieceCode k = PAWN; k <= KING; ++k) {
        if (kinds & p.words[k]) return "kind words overlap";
        kinds |= p.words[k];
    }
    if (kinds != (p.words[WHITE] | p.words[BLACK])) return "kind words differ from colour words";
    if (p.words[EMPTY] != 0) return "scratch word not 0";
    if (p.words[CASTLING] & ~uint64_t(15)) return "castling word beyond bit 3";
    for (Square s = 0; s < 64; ++s) {
        uint64_t expected = EMPTY;
        for (PieceCode k = PAWN; k <= KING; ++k)
            if (p.words[k] & (Bitboard(1) << s)) expected = uint64_t(k);
        if (p.squares[s] != expected) return "squares entry " + std::to_string(s) + " disagrees with the words";
    }
    return "";
}

struct PerftCase {
    std::string fen;
    std::vector<uint64_t> leaves;  // leaves[d - 1] = leaf count at depth d
    std::string problem;           // why the table gave no usable case; empty for a real one
};

// The perft table of tests/data. A missing or empty table, or a line without
// counts, becomes a case that fails with the reason, so no case is lost quietly.
inline std::vector<PerftCase> load_perft_cases() {
    const std::string path = KORVAN_DATA_DIR "/perft.txt";
    std::vector<PerftCase> cases;
    std::ifstream in(path);
    if (!in) return {PerftCase{"", {}, "cannot read " + path}};
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        PerftCase c;
        std::getline(fields, c.fen, ';');
        std::string field;
        while (std::getline(fields, field, ';')) {
            unsigned depth = 0;
            unsigned long long n = 0;
            if (std::sscanf(field.c_str(), "D%u %llu", &depth, &n) == 2 && depth == c.leaves.size() + 1)
                c.leaves.push_back(n);
        }
        if (c.leaves.empty()) c.problem = "no leaf counts on a line of " + path + ": " + line;
        cases.push_back(c);
    }
    if (cases.empty()) return {PerftCase{"", {}, "no positions in " + path}};
    return cases;
}

// Shown by the test runner instead of the bytes of the record.
inline void PrintTo(const PerftCase& c, std::ostream* os) { *os << (c.problem.empty() ? c.fen : c.problem); }

inline std::string perft_case_name(const ::testing::TestParamInfo<PerftCase>& info) {
    return "Position" + std::to_string(info.index);
}

}  // namespace korvan_test
