/*
 * Routes a finished log line by mode: to the console sink as UTF-8 with a line feed, or appended
 * in engine encoding to the debugger buffer.
 */
#include "engine/engine_log.h"

#include "base/encoding.h"


namespace velnora {

void CEngineLog::write(const std::string& line)
{
    if (m_mode == MODE_CONSOLE) {
        if (!m_console)
            return;
        // A failed conversion falls back to the original bytes.
        std::string utf8 = engineToUtf8(line, processEncodingFallback(), os::CONVERT::REPLACE).value_or(line);
        utf8 += '\n';
        m_console(utf8);
    } else if (m_mode == MODE_DEBUGGER) {
        m_debugger += line;
        m_debugger += '\n';
    }
}

std::string CEngineLog::takeDebuggerText()
{
    std::string text;
    // Swapping hands over the text without copying and leaves the buffer empty.
    text.swap(m_debugger);
    return text;
}

} // namespace velnora
