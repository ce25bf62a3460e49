// Dispatch with "$" expansion, the trace and the Lua tag filter, macros,
// jumps, calls and returns, and the tags that only move the position.
#include "engine/interpreter.h"

#include "base/encoding.h"

#include <algorithm>

namespace velnora {

namespace {

constexpr const char* kUnknownTag = "未知のタグ、または未定義のマクロです。";
constexpr const char* kPlaceNotFound = "指定された場所は見つかりません。";
constexpr const char* kBadParameters = "パラメータが不正です。";

// "a,b\,c" -> a, "b,c": "\" takes the next character literally.
std::vector<std::string> splitEscaped(const std::string& data)
{
    // Starting with one empty item makes a leading comma give an empty first item (",a" gives ""
    // and "a"), and a trailing backslash is kept as an ordinary character.
    std::vector<std::string> items(1);
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\\' && i + 1 < data.size())
            items.back() += data[++i];
        else if (data[i] == ',')
            items.emplace_back();
        else
            items.back() += data[i];
    }
    // Empty data yields no items rather than one empty item, so the tag handler reports bad
    // parameters.
    if (data.empty())
        items.clear();
    return items;
}

} // namespace

CInterpreter::CInterpreter(ITagContext& context, CVelnoraVariables& variables, std::shared_ptr<CFileContext> files,
                           IEngineLua& lua, CHooks hooks)
    : m_context(context)
    , m_variables(variables)
    , m_lua(lua)
    , m_hooks(std::move(hooks))
    , m_scripts(std::move(files))
{
    m_scripts.setLuaRunner([this](const std::string& code) { return m_lua.runSection(code); });
    m_scripts.setReporter(
        [this](const std::string& line) { m_context.reportText(ITagContext::LEVEL_ERROR, nullptr, line); });
}

void CInterpreter::registerTags()
{
    m_registry.add(GOTO_BLOCK, [this](CScriptBlock& block, bool) { m_caret.index = block.jumpTarget(); });
    m_registry.add({ "if", "elseif", "loop" }, [this](CScriptBlock& block, bool) {
        // The parameter was already expanded by dispatch; a result of 0 takes the stored jump
        // target, and any other value goes on to the next block.
        if (block.intParam("estimate") == 0)
            m_caret.index = block.jumpTarget();
    });
    m_registry.add("jump", [this](CScriptBlock& block, bool) {
        // jumpTo returns true on failure, and the position is then left unchanged.
        if (jumpTo(block.param("label"), block.param("file")))
            m_context.reportAt(ITagContext::LEVEL_ERROR, block, std::string_view(kPlaceNotFound));
    });
    m_registry.add("call", [this](CScriptBlock& block, bool) {
        if (callTo(block.param("label"), block.param("file")))
            m_context.reportAt(ITagContext::LEVEL_ERROR, block, std::string_view(kPlaceNotFound));
    });
    m_registry.add("tag", [this](CScriptBlock& block, bool direct) {
        std::vector<std::string> items = splitEscaped(block.param("data"));
        // A tag name plus key/value pairs always gives an odd count: "wait,time,10" is 3 items,
        // while an even count leaves a key without a value.
        if (items.empty() || items.size() % 2 == 0) {
            m_context.reportAt(ITagContext::LEVEL_ERROR, block, std::string_view(kBadParameters));
            return;
        }
        // The inner block keeps the outer line and source name, so its reports and trace point at
        // the tag block, and it is dispatched with the same direct flag.
        CScriptBlock inner(items[0], {}, block.line());
        inner.setSourceName(block.sourceName());
        for (size_t i = 1; i + 1 < items.size(); i += 2)
            inner.set(items[i], items[i + 1]);
        dispatch(inner, direct);
    });
    m_registry.add("macroadd", [this](CScriptBlock& block, bool) {
        const std::string& file = block.param("file");
        // A file already listed keeps its place, so re-adding it does not move it ahead in
        // callMacro's last-to-first search.
        if (std::find(m_macroFiles.begin(), m_macroFiles.end(), file) == m_macroFiles.end())
            m_macroFiles.push_back(file);
    });
    m_registry.add("macrodel", [this](CScriptBlock& block, bool) {
        auto it = std::find(m_macroFiles.begin(), m_macroFiles.end(), block.param("file"));
        if (it != m_macroFiles.end())
            m_macroFiles.erase(it);
    });
}

