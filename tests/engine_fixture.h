// A fixture for tests that drive the engine's process-wide state: every test
// starts from fresh settings, a fresh game, an empty 1 MB transposition table,
// a clear key history, no book file and no search limits.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "board/board.h"
#include "book/book.h"
#include "game/state.h"
#include "search/search.h"
#include "search/tree.h"
#include "xboard/xboard.h"

namespace korvan {

class EngineStateTest : public testing::Test {
protected:
    void SetUp() override {
        saved_book_ = book_file;
        book_file = nullptr;
        settings = EngineSettings{};
        settings.memory_mb = 1;
        allocate_transposition_table();
        game = GameState{};
        cecp = CecpState{};
        cecp_settings = CecpSettings{};
        xboard_settings = XboardSettings{};
        std::fill(std::begin(KeyHistory), std::end(KeyHistory), PositionKey(0));
        node_count = 0;
        // No search limits left over from a guarded search.
        search_aborted = false;
        search_poll_node = ~0UL;
        search_stop_request = false;
    }
    void TearDown() override { book_file = saved_book_; }

private:
    std::FILE* saved_book_ = nullptr;
};

}  // namespace korvan
