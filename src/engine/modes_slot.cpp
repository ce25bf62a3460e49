// The modes' part of a saved game.
#include "engine/modes.h"

#include "vars/velnora_variables.h"

#include <algorithm>

namespace velnora {

CModes::CSlotPart CModes::captureSlot() const
{
    const CEngineState& st = m_state;
    CSlotPart s;
    s.autoAllowed = st.autoMode.allowed;
    s.autoOn = st.autoMode.on;
    // Indicators are stored in the icon form the slot uses, and applySlot turns them back into
    // names.
    s.autoIndicators = CIconInfo::fromNames(st.autoMode.indicators);
    s.skipEnabled = st.skip.enabled;
    s.commandSkip = st.skip.command;
    s.controlSkip = st.skip.control;
    s.readMarking = st.readMarking;
    s.rclickAllowed = st.rightClick.allowed;
    s.rclickFile = st.rightClick.file;
    s.rclickMode = st.rightClick.mode;
    s.rclickNesting = st.rightClick.nesting;
    s.autoSaveMode = st.autoSaveMode;
    s.stopByClick = st.autoMode.stopByClick;
    s.stopByStop = st.autoMode.stopByStop;
    s.autoVoices = st.autoMode.voices;
    s.skipUnread = st.skip.unread;
    s.avoidImage = st.avoid.image;
    s.avoidWindowButton = st.avoid.windowButton;
    s.hideAllowed = st.hide.allowed;
    s.hideLayers = st.hide.layers;
    // The unsigned timeout is saved as signed. applySlot raises a negative value to 0, so -5 loads
    // as 0 and auto-hide stays off.
    s.autoHideTimeout = static_cast<int32_t>(st.cursor.autoHideTimeout);
    // This order, from enter frame to debug skip out, is the order in which applySlot reads
    // indexes 0 to 6.
    s.luaHandlers = { st.lua.enterFrame, st.lua.clickWaitIn, st.lua.clickWaitOut, st.lua.save, st.lua.load,
                      st.lua.input, st.lua.debugSkipOut };
    return s;
}

void CModes::applySlot(const CSlotPart& s)
{
    CEngineState& st = m_state;
    // Fields are written directly rather than through setAutoMode and the skip setters, so no
    // engine events run and no indicator layer changes.
    st.autoMode.allowed = s.autoAllowed;
    st.autoMode.on = s.autoOn;
    st.autoMode.indicators = CIconInfo::toNames(s.autoIndicators);
    st.skip.enabled = s.skipEnabled;
    st.skip.command = s.commandSkip;
    st.skip.control = s.controlSkip;
    st.readMarking = s.readMarking;
    st.rightClick.allowed = s.rclickAllowed;
    st.rightClick.file = s.rclickFile;
    st.rightClick.mode = s.rclickMode;
    st.rightClick.nesting = s.rclickNesting;
    st.autoSaveMode = s.autoSaveMode;
    st.autoMode.stopByClick = s.stopByClick;
    st.autoMode.stopByStop = s.stopByStop;
    st.autoMode.voices = s.autoVoices;
    st.skip.unread = s.skipUnread;
    st.avoid.image = s.avoidImage;
    st.avoid.windowButton = s.avoidWindowButton;
    st.hide.allowed = s.hideAllowed;
    st.hide.layers = s.hideLayers;
    st.cursor.autoHideTimeout = static_cast<uint32_t>(std::max(0, s.autoHideTimeout));
    st.lua.enterFrame = s.luaHandlers[0];
    st.lua.clickWaitIn = s.luaHandlers[1];
    st.lua.clickWaitOut = s.luaHandlers[2];
    st.lua.save = s.luaHandlers[3];
    st.lua.load = s.luaHandlers[4];
    st.lua.input = s.luaHandlers[5];
    st.lua.debugSkipOut = s.luaHandlers[6];
    // Only the three mode status variables are refreshed; avoid mode's on state is not part of the
    // slot.
    m_variables.setInt("s.status.automode", s.autoOn ? 1 : 0);
    m_variables.setInt("s.status.commandskip", s.commandSkip ? 1 : 0);
    m_variables.setInt("s.status.controlskip", s.controlSkip ? 1 : 0);
}

} // namespace velnora
