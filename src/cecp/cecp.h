// The xboard protocol (CECP) as both of its faces speak it, the default one
// (xboard/) and the player mode (player/): the settings and state they keep
// alike, the features they both announce, a bare move's shape, the result
// claim, and takebacks (takeback.h). Stands below both faces; may include
// every floor below it (board/ to engine/), and only the xboard faces and
// main include it.
#pragma once

#include <cstdint>

#include "search/search.h"

namespace korvan {

// Kept across games; each changed only by its own command.
struct CecpSettings {
    int32_t max_depth = DEFAULT_DEPTH_LIMIT;  // "sd": the last iteration that may run
    int32_t cores = 1;                        // "cores": the player mode's search threads; the default mode only reads it
};
extern CecpSettings cecp_settings;

struct CecpState {
    bool force_mode = false;   // moves received are made without a reply
    bool xboard_mode = false;  // "xboard" was received: no prompt
    bool has_replied = false;  // the engine answered a received move; "go" then does nothing
};
extern CecpState cecp;

// The nine feature lines before "feature done=1" in answer to "protover".
void write_common_features();

// A word that is a move in coordinate notation, "e2e4" or "e7e8q". Front ends
// that skip the "protover" handshake (GNOME Chess is one) never learn of
// "feature usermove=1" and send their moves as such bare words.
bool is_bare_move(const char* word);

// The protocol's result claim when the side to move has no legal move:
// "1-0 {White mates}", "0-1 {Black mates}" or "1/2-1/2 {Stalemate}".
void claim_result();

// What a face's loop returns when the first command line is "uci": an xboard
// front end never opens with it, a UCI one always does.
constexpr int SWITCH_TO_UCI = -1;

}  // namespace korvan
