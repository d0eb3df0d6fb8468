// Fuzz harness: arbitrary bytes as a UCI session. The input is cut into lines
// as the input reader cuts them and each line goes to the session's command
// handler on this thread; the engine's output is read back and judged.
//
// The whole input counts as having arrived at once, as a front end that wrote
// it all before the engine read a line: the lines after a "go", up to the
// next one, are waiting when its search begins, and the session's own rules
// for lines during a search (uci_input_protocol) are applied to them then.
// They get there through the reader's queue: at start-up the reader reads an
// empty input, which leaves its "quit" waiting in the queue for good and the
// input ended, so that every search, as it begins, offers that line to the
// harness's rules (which hand the go's own lines to the session's rules) and
// no search waits for a "stop" that can never come.
//
// Judged: every "go" prints exactly one bestmove, legal on the harness's own
// board (uci_referee.h), and "0000" exactly when there is no legal move or
// the last "position" was not taken whole (then no search either); its
// ponder move is legal after it; every pv move of an info line is legal in
// turn; the best move, each line's first move and each current move are
// among the root moves "searchmoves" names; each "isready" is answered by one
// readyok and each "uci" by one uciok; after every line the engine's game
// stands where the harness's board does (only "position" moves it). Any
// violation traps.
//
// Every search is held to a few thousand nodes: the limit checks of a search
// call search_input_poll, where the harness asks it to stop as a front end's
// "stop" would, so that the go lines keep their own limits and clocks. The
// table is held to a few megabytes, and BookFile names no real file.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

#include "engine/input.h"
#include "fuzz_support.h"
#include "search/tree.h"
#include "uci/commands.h"
#include "uci/uci.h"
#include "uci_referee.h"

using namespace korvan_fuzz;

namespace {

// The reader's longest line; the rest of a longer line is dropped.
constexpr size_t READER_LINE_LIMIT = 1 << 16;
// A search is stopped at its first limit check at or past this count.
constexpr unsigned long SEARCH_NODE_CAP = 2 * STOP_CHECK_INTERVAL;

[[noreturn]] void violation(const char* what, const std::string& detail) {
    std::fprintf(stderr, "uci_session: %s: %s\n", what, detail.c_str());
    __builtin_trap();
}

// ---- The input as the reader cuts it ------------------------------------------------

// Lines end at '\n'; a last unended line counts, and the end of input arrives
// as "quit".
std::vector<std::string> cut_lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') lines.emplace_back();
        else if (lines.back().size() < READER_LINE_LIMIT) lines.back() += char(data[i]);
    }
    if (lines.back().empty()) lines.pop_back();
    lines.emplace_back("quit");
    return lines;
}

// The session's "setoption" name and value, read as it reads them.
void option_of(const std::vector<std::string>& words, std::string& name, std::string& value) {
    size_t i = 1;
    if (i < words.size() && lower_text(words[i]) == "name") ++i;
    for (; i < words.size() && lower_text(words[i]) != "value"; ++i) name += (name.empty() ? "" : " ") + words[i];
    if (i < words.size())
        for (++i; i < words.size(); ++i) value += (value.empty() ? "" : " ") + words[i];
}

// The line the harness hands over: a table of a few megabytes at most, no
// book file read from wherever the input names.
std::string capped(const std::string& line) {
    const std::vector<std::string> words = words_of(line);
    if (words.empty() || words[0] != "setoption") return line;
    std::string name, value;
    option_of(words, name, value);
    if (lower_text(name) == "bookfile") return "setoption name BookFile value /nonexistent/korvan-fuzz-book.bin";
    if (lower_text(name) != "hash") return line;
    char* end = nullptr;
    errno = 0;
    const long long mb = std::strtoll(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno == ERANGE || mb <= TABLE_MEGABYTES_CAP) return line;
    return "setoption name Hash value " + std::to_string(TABLE_MEGABYTES_CAP);
}

void stop_at_node_cap() {
    if (node_count >= SEARCH_NODE_CAP) search_stop_request.store(true);
}

// ---- Lines during a search ------------------------------------------------------------

// The lines waiting for the search that is about to begin, and which of the
// input's lines the session's rules used up there.
struct Waiting {
    std::vector<std::string>* lines = nullptr;
    std::vector<bool>* taken = nullptr;
    size_t first = 0, end = 0;
    int readyok_expected = 0;
    bool offered = false;
};
Waiting waiting;

