// Engine statuses with their entry and exit actions, event blocks, pushed
// keys, the event queue and window-button events.
#include "engine/velnora.h"

namespace velnora {

namespace {

// In these four statuses a layer event runs at once; in any other status it is queued and runs
// when restoreStatus leaves that status.
bool takesEventsAtOnce(ENGINE_STATUS status)
{
    return status == STATUS_RUNNING || status == STATUS_CLICK_WAIT || status == STATUS_STOPPED
        || status == STATUS_WAITING;
}

} // namespace

CVelnora::FLOW CVelnora::pushedKeys()
{
    // Decided keys run before repeating keys; the first block that moves the position ends the
    // frame, and the remaining keys wait.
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

void CVelnora::updateHoldGesture()
{
    // Recomputed on each status change: the hold gesture works only in a click wait while auto
    // mode is allowed.
    m_touch.setHoldEnabled(m_status == STATUS_CLICK_WAIT && m_state.autoMode.allowed);
}

void CVelnora::setStatus(STATUS status)
{
    // STATUS_LOCKED is final: no status change gets out of it.
    if (m_status == STATUS_LOCKED)
        return;
    m_previousStatus = m_status;
    m_status = status;
    updateHoldGesture();
    // Only autoSaveMode 2 names "autosave.dat" for the saves at click waits and stops; any other
    // value passes an empty name.
    const std::string autoSaveName = m_state.autoSaveMode == 2 ? "autosave.dat" : "";
    switch (status) {
    case STATUS_RUNNING:
        // onClickWaitOut runs only when the status being left is a click wait.
        if (m_previousStatus == STATUS_CLICK_WAIT)
            callLuaHandler(m_state.lua.clickWaitOut, "[Lua] onClickWaitOut %s: %s", true);
        m_caret.clearWaits();
        m_services.messages->hideGlyph();
        break;
    case STATUS_CLICK_WAIT:
        callLuaHandler(m_state.lua.clickWaitIn, "[Lua] onClickWaitIn %s: %s", true);
        // While skipping, no save is made at a click wait or a stop, so skipping past many waits
        // writes nothing for each of them.
        if (!isSkipping())
            m_services.save->save(0, false, autoSaveName);
        break;
    case STATUS_STOPPED:
        if (!isSkipping())
            m_services.save->save(0, false, autoSaveName);
        break;
    case STATUS_HIDDEN:
        runEngineEvent(CEventBlocks::HIDE_IN);
        break;
    case STATUS_BACKLOG:
        runEngineEvent(CEventBlocks::BACKLOG_IN);
        break;
    case STATUS_ENDED:
        m_services.save->save(0, true, "");
        m_services.save->waitForWrites(); // the game's last saves are on the disk before it is gone
        break;
    default:
        break;
    }
}

void CVelnora::enterStatusDirectly(STATUS status)
{
    // Unlike setStatus, this runs no handler, event or save, and it always turns the hold gesture
    // off.
    if (m_status == STATUS_LOCKED)
        return;
    m_previousStatus = m_status;
    m_status = status;
    m_touch.setHoldEnabled(false);
}

void CVelnora::restoreStatus()
{
    if (m_status == STATUS_LOCKED)
        return;
    const STATUS leaving = m_status;
    // Only one previous status is kept: a click wait, then hidden, then restore gives the click
    // wait back. m_previousStatus is not updated, so a second restore stays in that status.
    m_status = m_previousStatus;
    updateHoldGesture();
    // Queued events run from the back, newest first, in the restored status; their results are
    // ignored.
    while (!m_eventQueue.empty()) {
        CScriptBlock block = std::move(m_eventQueue.back());
        m_eventQueue.pop_back();
        runEventBlock(block);
    }
    // HIDE_OUT or BACKLOG_OUT runs after the queued events.
    if (leaving == STATUS_HIDDEN)
        runEngineEvent(CEventBlocks::HIDE_OUT);
    else if (leaving == STATUS_BACKLOG)
        runEngineEvent(CEventBlocks::BACKLOG_OUT);
}

void CVelnora::runEngineEvent(CEventBlocks::KIND kind)
{
    const CScriptBlock block = m_events.block(kind);
    runEventBlock(block);
}

bool CVelnora::runEventBlock(const CScriptBlock& block)
{
    // A block with an empty name is an unset event and counts as not moving the position.
    if (block.name().empty())
        return true;
    // A filter error is reported and the event still runs. A nonzero filter value stops the event:
    // 2 returns true and any other nonzero value returns false.
    if (std::optional<CLuaResult> filtered = m_services.lua->eventFilter(block)) {
        if (filtered->error)
            report(CEngineLog::LEVEL_ERROR, "[Lua] EventFilter %s: %s", block.name().c_str(), filtered->error->c_str());
        else if (filtered->value != 0)
            return filtered->value == 2;
    }
    const bool hasHandler = block.has("handler");
    bool moved = false;
    bool called = false;
    // A handler with no file or label enters an empty call, so leaveWait treats it as a call.
    if (!block.has("file") && !block.has("label")) {
        if (hasHandler) {
            m_interpreter.callEmpty();
            moved = called = true;
        }
    } else {
        const bool call = block.flag("call");
        // callTo and jumpTo return true on failure; a failed move returns true, and the handler is
        // not queued.
        const bool failed = call ? m_interpreter.callTo(block.param("label"), block.param("file"))
                                 : jumpTo(block.param("label"), block.param("file"));
        if (failed)
            return true;
        moved = true;
        called = call;
    }
    if (hasHandler) {
        // The handler runs as a block named by the handler parameter, with the event's parameters,
        // line and source name, queued in m_caret.pending.
        CScriptBlock handler(block.param("handler"), block.params(), block.line());
        handler.setSourceName(block.sourceName());
        m_caret.pending.push_back(std::move(handler));
    }
    if (moved)
        leaveWait(called);
    // false tells callers that the position moved.
    return false;
}

// An event moved the position while the script waited: the event's blocks
// run now. A jump abandons the wait; a call takes it along and enters it
// again when it returns.
void CVelnora::leaveWait(bool called)
{
    // Only the three wait statuses are left; in any other status nothing changes.
    if (m_status != STATUS_CLICK_WAIT && m_status != STATUS_STOPPED && m_status != STATUS_WAITING)
        return;
    // The wait status goes into the top call frame's resumeStatus, which returnFromCall turns back
    // into the status.
    if (called && !m_callStack.empty())
        m_callStack.back().resumeStatus = m_status;
    setStatus(STATUS_RUNNING);
}

void CVelnora::raiseLayerEvent(int32_t kind, bool penetrating, const CScriptBlock& block)
{
    // Avoid mode drops layer events; they are not queued.
    if (m_state.avoid.on)
        return;
    if (!penetrating) {
        // Kind 0 uses the click flag and any other kind the rollover flag. Only kinds 0 and 1 are
        // limited to one event a frame; update clears both flags each frame. Penetrating events
        // skip the limit.
        bool& fired = kind == 0 ? m_state.clickEventFired : m_state.rolloverEventFired;
        if (kind == 0 || kind == 1) {
            if (fired)
                return;
            fired = true;
        }
    }
    if (takesEventsAtOnce(m_status))
        runEventBlock(block);
    else
        m_eventQueue.push_back(block);
}

bool CVelnora::windowButtonEvent(int32_t kind)
{
    // A block for this button kind comes first; without one, the generic WINDOW_BUTTON block is
    // used.
    auto found = m_events.windowButtons().find(kind);
    const CScriptBlock block
        = found != m_events.windowButtons().end() ? found->second : m_events.block(CEventBlocks::WINDOW_BUTTON);
    if (block.name().empty())
        return false;
    if (m_state.avoid.on) {
        // In avoid mode, setting 0 returns true without running the block, 1 returns false, and
        // any other value leaves avoid mode and goes on.
        if (m_state.avoid.windowButton == 0)
            return true;
        if (m_state.avoid.windowButton == 1)
            return false;
        setAvoid(false);
    }
    // The modal status is closed first, so the block runs from the status that comes back.
    switch (m_status) {
    case STATUS_HIDDEN:
        m_modes.leaveHide();
        break;
    case STATUS_BACKLOG:
        m_modes.leaveBacklog();
        break;
    case STATUS_VIDEO:
        m_services.video->stop();
        restoreStatus();
        break;
    case STATUS_HTTP:
        m_services.http->cancel();
        restoreStatus();
        break;
    case STATUS_DIALOG:
        restoreStatus();
        break;
    case STATUS_TRANSITION:
        m_services.stage->finishTransition();
        endTransition(false);
        break;
    default:
        break;
    }
    // The button kind is in the variable before the block runs.
    m_variables.setInt("s.status.windowbutton", kind);
    // true means the block moved the position.
    return !runEventBlock(block);
}

void CVelnora::beginTransitionWait(STATUS status)
{
    if (m_status == STATUS_LOCKED)
        return;
    enterStatusDirectly(status);
    // The flag lets endTransition restore from STATUS_WAITING as well, and only for this one wait.
    m_transitionWait = true;
}

void CVelnora::endTransition(bool clicked)
{
    // Status 4 is the transition's only while it waits for it; a later wait
    // of the script must not be cut short by a repeated end.
    const bool waiting = m_transitionWait;
    m_transitionWait = false;
    if (m_status == STATUS_TRANSITION || (waiting && m_status == STATUS_WAITING))
        restoreStatus();
    // A click that ended the transition is recorded in s.clickskip.
    if (clicked)
        m_variables.setInt("s.clickskip", 1);
}

void CVelnora::exitSave()
{
    // After the script has ended, setStatus has already made the final save.
    if (m_status == STATUS_ENDED)
        return;
    // An exit saves to slot 1; any nonzero autoSaveMode names "autosave.dat".
    m_services.save->save(1, true, m_state.autoSaveMode != 0 ? "autosave.dat" : "");
    m_services.save->waitForWrites(); // an exit never drops a save
}

} // namespace velnora
