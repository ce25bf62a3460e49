// The frame update in its fixed order, the interpreter loop with its
// per-status passes, the end of a debug skip and the reload message.
#include "engine/velnora.h"

#include "host/host_window.h"

namespace velnora {

namespace {

using ROLE = CVelnoraKeyConfig::ROLE;

// Caption of the box that showReloadMessage shows.
constexpr const char* kReloadCaption = "デバッグ";
// Text of that box.
constexpr const char* kReloadText = "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
                                    "スクリプトを編集した場合は、\n実行位置がずれることによって、\n"
                                    "異常な動作になることがあります。";

// Statuses a debug skip cannot get past inside one frame; it waits for
// later frames instead of spinning.
bool blocksDebugSkip(ENGINE_STATUS status)
{
    // This compares enum order: every status from STATUS_HIDDEN upward except STATUS_ENDED.
    return status >= STATUS_HIDDEN && status != STATUS_ENDED;
}

// a - b > 0 on the wrapping millisecond clock.
bool isAfter(uint32_t a, uint32_t b)
{
    // Example: a = 5 and b = 0xFFFFFFFB give a - b = 10, so a is after b even though it is the
    // smaller number. A gap of 2^31 or more reads as before.
    return static_cast<int32_t>(a - b) > 0;
}

} // namespace

void CVelnora::update(uint32_t now)
{
    m_now = now;
    m_services.save->reportWrites();
    m_services.stage->stepTweens(now);
    // While a dialog is up, touch and key states are not advanced.
    if (m_status != STATUS_DIALOG) {
        m_touch.update(now);
        m_input.update(now);
    }
    m_services.stage->update();
    // The flags are reset once a frame, so raiseLayerEvent lets one click event and one rollover
    // event through each frame.
    m_state.clickEventFired = false;
    m_state.rolloverEventFired = false;
    m_services.sound->updateChannels();
    // Log text goes to the debugger, and the debugger is polled, only in debugger log mode; the
    // server is polled in every frame.
    if (m_log.mode() == CEngineLog::MODE_DEBUGGER) {
        if (m_log.hasDebuggerText())
            m_services.debugger->send(m_log.takeDebuggerText());
        m_services.debugger->poll();
    }
    m_services.debugger->pollServer();
    // Deferred calls run before the Lua frame handler and before any script step in this frame.
    runDeferredCalls();
    callLuaHandler(m_state.lua.enterFrame, "[Lua] onEnterFrame %s: %s", true);
    m_services.sound->applyVolumes(m_variables);
    m_modes.autoHideCursor();
    // The script runs only when handleModeKeys returns true.
    if (m_modes.handleModeKeys())
        interpreterLoop();
}

void CVelnora::updateInModalLoop(uint32_t now)
{
    // Tweens, stage, sound channels and the debugger server keep moving while a modal loop holds
    // the frame. Input, Lua and the script do not run.
    m_now = now;
    m_services.stage->stepTweens(now);
    m_services.stage->update();
    m_services.sound->updateChannels();
    m_services.debugger->pollServer();
}

bool CVelnora::isIdle() const
{
    // True only when nothing would change without input: a click wait or stop with no timer or
    // wait, no mode or request, no frame handler, no key or touch, and nothing moving with time.
    if (m_status != STATUS_CLICK_WAIT && m_status != STATUS_STOPPED)
        return false;
    if (m_caret.targetTime != 0 || m_caret.waitScenario1 || m_caret.waitScenario2 || m_caret.waitSound
        || m_caret.waitVideo)
        return false;
    if (m_state.autoMode.on || isSkipping() || isDebugSkipping() || !m_deferred.empty())
        return false;
    const CRequests& requests = m_state.requests;
    if (requests.rclick || requests.hide || requests.backlog
        || m_state.screenDirection != m_state.previousScreenDirection)
        return false;
    // the cursor hides itself after a while without movement
    if (m_state.cursor.autoHideTimeout != 0 && m_state.cursor.lastMovement != 0)
        return false;
    if (!m_state.lua.enterFrame.empty() || m_log.mode() == CEngineLog::MODE_DEBUGGER)
        return false;
    if (m_input.isAnyKeyActive() || m_touch.isTouching())
        return false;
    return !m_services.stage->movesWithTime() && !m_services.sound->movesWithTime()
        && !m_services.video->hasVideo() && !m_services.debugger->movesWithTime();
}

void CVelnora::runDeferredCalls()
{
    std::vector<std::function<void()>> calls;
    // The swap empties m_deferred first, so a call queued while these run waits for the next frame
    // instead of running in this loop.
    calls.swap(m_deferred);
    for (auto& call : calls)
        call();
}

void CVelnora::callLuaHandler(std::string& name, const char* errorFormat, bool unregister)
{
    // An empty name means no handler is registered.
    if (name.empty())
        return;
    CLuaResult result = m_services.lua->callHandler(name);
    if (!result.error)
        return;
    // The error has no block, so the line gets no position prefix.
    reportText(CEngineLog::LEVEL_ERROR, nullptr, [&] {
        std::string text = errorFormat;
        // errorFormat must hold two %s: the first takes the handler name and the next one the
        // error text.
        text.replace(text.find("%s"), 2, name);
        text.replace(text.find("%s"), 2, *result.error);
        return text;
    }());
    // With unregister set, a failing handler is cleared and not called again.
    if (unregister)
        name.clear();
}

void CVelnora::interpreterLoop()
{
    bool stop = false;
    // A debug skip keeps the loop going past FLOW_STOP until it reaches a status that blocks it.
    while (!stop || isDebugSkipping()) {
        FLOW flow = FLOW_CONTINUE;
        switch (m_status) {
        case STATUS_ENDED:
            return;
        case STATUS_RUNNING:
            flow = step();
            // step can end the script.
            if (m_status == STATUS_ENDED)
                return;
            // A step that entered a wait stops the loop, so the new wait is first checked in the
            // next frame unless a debug skip is running.
            if (flow == FLOW_CONTINUE && m_status != STATUS_RUNNING)
                flow = FLOW_STOP;
            break;
        case STATUS_CLICK_WAIT:
        case STATUS_STOPPED:
        case STATUS_WAITING:
            flow = waitingPass();
            break;
        case STATUS_TRANSITION:
            flow = passTransition();
            break;
        case STATUS_HIDDEN:
            flow = passHidden();
            break;
        case STATUS_BACKLOG:
            flow = passBacklog();
            break;
        case STATUS_VIDEO:
            flow = passVideo();
            break;
        case STATUS_HTTP:
            flow = passHttp();
            break;
        // Other statuses, such as locked or dialog, run no pass.
        default:
            flow = FLOW_STOP;
            break;
        }
        if (flow == FLOW_END_FRAME)
            return;
        if (flow == FLOW_STOP) {
            stop = true;
            // During a debug skip, only a status that blocks it ends the frame; any other stop
            // lets the loop try again.
            if (isDebugSkipping() && blocksDebugSkip(m_status))
                return;
        }
    }
}

CVelnora::FLOW CVelnora::waitingPass()
{
    if (isDebugSkipping()) {
        // The debug skip ends once the caret index reaches the target, or at a stop. Example:
        // target 120 and index 120 end it.
        if (m_caret.index >= m_state.debugSkipTarget || m_status == STATUS_STOPPED) {
            endDebugSkip();
            return FLOW_END_FRAME;
        }
        // During a debug skip, a timed or media wait is released at once. A click wait ends in
        // clickWait, because isSkipping counts the debug skip.
        if (m_status == STATUS_WAITING) {
            setStatus(STATUS_RUNNING);
            return FLOW_CONTINUE;
        }
    }
    // STATUS_WAITING takes no inputs; its end depends only on the timer and the waits.
    if (m_status != STATUS_WAITING) {
        const STATUS before = m_status;
        FLOW flow = waitingInputs();
        // A pass that ended the frame, stopped, or changed the status returns at once.
        if (flow != FLOW_CONTINUE || m_status != before)
            return flow;
    }
    if (m_status == STATUS_CLICK_WAIT) {
        FLOW flow = clickWait();
        // A click wait that is still on falls through to its timer and waits.
        if (m_status != STATUS_CLICK_WAIT)
            return flow;
    }
    return timeAndWaits();
}

// Pushed keys, screen direction, right-click, hide, backlog, the mode roles
// and the reload key, in statuses 1 and 3. FLOW_CONTINUE with an unchanged
// status lets the pass go on.
CVelnora::FLOW CVelnora::waitingInputs()
{
    if (pushedKeys() == FLOW_END_FRAME)
        return FLOW_END_FRAME;
    // The previous direction is updated before the event runs, so each change fires the event
    // once. A block that moves the position leaves the wait, and waitingPass returns on the status
    // change.
    if (m_state.screenDirection != m_state.previousScreenDirection) {
        m_variables.setInt("s.status.screendirection", m_state.screenDirection);
        m_variables.setInt("s.status.screendirectionprevious", m_state.previousScreenDirection);
        m_state.previousScreenDirection = m_state.screenDirection;
        const CScriptBlock block = m_events.block(CEventBlocks::DIRECTION_CHANGE);
        if (!runEventBlock(block))
            return FLOW_CONTINUE;
    }
    // The key that entered or left the routine stays decided for the rest
    // of the frame; the routine starts with the next one.
    if (m_modes.rightClick())
        return FLOW_END_FRAME;
    CVelnoraKeyConfig& keys = *m_keyConfig;
    // Hide and backlog cannot open inside the right-click routine. A request bypasses the allowed
    // checks and is cleared when it is used.
    if (!m_state.rightClick.mode) {
        if ((m_state.hide.allowed && keys.isRoleDecided(ROLE::ROLE_HIDE)) || m_state.requests.hide) {
            m_state.requests.hide = false;
            m_modes.enterHide();
            return FLOW_STOP;
        }
        if ((m_services.backlog->isAllowed() && keys.isRoleDecided(ROLE::ROLE_BACKLOG_OPEN)) || m_state.requests.backlog) {
            m_state.requests.backlog = false;
            m_modes.enterBacklog();
            return FLOW_STOP;
        }
    }
    // Turning auto mode or command skip on stops the pass, so the wait reacts to it in the next
    // frame.
    if (keys.isRoleDecided(ROLE::ROLE_AUTO_ON)) {
        setAutoMode(true);
        return FLOW_STOP;
    }
    if (keys.isRoleDecided(ROLE::ROLE_SKIP_ON)) {
        setCommandSkip(true);
        return FLOW_STOP;
    }
    // The reload key works only while the log is not off.
    if (m_log.mode() != CEngineLog::MODE_OFF && m_input.isDecided(116)) {
        reloadScripts();
        showReloadMessage();
    }
    return FLOW_CONTINUE;
}

CVelnora::FLOW CVelnora::clickWait()
{
    IEngineMessages& messages = *m_services.messages;
    // Skipping advances like the advance key. Text still tweening is finished first and the wait
    // stays on, so a second press ends it; s.clickskip records the cut.
    if (m_keyConfig->isRoleDecided(ROLE::ROLE_ADVANCE) || isSkipping()) {
        if (messages.areTextTweensDone()) {
            // Ending the click wait while another wait is pending marks that wait as cut short.
            if (m_caret.anyWait())
                m_variables.setInt("s.clickskip", 1);
            setStatus(STATUS_RUNNING);
            return FLOW_CONTINUE;
        }
        messages.finishTextTweens();
        m_variables.setInt("s.clickskip", 1);
    }
    // The glyph appears only when text has finished and no wait is pending; only then does auto
    // mode start its timer.
    if (!m_caret.anyWait() && messages.areTextTweensDone()) {
        messages.showGlyph();
        // Example: now 10000 and s.automodewait 1500 give a target of 11500, and the wait ends
        // from 11501 onward.
        if (m_caret.targetTime == 0 && m_state.autoMode.on)
            m_caret.targetTime = m_now + static_cast<uint32_t>(m_variables.getInt("s.automodewait"));
    }
    return FLOW_CONTINUE;
}

CVelnora::FLOW CVelnora::timeAndWaits()
{
    // When the target time has passed, the status goes back to running, even in a stop. In auto
    // mode, a listed voice still playing (playState 1) holds the wait.
    if (m_caret.targetTime != 0 && isAfter(m_now, m_caret.targetTime)) {
        bool voiceHolds = false;
        if (m_state.autoMode.on)
            for (const std::string& voice : m_state.autoMode.voices) {
                std::optional<IEngineSound::CSlotState> slot = m_services.sound->slot(voice);
                voiceHolds = voiceHolds || (slot && slot->playState == 1);
            }
        if (!voiceHolds) {
            setStatus(STATUS_RUNNING);
            return FLOW_CONTINUE;
        }
    }
    // Only the first wait set is checked, in this order: scenario 1, scenario 2, sound, video.
    bool ended = false;
    if (m_caret.waitScenario1) {
        ended = m_services.messages->areTextTweensDone();
    } else if (m_caret.waitScenario2) {
        ended = m_services.messages->areClearTweensDone();
    } else if (m_caret.waitSound) {
        std::optional<IEngineSound::CSlotState> slot = m_services.sound->slot(m_caret.soundSlot);
        // A sound slot that does not exist counts as ended.
        ended = !slot || slot->playState == 0;
    } else if (m_caret.waitVideo) {
        ended = !m_services.stage->isVideoPlaying(m_caret.videoLayer);
    }
    // A stop does not end when a wait ends, only at its target time.
    if (ended && m_status != STATUS_STOPPED) {
        setStatus(STATUS_RUNNING);
        return FLOW_CONTINUE;
    }
    return FLOW_STOP;
}

CVelnora::FLOW CVelnora::passTransition()
{
    // endTransition runs even if finishTransition has already ended it; without a waiting flag, a
    // repeated end does not touch a later STATUS_WAITING.
    if (m_keyConfig->isRoleDecided(ROLE::ROLE_ADVANCE) || isSkipping()) {
        // Finishing the tween may already end the transition through the stage.
        m_services.stage->finishTransition();
        endTransition(false);
        m_variables.setInt("s.clickskip", 1);
    }
    return FLOW_STOP;
}

CVelnora::FLOW CVelnora::passHidden()
{
    // The unhide role leaves; the pass always stops the loop for this frame.
    if (m_keyConfig->isRoleDecided(ROLE::ROLE_UNHIDE))
        m_modes.leaveHide();
    return FLOW_STOP;
}

CVelnora::FLOW CVelnora::passBacklog()
{
    CVelnoraKeyConfig& keys = *m_keyConfig;
    // The close role leaves at once. Otherwise step moves through the backlog, and a false result
    // from it also leaves.
    if (!keys.isRoleDecided(ROLE::ROLE_BACKLOG_CLOSE)) {
        const bool back = keys.isRoleDecided(ROLE::ROLE_BACKLOG_BACK);
        const bool forward = keys.isRoleDecided(ROLE::ROLE_BACKLOG_FORWARD);
        if (m_services.backlog->step(back, forward))
            return FLOW_STOP;
    }
    m_modes.leaveBacklog();
    return FLOW_STOP;
}

CVelnora::FLOW CVelnora::passVideo()
{
    IEngineVideo& video = *m_services.video;
    // A video that is gone ends the video status without setting s.clickskip.
    if (!video.hasVideo()) {
        restoreStatus();
        return FLOW_STOP;
    }
    const int32_t skip = video.skipSetting();
    // Skip setting 1 stops the video on advance or while skipping, and 2 on the right-click enter
    // role; any other value never stops it by input.
    if ((skip == 1 && (m_keyConfig->isRoleDecided(ROLE::ROLE_ADVANCE) || isSkipping()))
        || (skip == 2 && m_keyConfig->isRoleDecided(ROLE::ROLE_RCLICK_ENTER))) {
        video.stop();
        restoreStatus();
        m_variables.setInt("s.clickskip", 1);
    }
    return FLOW_STOP;
}

CVelnora::FLOW CVelnora::passHttp()
{
    // A nonzero s.http.cancel cancels the request; the variable is not reset here.
    if (m_variables.getInt("s.http.cancel") != 0) {
        m_services.http->cancel();
        restoreStatus();
    } else if (m_services.http->isFinished()) {
        restoreStatus();
    }
    return FLOW_STOP;
}

void CVelnora::endDebugSkip()
{
    // A target of 0 ends the skip before the slot state is round-tripped and the Lua handler runs;
    // a failing handler is unregistered.
    m_state.debugSkipTarget = 0;
    m_services.save->roundTripSlotState();
    callLuaHandler(m_state.lua.debugSkipOut, "[Lua] luaOnDebugSkipOut %s: %s", true);
}

void CVelnora::showReloadMessage()
{
    // Shown after reloadScripts, when the reload key is decided while the log is not off.
    m_window.messageBox(kReloadCaption, kReloadText, host::MESSAGE_BUTTONS::OK, host::MESSAGE_ICON::NONE);
}

} // namespace velnora