// The harness's rules for the reader's queue: its one everlasting line is
// offered as each search begins, and the go's own lines go to the session.
bool offer_waiting_lines(std::string_view, const std::string&) {
    if (!waiting.lines || waiting.offered) return false;
    waiting.offered = true;
    const InputProtocol& session = uci_input_protocol();
    for (size_t j = waiting.first; j < waiting.end; ++j) {
        const std::string& line = (*waiting.lines)[j];
        if (!session.during_search(first_word(line), line)) continue;
        (*waiting.taken)[j] = true;
        if (first_word(line) == "isready") ++waiting.readyok_expected;
    }
    return false;
}

const InputProtocol HARNESS_INPUT{offer_waiting_lines, "go"};

// The lines from i + 1 up to the next "go" wait for the search of line i.
void await_search(std::vector<std::string>& lines, std::vector<bool>& taken, size_t i) {
    waiting = Waiting{&lines, &taken, i + 1, i + 1, 0, false};
    while (waiting.end < lines.size() && first_word(lines[waiting.end]) != "go") ++waiting.end;
}

// ---- The engine's output -----------------------------------------------------------------

struct Output {
    char* text = nullptr;
    size_t size = 0;
    size_t read = 0;
    std::FILE* stream = nullptr;
    std::FILE* saved = nullptr;
};

void capture(Output& out) {
    out.stream = open_memstream(&out.text, &out.size);
    if (!out.stream) violation("harness", "no memory stream");
    out.saved = stdout;
    stdout = out.stream;
}

void release(Output& out) {
    stdout = out.saved;
    std::fclose(out.stream);
    std::free(out.text);
}

// The lines written since the last call.
std::vector<std::string> new_lines(Output& out) {
    std::fflush(out.stream);
    std::vector<std::string> lines;
    std::string line;
    for (; out.read < out.size; ++out.read) {
        if (out.text[out.read] != '\n') line += out.text[out.read];
        else lines.push_back(std::move(line)), line.clear();
    }
    if (!line.empty()) violation("output", "a line without its line end: " + line);
    return lines;
}

// ---- What a go line asks for ----------------------------------------------------------

bool go_keyword(const std::string& w) {
    static const char* const KEYWORDS[] = {"wtime", "btime", "winc",   "binc",     "movestogo",  "depth",
                                           "nodes", "movetime", "mate", "infinite", "ponder", "searchmoves"};
    for (const char* k : KEYWORDS)
        if (w == k) return true;
    return false;
}

// The root moves a go line names after "searchmoves" (each list running to
// the next keyword) that the search plays here (the reference search only the
// generator's own moves, the modern one every legal move); empty: every move.
std::vector<Move> searchmoves_of(const std::vector<std::string>& words, const RefereeBoard& b) {
    std::vector<Move> named;
    bool in_list = false;
    for (size_t i = 1; i < words.size(); ++i) {
        if (go_keyword(words[i])) {
            in_list = words[i] == "searchmoves";
        } else if (in_list) {
            const Move m = move_named(b, words[i], reference_search);
            if (m != NO_MOVE) named.push_back(m);
        }
    }
    return named;
}

// ---- Judging ---------------------------------------------------------------------------

// Each move of texts is legal in turn from b; what names the line for a report.
void judge_line(RefereeBoard b, const std::vector<std::string>& texts, size_t first, const std::string& what) {
    for (size_t i = first; i < texts.size(); ++i) {
        const Move m = move_named(b, texts[i]);
        if (m == NO_MOVE) violation("illegal move", what);
        play(b, m);
    }
}

// A root move the search may give: one of the named root moves, if any.
void judge_root_move(const RefereeBoard& b, const std::vector<Move>& allowed, const std::string& text,
                     const std::string& line) {
    const Move m = move_named(b, text);
    if (m == NO_MOVE) violation("illegal move", line);
    if (allowed.empty()) return;
    for (const Move a : allowed)
        if (same_move(a, m)) return;
    violation("a root move not among searchmoves", line);
}

