#pragma once
// What a slot file may make the engine run. Slots are outside data (players
// share them, unison downloads them), so a loaded slot replays from each
// record only the tags that write that record, and its queued blocks and
// event blocks never run a tag that reaches files, the network, native code,
// Lua or the debug server.
#include "save/game/slot_state.h"

#include <functional>
#include <string>
#include <string_view>

namespace velnora {

// A tag that writes or deletes files, executes, loads native code or Lua,
// opens the network or the debug server, or runs whatever tag it names.
bool reachesOutside(std::string_view tagName);

// Called for each block dropped: the tag (with the handler that made it
// foreign, if any) and the record or table it was in.
using SKIPPED = std::function<void(const std::string& tag, const char* where)>;

// Drops from a slot read from a file every block it must not run.
void dropForeignBlocks(CSlotState& state, const SKIPPED& skipped);

} // namespace velnora