void CInterpreter::reset(const std::string& bootFile)
{
    m_macroFiles = { "macro.iet" };
    m_caret = CCaret(bootFile, 0);
    m_callStack.clear();
}

void CInterpreter::reloadScripts()
{
    // Callers load first and the current file last; load results are ignored here.
    m_scripts.clear();
    for (CCaret& caret : m_callStack)
        if (!caret.file.empty())
            (void)m_scripts.load(caret.file); // a file that no longer loads fails again where it runs
    if (!m_caret.file.empty())
        (void)m_scripts.load(m_caret.file);
}

std::optional<CScriptBlock> CInterpreter::takePending()
{
    if (m_caret.pending.empty())
        return std::nullopt;
    // The queue is first in, first out; enqueue appends at the back.
    CScriptBlock block = std::move(m_caret.pending.front());
    m_caret.pending.pop_front();
    return block;
}

const CScriptBlock* CInterpreter::current() const
{
    const CScriptData* script = m_caret.file.empty() ? nullptr : m_scripts.find(m_caret.file);
    // A missing script, a negative index or one past the last block all count as the end of the
    // file.
    if (!script || m_caret.index < 0 || static_cast<size_t>(m_caret.index) >= script->blocks.size())
        return nullptr;
    return &script->blocks[static_cast<size_t>(m_caret.index)];
}

const CScriptBlock* CInterpreter::peekNext() const
{
    if (!m_caret.pending.empty())
        return &m_caret.pending.front();
    return current();
}

void CInterpreter::insertNext(std::vector<CScriptBlock> blocks)
{
    // Pushing to the front in reverse keeps the order: inserting a, b ahead of a queue holding c
    // gives a, b, c.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        m_caret.pending.push_front(std::move(*it));
}

