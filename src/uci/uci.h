// The UCI face, on the top floor beside xboard/ and player/: the engine
// speaks the Universal Chess Interface for the rest of the run once a front
// end has said "uci" first. May include every floor below (board/ to
// engine/) but not cecp/, the xboard faces' own; only main includes uci/.
#pragma once

#include <cstdint>
#include <string>

namespace korvan {

struct InputProtocol;

// Runs the UCI session until "quit" or the end of input; returns the exit
// status. greeted: the first line, "uci", has been read already (after the
// xboard banner and prompt), so the session answers it first, on a fresh line.
int uci_loop(bool greeted);

// ---- Commands ------------------------------------------------------------------

// Carries out one UCI command line that arrived at arrival_ms; false on "quit".
bool handle_uci_command(const std::string& line, int64_t arrival_ms);

// What the session does with a line that arrives during a search, for a
// caller that hands it its lines itself (a test harness, with no reader).
const InputProtocol& uci_input_protocol();

}  // namespace korvan
