#pragma once
// Everything a slot holds, as plain values: read completely from a file (or
// taken from the running game) before anything is applied, so a damaged slot
// changes nothing. One visiting function writes and reads the keys in the
// same order, which nested objects require.
#include "display/script/layer_history.h"
#include "engine/caret.h"
#include "save/game/icon_info.h"
#include "save/file/save_contents.h"
#include "script/script_block.h"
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
class CVelnoraKeyConfig;
class CVelnoraVariables;

struct CSlotState {
    using BLOCKS = std::vector<CScriptBlock>;
    using BLOCK_MAP = std::map<std::string, CScriptBlock>;
    using KEY_BLOCKS = std::map<int32_t, CScriptBlock>;
    using TWEENS = std::map<std::string, std::vector<CTweenInfoRecord>>;

    // The engine's modes and position.
    bool autoAllowed = false;
    bool autoOn = false;
    CIconInfo::MAP autoIndicators;
    bool skipEnabled = true;
    bool commandSkip = false;
    bool controlSkip = false;
    std::vector<std::string> macroFiles;
    bool readMarking = true;
    CCaret caret;
    std::vector<CCaret> callStack; // outermost first
    bool rclickAllowed = false;
    std::string rclickFile;
    bool rclickMode = false;
    int32_t rclickNesting = 0;
    int32_t autoSaveMode = 0;
    int32_t debugMode = 0;
    int32_t debugLevel = 0;
    bool stopByClick = true;
    bool stopByStop = true;
    std::vector<std::string> autoVoices;
    bool skipUnread = false;
    std::string avoidImage;
    int32_t avoidWindowButton = 0;

    // The message flow's settings.
    std::string messageLayer;
    std::vector<std::string> layerStack;
    CFontProperty defaultFont;
    std::array<TWEENS, 4> textTweens; // in, out, show, hide
    bool hideAllowed = false;
    std::vector<std::string> hideLayers;
    CBacklogSettings backlogSettings;
    CIconInfo::MAP backlogIcons;
    std::map<std::string, CGlyphInfo> glyphs;
    int32_t autoHideTimeout = 0;

    // Event blocks.
    KEY_BLOCKS pushedKeys;
    KEY_BLOCKS pushedKeysRepeat;
    std::array<CScriptBlock, 10> engineEvents; // automatic mode in ... backlog out
    KEY_BLOCKS windowButtons;
    CScriptBlock windowButton;
    CScriptBlock directionChange;
    std::array<std::string, 7> luaHandlers; // enter frame, click wait in/out, save, load, input, debug skip out

    // The saved-game records.
    std::map<std::string, BLOCKS> pages;
    std::map<std::string, std::vector<CFontProperty>> pageFonts;
    BLOCK_MAP currentProhibit;
    BLOCK_MAP pendingProhibit;
    BLOCK_MAP currentIndent;
    BLOCK_MAP pendingIndent;
    CLayerHistory::PATH_MAP layerHistory; // key 26: per layer path, its blocks
    std::map<std::string, CScriptBlock> effectRecords; // effect slot -> its last looping block
    bool musicPlaying = false;
    CScriptBlock musicRecord;

    std::vector<std::string> layered;

    // The keys above that the file did not hold, in the file's order.
    std::vector<uint32_t> absentKeys;

    // Objects that read themselves; filled only when the slot holds them.
    std::shared_ptr<CVelnoraKeyConfig> keyConfig;
    std::shared_ptr<CVelnoraVariables> variables;
    std::shared_ptr<CBackLog> backlog;
};

// Writes the slot keys; the backlog only when `backlog` is given.
void writeSlotState(CSerializer& writer, const CSlotState& state, const CVelnoraKeyConfig& keyConfig,
                    const CVelnoraVariables& variables, const CBackLog* backlog);
// Reads them into `state`, whose keyConfig must be set to a fresh object to
// read into; true on failure (a value present but damaged).
[[nodiscard]] bool readSlotState(CSerializer& reader, CSlotState& state);
// Gives each key `state`'s file did not hold the value it has in `reset`
// (the running game right after its soft reset): an old or foreign slot
// then keeps what the reset set up, not the structure's defaults.
void keepAbsentKeys(CSlotState& state, const CSlotState& reset);

} // namespace velnora
