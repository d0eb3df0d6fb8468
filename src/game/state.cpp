#include "game/state.h"

namespace korvan {

EngineSettings settings;
GameState game;
PositionKey KeyHistory[KEY_HISTORY_SIZE];

}  // namespace korvan
