// Self-play games that make the data of the evaluation's tuner (tools/tune):
// each game opens with random moves, then the search plays both sides at a
// fixed number of nodes a move (the reference search, or with --modern the
// modern search with its own evaluation). The quiet positions of each game are written
// with the game's result from White's side, one a line: the FEN, then 1.0,
// 0.5 or 0.0. A position is quiet when its side to move is not in check and
// the capture search (stand pat on the material and placement score) gives
// the static score; positions of the opening and those the search scores as
// a mate are left out.
//
//   selfplay_data [--games N] [--nodes N] [--seed S] [--random-plies N]
//                 [--skip-plies N] [--max-plies N] [--modern]  FEN lines to stdout
//
// A game is a draw by stalemate, the fifty-move rule, a threefold
// repetition, bare kings or a lone minor piece, or once it reaches
// --max-plies; it is adjudicated as won once the search gives one side more
// than ADJUDICATE_SCORE for ADJUDICATE_MOVES moves in a row.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "book/book.h"
#include "eval/eval.h"
#include "game/state.h"
#include "search/search.h"

using namespace korvan;

namespace {

constexpr int ADJUDICATE_SCORE = 1000;
constexpr int ADJUDICATE_MOVES = 6;
constexpr int MATE_BOUND = MATE_SCORE - 1000;

struct Options {
    long games = 100;
    unsigned long nodes = 10000;
    unsigned seed = 1;
    int random_plies = 8;
    int skip_plies = 4;  // after the random ones
    int max_plies = 400;
    bool modern = false;  // which search plays: the reference search or the modern one
};

int side_view(int white_score, int side) { return side == WHITE ? white_score : -white_score; }

// The capture search on the material and placement score, from side's view.
int quiescence_score(Position& p, int side, Move previous, int alpha, int beta) {
    const int stand = side_view(material_score(p), side);
    if (stand >= beta) return stand;
    if (stand > alpha) alpha = stand;
    MoveList list;
    const int count = generate_moves(p, list, side, previous, 1);
    for (int i = 0; i < count; ++i) {
        const PositionKey key = p.words[KEY];
        const uint64_t score = p.words[SCORE];
        make_move(p, list[i], side, 1, previous);
        const int value = -quiescence_score(p, other_side(side), list[i], -beta, -alpha);
        unmake_move_saved(p, list[i], side, key, score);
        if (value >= beta) return value;
        if (value > alpha) alpha = value;
    }
    return alpha;
}

bool is_quiet(Position& p, int side, Move previous) {
    if (in_check(p, side)) return false;
    return quiescence_score(p, side, previous, -INFINITE_SCORE, INFINITE_SCORE) == side_view(material_score(p), side);
}

std::string fen_of(const Position& p, int side) {
    static const char letters[] = "..pnbrqk";
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const Square s = rank * 8 + file;
            const PieceCode kind = PieceCode(p.squares[s]);
            if (kind == EMPTY) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            const char c = letters[kind];
            fen += (p.words[WHITE] & SetMask[s]) ? char(c - 'a' + 'A') : c;
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    fen += side == WHITE ? " w " : " b ";
    const uint64_t rights = p.words[CASTLING];
    std::string castling;
    if (rights & CASTLE_WK) castling += 'K';
    if (rights & CASTLE_WQ) castling += 'Q';
    if (rights & CASTLE_BK) castling += 'k';
    if (rights & CASTLE_BQ) castling += 'q';
    fen += castling.empty() ? "-" : castling;
    fen += " - 0 1";
    return fen;
}

// Bare kings, or one knight or bishop beside them.
bool too_little_material(const Position& p) {
    const Bitboard heavy = p.words[PAWN] | p.words[ROOK] | p.words[QUEEN];
    if (heavy) return false;
    const Bitboard minors = p.words[KNIGHT] | p.words[BISHOP];
    return (minors & (minors - 1)) == 0;
}

struct GameRecord {
    std::vector<std::string> quiet_fens;
    double white_result = 0.5;
    int plies = 0;
    unsigned long long nodes = 0;
};

// Plays one game; false when the random opening ended the game already.
bool play_game(const Options& o, std::mt19937& random, GameRecord& record) {
    Position p{};
    int side = WHITE;
    parse_fen(START_FEN, p, side);
    Move previous = NO_MOVE;
    std::vector<PositionKey> keys{p.words[KEY]};
    int irreversible = 0;  // the ply of the last capture or pawn move
    int winning_streak = 0, winner = WHITE;
    clear_transposition_table();
    for (int ply = 0;; ++ply) {
        MoveList list;
        const int count = generate_moves(p, list, side, previous, 0);
        if (count == 0) {
            if (ply < o.random_plies) return false;
            record.white_result = in_check(p, side) ? (side == WHITE ? 0.0 : 1.0) : 0.5;
            return true;
        }
        int repeats = 0;
        for (int i = irreversible; i < ply; ++i) repeats += keys[i] == p.words[KEY];
        if (ply >= o.max_plies || ply - irreversible >= 100 || repeats >= 2 || too_little_material(p)) {
            record.white_result = 0.5;
            return true;
        }
        Move m;
        if (ply < o.random_plies) {
            m = list[random() % count];
        } else {
            KeyHistory[ply] = p.words[KEY];
            game.game_ply = ply;
            game.repetition_floor = irreversible;
            SearchLimits limits;
            limits.use_book = false;
            limits.modern = o.modern;
            limits.guarded = true;
            limits.node_limit = o.nodes;
            const SearchResult r = search_with_limits(p, side, previous, ply, limits);
            m = r.best;
            record.nodes += searched_nodes();
            const bool mate_seen = r.score > MATE_BOUND || r.score < -MATE_BOUND;
            if (ply >= o.random_plies + o.skip_plies && !mate_seen && is_quiet(p, side, previous))
                record.quiet_fens.push_back(fen_of(p, side));
            const int white_score = side_view(r.score, side);
            if (white_score > ADJUDICATE_SCORE || white_score < -ADJUDICATE_SCORE) {
                const int leader = white_score > 0 ? WHITE : BLACK;
                winning_streak = leader == winner ? winning_streak + 1 : 1;
                winner = leader;
                if (winning_streak >= 2 * ADJUDICATE_MOVES) {
                    record.white_result = winner == WHITE ? 1.0 : 0.0;
                    return true;
                }
            } else {
                winning_streak = 0;
            }
        }
        make_move(p, m, side, 1, previous);
        record.plies = ply + 1;
        if (move_is_irreversible(m)) irreversible = ply + 1;
        keys.push_back(p.words[KEY]);
        side = other_side(side);
        previous = m;
    }
}

bool read_number(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text && !*end && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        long value = 0;
        const bool has_value = i + 1 < argc;
        const char* name = argv[i];
        if (std::strcmp(name, "--modern") == 0) {
            o.modern = true;
            continue;
        }
        bool ok = has_value;
        if (ok && std::strcmp(name, "--games") == 0) ok = read_number(argv[++i], 1, 100000000, o.games);
        else if (ok && std::strcmp(name, "--nodes") == 0) ok = read_number(argv[++i], 100, 100000000, value), o.nodes = value;
        else if (ok && std::strcmp(name, "--seed") == 0) ok = read_number(argv[++i], 0, 1000000000, value), o.seed = unsigned(value);
        else if (ok && std::strcmp(name, "--random-plies") == 0) ok = read_number(argv[++i], 0, 40, value), o.random_plies = int(value);
        else if (ok && std::strcmp(name, "--skip-plies") == 0) ok = read_number(argv[++i], 0, 100, value), o.skip_plies = int(value);
        else if (ok && std::strcmp(name, "--max-plies") == 0) ok = read_number(argv[++i], 20, KEY_HISTORY_SIZE - 200, value), o.max_plies = int(value);
        else ok = false;
        if (!ok) {
            std::fprintf(stderr,
                         "usage: selfplay_data [--games N] [--nodes N] [--seed S] [--random-plies N] [--skip-plies N] "
                         "[--max-plies N] [--modern]\n");
            return 2;
        }
    }
    book_file = nullptr;
    settings.memory_mb = 16;
    allocate_transposition_table();
    std::mt19937 random(o.seed);
    long positions = 0, played = 0;
    unsigned long long nodes = 0, plies = 0;
    double white_points = 0;
    while (played < o.games) {
        GameRecord record;
        if (!play_game(o, random, record)) continue;
        ++played;
        white_points += record.white_result;
        const char* result = record.white_result == 1.0 ? "1.0" : record.white_result == 0.0 ? "0.0" : "0.5";
        for (const std::string& fen : record.quiet_fens) std::printf("%s %s\n", fen.c_str(), result);
        positions += long(record.quiet_fens.size());
        nodes += record.nodes;
        plies += record.plies;
        std::fflush(stdout);
        if (played % 50 == 0)
            std::fprintf(stderr, "selfplay_data: %ld games, %ld positions, White %.1f%%\n", played, positions,
                         100.0 * white_points / double(played));
    }
    std::fprintf(stderr, "selfplay_data: %ld games, %ld positions, %.1f plies and %.0f nodes a game\n", played, positions,
                 double(plies) / double(played), double(nodes) / double(played));
    return 0;
}
