// The execution step, dispatch with "$" expansion and the Lua tag filter,
// macros, jumps, calls and returns.
#include "engine/velnora.h"

namespace velnora {

namespace {

constexpr const char* kUnknownTag = "未知のタグ、または未定義のマクロです。";

} // namespace

CVelnora::FLOW CVelnora::step()
{
    if (!m_caret.pending.empty()) {
        CScriptBlock block = std::move(m_caret.pending.front());
        m_caret.pending.pop_front();
        dispatch(block, false);
        return FLOW_CONTINUE;
    }
    const CScriptData* script = m_caret.file.empty() ? nullptr : m_scripts.find(m_caret.file);
    if (script && m_caret.index >= 0 && static_cast<size_t>(m_caret.index) < script->blocks.size()) {
        const CScriptBlock& source = script->blocks[static_cast<size_t>(m_caret.index)];
        CScriptBlock block = source;
        // The command-skip-out event that an unread block raises may move
        // the position; the block then does not run.
        if (m_state.readMarking && block.name() != "alreadyread" && markRead())
            return FLOW_CONTINUE;
        ++m_caret.index;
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
    if (!m_readMarks.mark(m_caret.file, m_caret.index)) {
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
    m_status = STATUS_ENDED;
}

void CVelnora::dispatch(CScriptBlock& block, bool direct)
{
    if (block.name().empty())
        return;
    const bool tracing = !direct && !block.isInternal() && m_log.isEnabled(CEngineLog::LEVEL_TRACE);
    if (tracing) {
        const CScriptBlock original = block;
        std::vector<bool> expanded;
        expandParameters(block, &expanded);
        trace(original, block, expanded);
    } else {
        expandParameters(block, nullptr);
    }
    if (!direct && block.line() >= 0 && runTagFilter(block))
        return;
    if (const CTagRegistry::HANDLER* handler = m_registry.find(block.name())) {
        (*handler)(block, direct);
        return;
    }
    callMacro(block);
}

// Each leading "$" evaluates the rest once more: "$$p" with p = "x" and x = 3
// gives 3.
void CVelnora::expandParameters(CScriptBlock& block, std::vector<bool>* expanded)
{
    if (block.kind() == CScriptBlock::KIND_EXPANDED_TEXT)
        return;
    for (auto& [key, value] : block.params()) {
        size_t dollars = 0;
        while (dollars < value.size() && value[dollars] == '$')
            ++dollars;
        if (expanded)
            expanded->push_back(dollars != 0);
        if (dollars == 0)
            continue;
        std::string text = value.substr(dollars);
        for (size_t i = 0; i < dollars; ++i)
            text = m_variables.compute(text);
        value = std::move(text);
    }
}

void CVelnora::trace(const CScriptBlock& original, const CScriptBlock& block, const std::vector<bool>& flags)
{
    std::string text;
    size_t i = 0;
    auto expandedIt = block.params().begin();
    for (const auto& [key, value] : original.params()) {
        const bool wasExpanded = flags[i++];
        const std::string& result = (expandedIt++)->second;
        // The stored form of the jump target.
        if (key == INDEX_KEY)
            continue;
        text += ' ' + key + "=\"" + value + '"';
        if (wasExpanded)
            text += '(' + result + ')';
    }
    const int32_t line = block.line();
    if (line >= 1)
        report(CEngineLog::LEVEL_TRACE, "%s(%d): [%s%s]", m_caret.file.c_str(), line, block.name().c_str(), text.c_str());
    else if (line == 0)
        report(CEngineLog::LEVEL_TRACE, "[%s%s]", block.name().c_str(), text.c_str());
    else
        report(CEngineLog::LEVEL_TRACE, "%s(%d): [%s%s]", block.sourceName().c_str(), -line, block.name().c_str(),
               text.c_str());
}

bool CVelnora::runTagFilter(const CScriptBlock& block)
{
    std::optional<CLuaResult> result = m_services.lua->tagFilter(block);
    if (!result)
        return false;
    if (result->error) {
        report(CEngineLog::LEVEL_ERROR, "[Lua] TagFilter %s: %s", block.name().c_str(), result->error->c_str());
        return false;
    }
    return result->value != 0;
}

// The last added macro file wins; the tag's parameters become locals of
// the call.
void CVelnora::callMacro(const CScriptBlock& block)
{
    const std::vector<std::string> files = m_macroFiles;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (callTo(block.name(), *it))
            continue;
        CVelnoraVariables* scope = m_variables.currentScope();
        for (const auto& [key, value] : block.params())
            scope->setString(key, value);
        return;
    }
    reportAt(CEngineLog::LEVEL_ERROR, block, "%s", engineText(kUnknownTag).c_str());
}

bool CVelnora::jumpTo(const std::string& label, const std::string& file)
{
    std::string name = file.empty() ? m_caret.file : file;
    if (name.empty() || m_scripts.load(name))
        return true;
    const CScriptData* script = m_scripts.find(name);
    if (!script)
        return true;
    int32_t index = 0;
    if (!label.empty()) {
        auto it = script->labels.find(label);
        if (it == script->labels.end())
            return true;
        index = it->second;
    }
    m_caret = CCaret(std::move(name), index);
    m_services.messages->hideGlyph();
    return false;
}

bool CVelnora::callTo(const std::string& label, const std::string& file)
{
    m_callStack.push_back(m_caret);
    if (jumpTo(label, file)) {
        m_callStack.pop_back();
        return true;
    }
    if (m_state.rightClick.mode)
        ++m_state.rightClick.nesting;
    m_variables.pushScope();
    return false;
}

bool CVelnora::returnFromCall()
{
    if (m_callStack.empty())
        return true;
    m_caret = std::move(m_callStack.back());
    m_callStack.pop_back();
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

void CVelnora::insertNext(std::vector<CScriptBlock> blocks)
{
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        m_caret.pending.push_front(std::move(*it));
}

const CScriptBlock* CVelnora::peekNext() const
{
    if (!m_caret.pending.empty())
        return &m_caret.pending.front();
    const CScriptData* script = m_caret.file.empty() ? nullptr : m_scripts.find(m_caret.file);
    if (!script || m_caret.index < 0 || static_cast<size_t>(m_caret.index) >= script->blocks.size())
        return nullptr;
    return &script->blocks[static_cast<size_t>(m_caret.index)];
}

} // namespace velnora
