/*
 * Writes protocol lines straight to standard output and tests words by shape alone, so whether a
 * move is legal, or the game over, is for callers to settle.
 */
#include "cecp/cecp.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "engine/engine.h"
#include "game/state.h"

namespace korvan {

CecpSettings cecp_settings;
CecpState cecp;

void write_common_features() {
    std::printf(
        "feature myname=\"%s\"\n"
        "feature reuse=1\n"
        "feature setboard=1\n"
        "feature memory=1\n"
        "feature smp=1\n"
        "feature usermove=1\n"
        "feature san=0\n"
        "feature time=1\n"
        "feature debug=1\n",
        ENGINE_NAME);
}

bool is_bare_move(const char* word) {
    const size_t n = std::strlen(word);
    if (n != 4 && n != 5) return false;
    for (int i = 0; i < 4; i += 2)
        if (word[i] < 'a' || word[i] > 'h' || word[i + 1] < '1' || word[i + 1] > '8') return false;
    // Only five-character words reach strchr, which would otherwise match the terminating NUL.
    return n == 4 || std::strchr("qrbnQRBN", word[4]) != nullptr;
}

void claim_result() {
    // Assumes no legal move is left: a side merely in check would be declared mated.
    if (in_check(game.game_position, game.side_to_move))
        std::printf(game.side_to_move == WHITE ? "0-1 {Black mates}\n" : "1-0 {White mates}\n");
    else
        std::printf("1/2-1/2 {Stalemate}\n");
    std::fflush(stdout);
}

}  // namespace korvan
