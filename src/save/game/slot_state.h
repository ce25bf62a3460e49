#pragma once
// Everything a slot holds, as plain values: read completely from a file (or
// taken from the running game) before anything is applied, so a damaged slot
// changes nothing. The message flow's, backlog's and stage's keys are listed
// here; the engine's and the sound's parts are records their owners made
// (tag/slot_record.h), stored without opening them. Writing and reading
// walk one table of the parts in the file's order, which nested objects
// require.
#include "display/script/layer_history.h"
#include "script/script_block.h"
#include "tag/icon_info.h"
#include "tag/slot_record.h"
#include "text/backlog/back_log.h"
#include "text/backlog/tween_info_record.h"
#include "text/font_property.h"
#include "text/message/glyph_info.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velnora {

class CBackLog;
class CVelnoraVariables;

struct CSlotState {
    using BLOCKS = std::vector<CScriptBlock>;
    using BLOCK_MAP = std::map<std::string, CScriptBlock>;
    using TWEENS = std::map<std::string, std::vector<CTweenInfoRecord>>;

    // The message flow's settings.
    std::string messageLayer;
    std::vector<std::string> layerStack;
    CFontProperty defaultFont;
    std::array<TWEENS, 4> textTweens; // in, out, show, hide
    CBacklogSettings backlogSettings;
    CIconInfo::MAP backlogIcons;
    std::map<std::string, CGlyphInfo> glyphs;

    // The saved-game records.
    std::map<std::string, BLOCKS> pages;
    std::map<std::string, std::vector<CFontProperty>> pageFonts;
    BLOCK_MAP currentProhibit;
    BLOCK_MAP pendingProhibit;
    BLOCK_MAP currentIndent;
    BLOCK_MAP pendingIndent;
    CLayerHistory::PATH_MAP layerHistory; // key 26: per layer path, its blocks

    std::vector<std::string> layered;

    // The keys above that the file did not hold, in the file's order.
    std::vector<uint32_t> absentKeys;

    // The engine's part (IEngineSnapshot) and the sound's records
    // (IEngineSound); to read a slot, set them to their owners' blank
    // records first. The sound's may be null.
    std::shared_ptr<ISlotRecord> engine;
    std::shared_ptr<ISlotRecord> sound;

    // Objects that read themselves; filled only when the slot holds them.
    std::shared_ptr<CVelnoraVariables> variables;
    std::shared_ptr<CBackLog> backlog;
};

// Writes the slot keys; the backlog only when `backlog` is given.
void writeSlotState(CSerializer& writer, const CSlotState& state, const CVelnoraVariables& variables,
                    const CBackLog* backlog);
// Reads them into `state`, whose records must be set; true on failure (a
// value present but damaged).
[[nodiscard]] bool readSlotState(CSerializer& reader, CSlotState& state);
// Gives each key of this file's list that `state`'s file did not hold the
// value it has in `reset` (the running game right after its soft reset):
// an old or foreign slot then keeps what the reset set up, not the
// structure's defaults. The records do the same for theirs when applied.
void keepAbsentKeys(CSlotState& state, const CSlotState& reset);

} // namespace velnora
