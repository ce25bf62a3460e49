// Automatic mode, the skips, avoid mode, the right-click routine, hiding the
// message window, the backlog screen, pushed keys and the debug skip.
#include "engine/velnora.h"

#include "host/host_window.h"

namespace velnora {

namespace {

using ROLE = CVelnoraKeyConfig::ROLE;

constexpr const char* kReloadCaption = "デバッグ";
constexpr const char* kReloadText = "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
                                    "スクリプトを編集した場合は、\n実行位置がずれることによって、\n"
                                    "異常な動作になることがあります。";

} // namespace

// A debug skip counts as skipping even while skips are disabled; command and control skip count
// only while skip.enabled is set.
bool CVelnora::isSkipping() const
{
    const CSkipState& skip = m_state.skip;
    return (skip.enabled && (skip.command || skip.control)) || isDebugSkipping();
}

// Turning on needs autoMode.allowed unless force is set, while turning off always goes through. A
// call that matches the current state returns early, so AUTOMODE_IN and AUTOMODE_OUT run only on a
// real change.
void CVelnora::setAutoMode(bool on, bool force)
{
    CAutoModeState& autoMode = m_state.autoMode;
    if ((on && !force && !autoMode.allowed) || on == autoMode.on)
        return;
    autoMode.on = on;
    // The indicator is looked up by the current message layer; a missing entry or an empty layer
    // name shows nothing.
    auto indicator = autoMode.indicators.find(m_services.messages->currentLayer());
    if (indicator != autoMode.indicators.end() && !indicator->second.empty())
        m_services.stage->setLayerVisible(indicator->second, on);
    m_variables.setInt("s.status.automode", on ? 1 : 0);
    // When auto mode goes off and anyWait reports no wait, the pending target time is dropped, so
    // timeAndWaits cannot end the click wait by time.
    if (!on && !m_caret.anyWait())
        m_caret.targetTime = 0;
    runEngineEvent(on ? CEventBlocks::AUTOMODE_IN : CEventBlocks::AUTOMODE_OUT);
}

void CVelnora::setSkipEnabled(bool on)
{
    // Both skips are turned off while enabled is still true, so their OUT events run; enabling
    // only sets the flag and starts neither skip.
    if (!on) {
        setCommandSkip(false, true);
        setControlSkip(false);
    }
    m_state.skip.enabled = on;
}

void CVelnora::setCommandSkip(bool on, bool force)
{
    CSkipState& skip = m_state.skip;
    // force lets command skip turn on while skips are disabled; with on == false the guard only
    // checks for a change.
    if ((on && !force && !skip.enabled) || on == skip.command)
        return;
    skip.command = on;
    m_variables.setInt("s.status.commandskip", on ? 1 : 0);
    runEngineEvent(on ? CEventBlocks::COMMANDSKIP_IN : CEventBlocks::COMMANDSKIP_OUT);
}

void CVelnora::setControlSkip(bool on)
{
    CSkipState& skip = m_state.skip;
    // Control skip has no force: it turns on only while skips are enabled.
    if ((on && !skip.enabled) || on == skip.control)
        return;
    skip.control = on;
    m_variables.setInt("s.status.controlskip", on ? 1 : 0);
    runEngineEvent(on ? CEventBlocks::CONTROLSKIP_IN : CEventBlocks::CONTROLSKIP_OUT);
}

void CVelnora::setAvoid(bool on)
{
    // Unlike the other modes, avoid mode runs no event block; it swaps the overlay image, pauses
    // or resumes videos and sound together, and sets the status variable.
    if (on == m_state.avoid.on)
        return;
    m_state.avoid.on = on;
    m_services.stage->setAvoidOverlay(on ? m_state.avoid.image : std::string());
    m_services.stage->pauseVideos(on);
    m_services.sound->setPaused(on);
    m_variables.setInt("s.status.avoid", on ? 1 : 0);
}

void CVelnora::onMouseMove()
{
    CCursorState& cursor = m_state.cursor;
    // Auto-hide is off at timeout 0, and a cursor the script hid stays hidden on movement.
    if (cursor.autoHideTimeout == 0 || cursor.scriptHidden)
        return;
    // lastMovement 0 marks a cursor that auto-hide has hidden, so a movement shows it again.
    if (cursor.lastMovement == 0)
        m_window.setCursorVisible(true);
    // 0 means hidden; a frame at time 0 still counts as a movement.
    cursor.lastMovement = m_now != 0 ? m_now : 1;
}

CVelnora::FLOW CVelnora::pushedKeys()
{
    // Keys that fire once on decision run first, then repeating keys that fire while pushed. A
    // block that moves the position ends the frame, so later keys wait for the next frame.
    for (bool repeat : { false, true }) {
        const CEventBlocks::KEY_MAP keys = m_events.pushedKeys(repeat);
        for (const auto& [key, block] : keys) {
            const bool fired = repeat ? m_input.isPushed(key) : m_input.isDecided(key);
            if (fired && !runEventBlock(block))
                return FLOW_END_FRAME;
        }
    }
    return FLOW_CONTINUE;
}

bool CVelnora::rightClick()
{
    CRightClickState& rclick = m_state.rightClick;
    if (rclick.mode) {
        // Leaving needs the leave role or a pending request; the request is cleared once it is
        // used.
        if (!m_keyConfig->isRoleDecided(ROLE::ROLE_RCLICK_LEAVE) && !m_state.requests.rclick)
            return false;
        m_state.requests.rclick = false;
        // Nesting counts calls, so the stack holds them; a routine without
        // a "leave" label stays where it is.
        while (rclick.mode && rclick.nesting > 0)
            static_cast<void>(returnFromCall());
        static_cast<void>(jumpTo("leave", rclick.file));
        // Going to the leave label is a jump, so any wait is abandoned, not carried along.
        leaveWait(false);
        return true;
    }
    // A pending request enters the routine even when rclick.allowed is false.
    if (!(rclick.allowed && m_keyConfig->isRoleDecided(ROLE::ROLE_RCLICK_ENTER)) && !m_state.requests.rclick)
        return false;
    m_state.requests.rclick = false;
    // Nothing is entered when the caret is already in the routine's file or callTo reports
    // failure; the request is still consumed.
    if (m_caret.file == rclick.file || callTo("", rclick.file))
        return false;
    rclick.mode = true;
    rclick.nesting = 0;
    // Entering is a call, so the wait status is stored in the new call frame and comes back when
    // the routine returns.
    leaveWait(true);
    return true;
}

void CVelnora::fadeLayers(const std::vector<std::string>& layers, bool in)
{
    for (const std::string& layer : layers)
        m_services.stage->fadeLayer(layer, in);
}

void CVelnora::enterHide()
{
    IEngineMessages& messages = *m_services.messages;
    // setStatus records the previous status for leaveHide's restoreStatus and runs HIDE_IN.
    setStatus(STATUS_HIDDEN);
    m_services.stage->pauseVideos(true);
    fadeLayers(m_state.hide.layers, false);
    messages.setLinksEnabled(false);
    // Running text tweens are finished and laid out before the hide list is applied; leaveHide
    // does the same before the show list.
    messages.finishTextTweensAndRelayout();
    messages.applyTextTweens(IEngineMessages::LIST_HIDE, false);
    messages.hideGlyph();
}

void CVelnora::leaveHide()
{
    IEngineMessages& messages = *m_services.messages;
    restoreStatus();
    m_services.stage->pauseVideos(false);
    fadeLayers(m_state.hide.layers, true);
    messages.setLinksEnabled(true);
    messages.finishTextTweensAndRelayout();
    messages.applyTextTweens(IEngineMessages::LIST_SHOW, false);
}

bool CVelnora::enterBacklog()
{
    // A true result from open() makes this return false without touching the status or the layers.
    if (m_services.backlog->open())
        return false;
    IEngineMessages& messages = *m_services.messages;
    setStatus(STATUS_BACKLOG);
    m_services.stage->pauseVideos(true);
    fadeLayers(m_services.backlog->hiddenLayers(), false);
    messages.setLinksEnabled(false);
    messages.finishTextTweensAndRelayout();
    messages.applyTextTweens(IEngineMessages::LIST_HIDE, false);
    messages.hideGlyph();
    // The backlog icon is faded in only when the messages supply one; leaveBacklog fades the same
    // icon out.
    if (std::optional<std::string> icon = messages.backlogIcon())
        m_services.stage->fadeLayer(*icon, true);
    return true;
}

void CVelnora::leaveBacklog()
{
    IEngineMessages& messages = *m_services.messages;
    restoreStatus();
    m_services.stage->pauseVideos(false);
    fadeLayers(m_services.backlog->hiddenLayers(), true);
    messages.setLinksEnabled(true);
    messages.finishTextTweensAndRelayout();
    messages.applyTextTweens(IEngineMessages::LIST_SHOW, false);
    if (std::optional<std::string> icon = messages.backlogIcon())
        m_services.stage->fadeLayer(*icon, false);
    // The backlog is closed last, after the status is restored and the hidden layers are faded
    // back in.
    m_services.backlog->close();
}

void CVelnora::endDebugSkip()
{
    // A target of 0 marks the end of the debug skip before the slot state is round-tripped.
    m_state.debugSkipTarget = 0;
    m_services.save->roundTripSlotState();
    callLuaHandler(m_state.lua.debugSkipOut, "[Lua] luaOnDebugSkipOut %s: %s", true);
}

void CVelnora::showReloadMessage()
{
    // An OK box with no icon, shown after the reload key has reloaded the scripts.
    m_window.messageBox(kReloadCaption, kReloadText, host::MESSAGE_BUTTONS::OK, host::MESSAGE_ICON::NONE);
}

} // namespace velnora
