// Automatic mode, the skips, avoid mode, the right-click routine, hiding the
// message window, the backlog screen and the cursor's auto-hide.
#include "engine/modes.h"

#include "host/host_window.h"

namespace velnora {

namespace {

using ROLE = CVelnoraKeyConfig::ROLE;

} // namespace

CModes::CModes(IHost& host, CInterpreter& interpreter, const CEngineServices& services, CVelnoraVariables& variables,
               host::IHostWindow& window)
    : m_host(host)
    , m_interpreter(interpreter)
    , m_services(services)
    , m_variables(variables)
    , m_window(window)
{
}

// Every other field, including the requests, the Lua handler names and the right-click routine,
// goes back to its default.
void CModes::reset()
{
    const bool unread = m_state.skip.unread;
    const bool cursorHidden = m_state.cursor.scriptHidden;
    m_state = CEngineState();
    m_state.skip.unread = unread;
    m_state.cursor.scriptHidden = cursorHidden;
}

bool CModes::isSkipping() const
{
    const CSkipState& skip = m_state.skip;
    // Command or control skip counts only while skipping is enabled; a debug skip counts
    // regardless.
    return (skip.enabled && (skip.command || skip.control)) || isDebugSkipping();
}

void CModes::setAutoMode(bool on, bool force)
{
    CAutoModeState& autoMode = m_state.autoMode;
    // Forcing only lifts the allowed check. A call that would not change the mode returns early,
    // so the status variable and the event fire once per real change.
    if ((on && !force && !autoMode.allowed) || on == autoMode.on)
        return;
    autoMode.on = on;
    // The indicator is looked up by the current message layer's name; a missing or empty entry
    // shows nothing.
    auto indicator = autoMode.indicators.find(m_services.messages->currentLayer());
    if (indicator != autoMode.indicators.end() && !indicator->second.empty())
        m_services.stage->setLayerVisible(indicator->second, on);
    m_variables.setInt("s.status.automode", on ? 1 : 0);
    if (!on && !m_interpreter.caret().anyWait())
        m_interpreter.caret().targetTime = 0;
    m_host.runEngineEvent(on ? CEventBlocks::AUTOMODE_IN : CEventBlocks::AUTOMODE_OUT);
}

void CModes::setSkipEnabled(bool on)
{
    // Both skips are stopped before the flag falls; an off request passes their checks whether or
    // not skipping is enabled.
    if (!on) {
        setCommandSkip(false, true);
        setControlSkip(false);
    }
    m_state.skip.enabled = on;
}

void CModes::setCommandSkip(bool on, bool force)
{
    CSkipState& skip = m_state.skip;
    // force lets the exec tag start command skip while skipping is disabled; control skip has no
    // such override.
    if ((on && !force && !skip.enabled) || on == skip.command)
        return;
    skip.command = on;
    m_variables.setInt("s.status.commandskip", on ? 1 : 0);
    m_host.runEngineEvent(on ? CEventBlocks::COMMANDSKIP_IN : CEventBlocks::COMMANDSKIP_OUT);
}

void CModes::setControlSkip(bool on)
{
    CSkipState& skip = m_state.skip;
    if ((on && !skip.enabled) || on == skip.control)
        return;
    skip.control = on;
    m_variables.setInt("s.status.controlskip", on ? 1 : 0);
    m_host.runEngineEvent(on ? CEventBlocks::CONTROLSKIP_IN : CEventBlocks::CONTROLSKIP_OUT);
}

void CModes::setAvoid(bool on)
{
    if (on == m_state.avoid.on)
        return;
    m_state.avoid.on = on;
    // An empty image name takes the overlay away; videos and sound stay paused for as long as
    // avoid mode is on.
    m_services.stage->setAvoidOverlay(on ? m_state.avoid.image : std::string());
    m_services.stage->pauseVideos(on);
    m_services.sound->setPaused(on);
    m_variables.setInt("s.status.avoid", on ? 1 : 0);
}

void CModes::onMouseMove()
{
    CCursorState& cursor = m_state.cursor;
    // Does nothing when auto-hide is off or a script hid the cursor, so moving the mouse never
    // reveals a cursor that a script hid.
    if (cursor.autoHideTimeout == 0 || cursor.scriptHidden)
        return;
    // A lastMovement of 0 means autoHideCursor hid the cursor, so this movement shows it again.
    if (cursor.lastMovement == 0)
        m_window.setCursorVisible(true);
    // 0 means hidden; a frame at time 0 still counts as a movement.
    cursor.lastMovement = m_host.now() != 0 ? m_host.now() : 1;
}

bool CModes::handleModeKeys()
{
    CVelnoraKeyConfig& keys = m_host.keyConfig();
    if (m_state.autoMode.on) {
        // stopByClick picks which role stops automatic mode; stopping it ends the frame.
        if (keys.isRoleDecided(m_state.autoMode.stopByClick ? ROLE::ROLE_AUTO_OFF_BY_CLICK : ROLE::ROLE_AUTO_OFF)) {
            setAutoMode(false);
            return false;
        }
    }
    if (m_state.skip.command && keys.isRoleDecided(ROLE::ROLE_SKIP_OFF)) {
        setCommandSkip(false, true);
        return false;
    }
    // Control skip follows the held role on every frame rather than a single press, and never ends
    // the frame; it starts only while skipping is enabled.
    const bool held = keys.isRoleDown(ROLE::ROLE_SKIP_HOLD);
    if (m_state.skip.control && !held)
        setControlSkip(false);
    else if (!m_state.skip.control && held && m_state.skip.enabled)
        setControlSkip(true);
    // Without an avoid image the avoid roles are ignored. Once avoid mode is on, every frame ends
    // here, whether or not the leave role took it out.
    if (m_state.avoid.image.empty())
        return true;
    if (!m_state.avoid.on) {
        if (!keys.isRoleDecided(ROLE::ROLE_AVOID_ENTER))
            return true;
        setAvoid(true);
        return false;
    }
    if (keys.isRoleDecided(ROLE::ROLE_AVOID_LEAVE))
        setAvoid(false);
    return false;
}

void CModes::autoHideCursor()
{
    CCursorState& cursor = m_state.cursor;
    if (cursor.autoHideTimeout == 0 || cursor.lastMovement == 0)
        return;
    // e.g. timeout 3000 and last movement at 1000: at now 4000 the difference reaches 3000, so the
    // cursor hides and lastMovement stays 0 until the next movement.
    if (m_host.now() - cursor.lastMovement >= cursor.autoHideTimeout) {
        m_window.setCursorVisible(false);
        cursor.lastMovement = 0;
    }
}

bool CModes::rightClick()
{
    CRightClickState& rclick = m_state.rightClick;
    if (rclick.mode) {
        // Inside the routine, either the leave role or an exec request ends it.
        if (!m_host.keyConfig().isRoleDecided(ROLE::ROLE_RCLICK_LEAVE) && !m_state.requests.rclick)
            return false;
        m_state.requests.rclick = false;
        // Nesting counts calls, so the stack holds them; a routine without
        // a "leave" label stays where it is.
        while (rclick.mode && rclick.nesting > 0)
            static_cast<void>(m_host.returnFromCall());
        // The leave label is looked up in the routine's file once the loop has unwound the calls
        // made inside it.
        static_cast<void>(m_interpreter.jumpTo("leave", rclick.file));
        m_host.leaveWait(false);
        return true;
    }
    // From outside, an exec request enters the routine even when right-click is not allowed.
    if (!(rclick.allowed && m_host.keyConfig().isRoleDecided(ROLE::ROLE_RCLICK_ENTER)) && !m_state.requests.rclick)
        return false;
    // The request is spent even when entering fails: when the caret is already in the routine's
    // file, or when callTo reports failure as true.
    m_state.requests.rclick = false;
    if (m_interpreter.caret().file == rclick.file || m_interpreter.callTo("", rclick.file))
        return false;
    rclick.mode = true;
    rclick.nesting = 0;
    // true tells leaveWait that the position was reached by a call.
    m_host.leaveWait(true);
    return true;
}

void CModes::fadeLayers(const std::vector<std::string>& layers, bool in)
{
    for (const std::string& layer : layers)
        m_services.stage->fadeLayer(layer, in);
}

void CModes::enterHide()
{
    IEngineMessages& messages = *m_services.messages;
    // Hide and backlog follow the same sequence. Text tweens are finished and laid out again
    // before the hide list is applied, and links stay off while the layers are faded.
    m_host.setStatus(STATUS_HIDDEN);
    m_services.stage->pauseVideos(true);
    fadeLayers(m_state.hide.layers, false);
    messages.setLinksEnabled(false);
    messages.finishTextTweensAndRelayout();
    messages.applyTextTweens(IEngineMessages::LIST_HIDE, false);
    messages.hideGlyph();
}

void CModes::leaveHide()
{
    IEngineMessages& messages = *m_services.messages;
    m_host.restoreStatus();
    m_services.stage->pauseVideos(false);
    fadeLayers(m_state.hide.layers, true);
    messages.setLinksEnabled(true);
    messages.finishTextTweensAndRelayout();
    messages.applyTextTweens(IEngineMessages::LIST_SHOW, false);
}

bool CModes::enterBacklog()
{
    // open returns true when it declines, and then nothing else changes.
    if (m_services.backlog->open())
        return false;
    IEngineMessages& messages = *m_services.messages;
    m_host.setStatus(STATUS_BACKLOG);
    m_services.stage->pauseVideos(true);
    fadeLayers(m_services.backlog->hiddenLayers(), false);
    messages.setLinksEnabled(false);
    messages.finishTextTweensAndRelayout();
    messages.applyTextTweens(IEngineMessages::LIST_HIDE, false);
    messages.hideGlyph();
    // The backlog icon, if the message window has one, fades in for the backlog and fades out
    // again when it closes.
    if (std::optional<std::string> icon = messages.backlogIcon())
        m_services.stage->fadeLayer(*icon, true);
    return true;
}

void CModes::leaveBacklog()
{
    IEngineMessages& messages = *m_services.messages;
    m_host.restoreStatus();
    m_services.stage->pauseVideos(false);
    fadeLayers(m_services.backlog->hiddenLayers(), true);
    messages.setLinksEnabled(true);
    messages.finishTextTweensAndRelayout();
    messages.applyTextTweens(IEngineMessages::LIST_SHOW, false);
    if (std::optional<std::string> icon = messages.backlogIcon())
        m_services.stage->fadeLayer(*icon, false);
    // The backlog is closed only after the status, videos, layers and text have been restored.
    m_services.backlog->close();
}

} // namespace velnora