void CInterpreter::dispatch(CScriptBlock& block, bool direct)
{
    if (block.name().empty())
        return;
    // The block is copied only when tracing, because trace prints the values as they were before
    // expansion next to the results.
    const bool tracing = !direct && !block.isInternal() && m_context.isReportEnabled(ITagContext::LEVEL_TRACE);
    if (tracing) {
        const CScriptBlock original = block;
        std::vector<bool> expanded;
        expandParameters(block, &expanded);
        trace(original, block, expanded);
    } else {
        expandParameters(block, nullptr);
    }
    // Direct runs and blocks with a negative line skip the Lua filter, and a filter result of true
    // means the block is taken and its handler does not run.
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
void CInterpreter::expandParameters(CScriptBlock& block, std::vector<bool>* expanded)
{
    if (block.kind() == CScriptBlock::KIND_EXPANDED_TEXT)
        return;
    // One flag is pushed per parameter, in params() order, so trace can pair flags with parameters
    // by index.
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

void CInterpreter::trace(const CScriptBlock& original, const CScriptBlock& block, const std::vector<bool>& flags)
{
    std::string text;
    size_t i = 0;
    // Original and expanded parameters are walked in step, which holds because expansion changes
    // only values, never keys or their order.
    auto expandedIt = block.params().begin();
    for (const auto& [key, value] : original.params()) {
        const bool wasExpanded = flags[i++];
        const std::string& result = (expandedIt++)->second;
        // The stored form of the jump target.
        if (key == INDEX_KEY)
            continue;
        // a password or the like stays out of every log
        if (m_registry.isHidden(block.name(), key)) {
            text += ' ' + key + "=\"***\"";
            continue;
        }
        text += ' ' + key + "=\"" + value + '"';
        if (wasExpanded)
            text += '(' + result + ')';
    }
    // A negative line belongs to the block's source name and is printed negated: -12 prints as
    // "name(12)".
    const int32_t line = block.line();
    const char* name = block.name().c_str();
    if (line >= 1)
        m_context.report(ITagContext::LEVEL_TRACE, "%s(%d): [%s%s]", m_caret.file.c_str(), line, name, text.c_str());
    else if (line == 0)
        m_context.report(ITagContext::LEVEL_TRACE, "[%s%s]", name, text.c_str());
    else
        m_context.report(ITagContext::LEVEL_TRACE, "%s(%d): [%s%s]", block.sourceName().c_str(), -line, name,
                         text.c_str());
}

bool CInterpreter::runTagFilter(const CScriptBlock& block)
{
    // nullopt means there is no filter and the block runs; a Lua error is reported and the block
    // still runs.
    std::optional<CLuaResult> result = m_lua.tagFilter(block);
    if (!result)
        return false;
    if (result->error) {
        m_context.report(ITagContext::LEVEL_ERROR, "[Lua] TagFilter %s: %s", block.name().c_str(),
                         result->error->c_str());
        return false;
    }
    return result->value != 0;
}

// The last added macro file wins; the tag's parameters become locals of
// the call.
void CInterpreter::callMacro(const CScriptBlock& block)
{
    const std::vector<std::string> files = m_macroFiles;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        // A file without a label of the tag's name makes callTo fail, so the search moves on to
        // the file added before it.
        if (callTo(block.name(), *it))
            continue;
        // callTo has already pushed the macro's scope, so the parameters become locals of the call
        // rather than of the caller.
        CVelnoraVariables* scope = m_variables.currentScope();
        for (const auto& [key, value] : block.params())
            scope->setString(key, value);
        return;
    }
    m_context.reportAt(ITagContext::LEVEL_ERROR, block, std::string_view(kUnknownTag));
}

bool CInterpreter::jumpTo(const std::string& label, const std::string& file)
{
    std::string name = file.empty() ? m_caret.file : file;
    // An empty name, meaning no file was given and there is no current file, fails, and a true
    // result from load is taken as failure too.
    if (name.empty() || m_scripts.load(name))
        return true;
    const CScriptData* script = m_scripts.find(name);
    if (!script)
        return true;
    // An empty label means the file's top, index 0; a label the file lacks fails without moving.
    int32_t index = 0;
    if (!label.empty()) {
        auto it = script->labels.find(label);
        if (it == script->labels.end())
            return true;
        index = it->second;
    }
    m_caret = CCaret(std::move(name), index);
    // The jumped hook runs only after a successful jump, and callTo's jumps count too.
    if (m_hooks.jumped)
        m_hooks.jumped();
    return false;
}

bool CInterpreter::callTo(const std::string& label, const std::string& file)
{
    // The caller's position is pushed before jumpTo replaces m_caret, so a failed jump only has to
    // pop it again.
    m_callStack.push_back(m_caret);
    if (jumpTo(label, file)) {
        m_callStack.pop_back();
        return true;
    }
    // The called hook runs before pushScope, as the header promises.
    if (m_hooks.called)
        m_hooks.called();
    m_variables.pushScope();
    return false;
}

void CInterpreter::callEmpty()
{
    m_callStack.push_back(m_caret);
    // With no file, current() returns null, so only the blocks queued on this caret run before the
    // return.
    m_caret = CCaret();
    if (m_hooks.called)
        m_hooks.called();
    // Its return pops a scope like every return does.
    m_variables.pushScope();
}

bool CInterpreter::popCall()
{
    // An empty stack leaves the caret as it is, and the variable scope is never popped here.
    if (m_callStack.empty())
        return true;
    m_caret = std::move(m_callStack.back());
    m_callStack.pop_back();
    return false;
}

} // namespace velnora
