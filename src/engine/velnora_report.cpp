// The engine log: indentation by call depth, the position prefix, the Lua
// log filter, then the log's output. Formatting is the tag context's.
#include "engine/velnora.h"

#include "base/encoding.h"

namespace velnora {

void CVelnora::reportText(int32_t level, const CScriptBlock* block, const std::string& text)
{
    if (!m_log.isEnabled(level))
        return;
    std::string line(m_callStack.size() * 2, ' ');
    if (block) {
        if (block->line() >= 1)
            line += m_caret.file + '(' + std::to_string(block->line()) + "): ";
        else if (block->line() < 0 && !block->sourceName().empty())
            line += block->sourceName() + '(' + std::to_string(-block->line()) + "): ";
        line += block->render() + ' ';
    }
    line += text;
    // The filter's own error line is not filtered again.
    if (!m_filteringLog) {
        m_filteringLog = true;
        std::optional<CLuaResult> filtered = m_services.lua->logFilter(line);
        if (filtered && filtered->error)
            report(CEngineLog::LEVEL_ERROR, "[Lua] LogFilter: %s", filtered->error->c_str());
        m_filteringLog = false;
        if (filtered && !filtered->error && filtered->value != 0)
            return;
    }
    m_log.write(line);
    m_services.debugger->logged(level, line);
}

} // namespace velnora
