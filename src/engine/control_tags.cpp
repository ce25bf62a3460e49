// The control-flow tags that change the engine's status: return, exit,
// stop, "@", wait and reset (the interpreter has the ones that only move).
#include "engine/velnora.h"

#include "base/encoding.h"

#include <algorithm>
#include <cstdlib>

namespace velnora {

void CVelnora::registerControlTags()
{
    // return ends the script when returnFromCall reports true.
    registry().add("return", [this](CScriptBlock&, bool) {
        if (returnFromCall())
            setStatus(STATUS_ENDED);
    });
    registry().add("exit", [this](CScriptBlock&, bool) { setStatus(STATUS_ENDED); });
    registry().add("stop", [this](CScriptBlock&, bool) {
        // Text tweens run with no list while skipping and with the in list otherwise; stop also
        // leaves automatic mode when stopByStop is set.
        m_services.messages->applyTextTweens(isSkipping() ? IEngineMessages::LIST_NONE : IEngineMessages::LIST_IN, true);
        setStatus(STATUS_STOPPED);
        if (m_state.autoMode.stopByStop)
            setAutoMode(false);
    });
    registry().add("@", [this](CScriptBlock&, bool) {
        m_services.messages->applyTextTweens(isSkipping() ? IEngineMessages::LIST_NONE : IEngineMessages::LIST_IN, true);
        setStatus(STATUS_CLICK_WAIT);
    });
    registry().add("wait", [this](CScriptBlock& block, bool) { waitTag(block); });
    registry().add("reset", [this](CScriptBlock&, bool) {
        // The save runs before the boot, and the game variables are cleared after it.
        m_services.save->save(0, true, "");
        // A boot file that is gone ends the game at the next step.
        static_cast<void>(boot(true));
        m_variables.clearGameVariables();
    });
    // These tags are accepted and do nothing.
    registry().add({ "lua", "statusbar", "vibrate", "trophy" }, [](CScriptBlock&, bool) { });
}

void CVelnora::waitTag(const CScriptBlock& block)
{
    const int32_t input = block.intParam("input");
    // input=2 makes the whole tag a no-op while skipping.
    if (input == 2 && isSkipping())
        return;
    IEngineMessages& messages = *m_services.messages;
    if (block.has("se")) {
        std::optional<IEngineSound::CSlotState> slot = m_services.sound->slot(block.param("se"));
        // An unknown sound slot means no wait.
        if (!slot)
            return;
        if (!block.has("time")) {
            m_caret.waitSound = true;
            m_caret.soundSlot = block.param("se");
            m_caret.soundChannel = slot->channel;
        } else {
            // A timed wait counts from the sound's start: start 5000 and time 300 give a target of
            // 5300; a start of 0 means no wait.
            if (slot->startTime == 0)
                return;
            m_caret.waitTime = true;
            m_caret.targetTime = slot->startTime + static_cast<uint32_t>(block.intParam("time"));
        }
    } else if (block.has("video")) {
        m_caret.waitVideo = true;
        m_caret.videoLayer = block.param("video");
    } else if (block.intParam("scenario") == 1) {
        m_caret.waitScenario1 = true;
        messages.applyTextTweens(IEngineMessages::LIST_IN, true);
    } else if (block.intParam("scenario") == 2) {
        m_caret.waitScenario2 = true;
    } else {
        m_caret.waitTime = true;
        // A plain wait counts from now: now 1000 and time 500 give 1500.
        m_caret.targetTime = m_now + static_cast<uint32_t>(block.intParam("time"));
        messages.applyTextTweens(isSkipping() ? IEngineMessages::LIST_NONE : IEngineMessages::LIST_IN, true);
    }
    // input=1 makes any of these waits a click wait.
    setStatus(input == 1 ? STATUS_CLICK_WAIT : STATUS_WAITING);
}

} // namespace velnora
