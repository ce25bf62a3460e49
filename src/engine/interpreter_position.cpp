// CInterpreter as the Lua bridge and the debug server see its position.
#include "engine/interpreter.h"

#include <algorithm>

namespace velnora {

IScriptPosition::CFrame CInterpreter::frameOf(const CCaret& caret) const
{
    CFrame frame { caret.file, caret.index, 0, std::vector<CScriptBlock>(caret.pending.begin(), caret.pending.end()) };
    // only scripts already loaded: reading the position never loads one
    const CScriptData* data = m_scripts.find(caret.file);
    if (data && caret.index >= 0 && static_cast<size_t>(caret.index) < data->blocks.size())
        frame.line = data->blocks[static_cast<size_t>(caret.index)].line();
    return frame;
}

std::vector<IScriptPosition::CFrame> CInterpreter::frames() const
{
    std::vector<CFrame> frames;
    // The call-stack entries come first, in the stack's own order, and the running caret comes
    // last, so the vector holds one entry more than the call stack.
    frames.reserve(m_callStack.size() + 1);
    for (const CCaret& caller : m_callStack)
        frames.push_back(frameOf(caller));
    frames.push_back(frameOf(m_caret));
    return frames;
}

IScriptPosition::CWaits CInterpreter::waits() const
{
    CWaits waits;
    // Time, sound and video are filled in only when their wait flag is set; the two text tween
    // waits are copied as they stand.
    if (m_caret.waitTime)
        waits.time = m_caret.targetTime;
    waits.textTween = m_caret.waitScenario1;
    waits.textClearTween = m_caret.waitScenario2;
    if (m_caret.waitSound)
        waits.sound = m_caret.soundSlot;
    if (m_caret.waitVideo)
        waits.video = m_caret.videoLayer;
    return waits;
}

void CInterpreter::moveTo(const std::optional<std::string>& file, std::optional<int32_t> index)
{
    if (file) {
        std::string name = *file;
        // load reports failure as true, so the caret switches only to a file that loaded; the file
        // and the index move independently of each other.
        if (!m_scripts.load(name))
            m_caret.file = name;
    }
    // An index below 0 is raised to 0, so -3 becomes 0; no upper bound is checked here.
    if (index)
        m_caret.index = std::max(0, *index);
}

const CScriptData* CInterpreter::script(const std::string& file)
{
    std::string name = file;
    // Unlike frameOf, this loads on demand; a failed load gives nullptr.
    if (m_scripts.load(name))
        return nullptr;
    return m_scripts.find(name);
}

std::string* CInterpreter::luaHandler(const std::string& key)
{
    // Returns a pointer into the hooks' handler names, so the caller can read or replace one; an
    // unknown key gives nullptr.
    CLuaHandlers& handlers = m_hooks.state().lua;
    if (key == "onEnterFrame")
        return &handlers.enterFrame;
    if (key == "onClickWaitIn")
        return &handlers.clickWaitIn;
    if (key == "onClickWaitOut")
        return &handlers.clickWaitOut;
    if (key == "onSave")
        return &handlers.save;
    if (key == "onLoad")
        return &handlers.load;
    if (key == "onInputEvent")
        return &handlers.input;
    if (key == "onDebugSkipOut")
        return &handlers.debugSkipOut;
    return nullptr;
}

void CInterpreter::setPaused(bool paused)
{
    m_hold.paused = paused;
    // Either way, any single step still pending is dropped. Resuming sets passBreakpoint so that
    // holdsNextBlock lets the block it stopped at run, instead of stopping on it again.
    m_hold.steps = 0;
    // the block a breakpoint stopped at runs when the game goes on
    m_hold.passBreakpoint = !paused;
}

void CInterpreter::stepOnce()
{
    m_hold.paused = true;
    // With steps at 1, holdsNextBlock lets exactly one block through and then holds again once
    // steps reaches 0.
    m_hold.steps = 1;
}

void CInterpreter::setBreakpoint(const std::string& file, int32_t line, bool on)
{
    if (on)
        m_hold.breakpoints.emplace(file, line);
    else
        m_hold.breakpoints.erase({ file, line });
}

std::vector<std::pair<std::string, int32_t>> CInterpreter::breakpoints() const
{
    return { m_hold.breakpoints.begin(), m_hold.breakpoints.end() };
}

// The next block is a script block that opens a line holding a breakpoint.
bool CInterpreter::atBreakpoint() const
{
    // While pending blocks remain they run first, and they never count as a breakpoint stop.
    if (m_hold.breakpoints.empty() || !m_caret.pending.empty())
        return false;
    const CScriptBlock* next = current();
    if (!next || !m_hold.breakpoints.count({ m_caret.file, next->line() }))
        return false;
    // only the first of the blocks a line holds
    const CScriptData* data = m_scripts.find(m_caret.file);
    return m_caret.index == 0 || data->blocks[static_cast<size_t>(m_caret.index) - 1].line() != next->line();
}

bool CInterpreter::holdsNextBlock()
{
    // While paused, it holds unless a step is left, and spends one step for each block it lets
    // through.
    if (m_hold.paused) {
        if (m_hold.steps == 0)
            return true;
        --m_hold.steps;
        return false;
    }
    // The pass flag is used up on the first call after resuming, whether or not a breakpoint lies
    // there.
    const bool passing = m_hold.passBreakpoint;
    m_hold.passBreakpoint = false;
    if (passing || !atBreakpoint())
        return false;
    m_hold.paused = true;
    return true;
}

} // namespace velnora
