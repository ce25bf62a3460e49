// The execution step with its read marks, and what a jump, call or return
// adds to the interpreter's position: statuses, the right-click routine.
#include "engine/velnora.h"

namespace velnora {

CVelnora::FLOW CVelnora::step()
{
    // the debugger's pause: frames go on, the scenario waits
    if (m_interpreter.holdsNextBlock())
        return FLOW_END_FRAME;
    if (std::optional<CScriptBlock> pending = m_interpreter.takePending()) {
        dispatch(*pending, false);
        return FLOW_CONTINUE;
    }
    if (const CScriptBlock* source = m_interpreter.current()) {
        CScriptBlock block = *source;
        // The command-skip-out event that an unread block raises may move
        // the position; the block then does not run.
        if (m_state.readMarking && block.name() != "alreadyread" && markRead())
            return FLOW_CONTINUE;
        m_interpreter.advance();
        dispatch(block, false);
        return FLOW_CONTINUE;
    }
    if (!returnFromCall())
        return FLOW_CONTINUE;
    endScript();
    return FLOW_END_FRAME;
}

bool CVelnora::markRead()
{
    if (!m_interpreter.readMarks().mark(m_caret.file, m_caret.index)) {
        if (!m_state.skip.unread && m_state.skip.command) {
            const std::string file = m_caret.file;
            const int32_t index = m_caret.index;
            const size_t depth = m_callStack.size();
            setCommandSkip(false, true);
            if (m_caret.file != file || m_caret.index != index || m_callStack.size() != depth)
                return true;
        }
        if (m_variables.getInt("s.status.alreadyread") == 1)
            m_variables.setInt("s.status.alreadyread", 0);
    } else if (m_variables.getInt("s.status.alreadyread") == 0) {
        m_variables.setInt("s.status.alreadyread", 1);
    }
    return false;
}

// The boot file ran out: the program ends.
void CVelnora::endScript()
{
    if (m_status == STATUS_LOCKED)
        return;
    m_touch.setHoldEnabled(false);
    m_services.save->save(0, true, "");
    m_services.save->waitForWrites();
    m_status = STATUS_ENDED;
}

bool CVelnora::returnFromCall()
{
    if (m_interpreter.popCall())
        return true;
    if (m_caret.resumeStatus != STATUS_RUNNING && m_status != STATUS_LOCKED) {
        m_previousStatus = m_status;
        m_status = static_cast<STATUS>(m_caret.resumeStatus);
        m_caret.resumeStatus = STATUS_RUNNING;
    }
    updateHoldGesture();
    if (m_state.rightClick.mode) {
        if (m_state.rightClick.nesting > 0) {
            --m_state.rightClick.nesting;
        } else {
            m_state.rightClick.mode = false;
            m_services.save->save(0, false, "");
        }
    }
    m_variables.popScope();
    return false;
}

} // namespace velnora