void judge_bestmove(const RefereeBoard& b, const std::vector<Move>& allowed, const std::string& line) {
    const std::vector<std::string> words = words_of(line);
    const bool no_move = !b.as_given || legal_texts(b).empty();
    if (words.size() != 2 && !(words.size() == 4 && words[2] == "ponder")) violation("bestmove form", line);
    if (words[1] == "0000") {
        if (!no_move || words.size() != 2) violation("0000 with a legal move", line);
        return;
    }
    if (no_move) violation("a best move with no legal move or no position as given", line);
    judge_root_move(b, allowed, words[1], line);
    if (words.size() == 4) {
        RefereeBoard after = b;
        play(after, move_named(b, words[1]));
        judge_line(after, words, 3, line);
    }
}

// An info line's current move and line (the pv runs to the end of the line).
void judge_info(const RefereeBoard& b, const std::vector<Move>& allowed, const std::string& line) {
    const std::vector<std::string> words = words_of(line);
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "string") return;
        if (words[i] == "currmove" && i + 1 < words.size()) judge_root_move(b, allowed, words[i + 1], line);
        if (words[i] != "pv") continue;
        if (i + 1 < words.size()) judge_root_move(b, allowed, words[i + 1], line);
        return judge_line(b, words, i + 1, line);
    }
}

// The output of one command line, whose first word is command.
void judge_output(const std::vector<std::string>& lines, const std::string& command, int readyok_expected,
                  const RefereeBoard& b, const std::vector<Move>& allowed) {
    int bestmoves = 0, readyoks = 0, uciokes = 0;
    for (const std::string& line : lines) {
        const std::string_view word = first_word(line);
        if (word == "bestmove") ++bestmoves, judge_bestmove(b, allowed, line);
        else if (word == "info" && !b.as_given && line.rfind("info string ", 0) != 0)
            violation("a search of a position not set up as given", line);
        else if (word == "info") judge_info(b, allowed, line);
        readyoks += line == "readyok";
        uciokes += line == "uciok";
    }
    if (bestmoves != (command == "go" ? 1 : 0)) violation("bestmove count", command);
    if (readyoks != readyok_expected) violation("readyok count", command);
    if (uciokes != (command == "uci" ? 1 : 0)) violation("uciok count", command);
}

// ---- The session ---------------------------------------------------------------------------

// A fresh session: the engine as at start, on the start position, and the
// harness's board with it.
void fresh_session(RefereeBoard& b) {
    reset_harness();
    own_book = true;
    analyse_mode = false;
    move_overhead_ms = DEFAULT_MOVE_OVERHEAD_MS;
    multipv_lines = 1;
    ponder_allowed = false;
    command_position({"position", "startpos"});
    read_position({"position", "startpos"}, b);
}

// Carries out line i; false once the session has ended.
bool carry_out(std::vector<std::string>& lines, std::vector<bool>& taken, size_t i, RefereeBoard& b, Output& out) {
    const std::string& line = lines[i];
    const std::vector<std::string> words = words_of(line);
    const std::string command = words.empty() ? "" : words[0];
    if (command == "go") await_search(lines, taken, i);
    const bool more = handle_uci_command(capped(line), read_steady_ms());
    const int readyok_expected = command == "go" ? waiting.readyok_expected : command == "isready" ? 1 : 0;
    waiting = Waiting{};
    const std::vector<Move> allowed = command == "go" ? searchmoves_of(words, b) : std::vector<Move>{};
    judge_output(new_lines(out), command, readyok_expected, b, allowed);
    if (!sound_board(game.game_position)) violation("board", line);
    if (command == "position") b.as_given = read_position(words, b);
    if (!same_as_game(b, game.game_position, game.side_to_move, game.last_move))
        violation("the game differs from the position", line);
    return more;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_harness();
    // The reader reads an empty input once: its "quit" stays in the queue and
    // the input has ended (wait_for_stop returns once it has).
    const int saved = dup(STDIN_FILENO);
    const int empty = open("/dev/null", O_RDONLY);
    if (saved < 0 || empty < 0 || dup2(empty, STDIN_FILENO) < 0) violation("harness", "no empty input");
    if (!start_input_reader(HARNESS_INPUT)) violation("harness", "no input reader");
    wait_for_stop();
    search_input_poll = stop_at_node_cap;
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(empty);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RefereeBoard board;
    fresh_session(board);
    std::vector<std::string> lines = cut_lines(data, size);
    std::vector<bool> taken(lines.size(), false);
    Output out;
    capture(out);
    for (size_t i = 0; i < lines.size(); ++i)
        if (!taken[i] && !carry_out(lines, taken, i, board, out)) break;
    release(out);
    return 0;
}
