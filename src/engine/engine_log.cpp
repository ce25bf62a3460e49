#include "engine/engine_log.h"

#include "base/encoding.h"

#include <cstdio>
#include <vector>

namespace velnora {

void CEngineLog::write(const std::string& line)
{
    if (m_mode == MODE_CONSOLE) {
        if (!m_console)
            return;
        std::string utf8 = engineToUtf8(line, os::CONVERT::REPLACE).value_or(line);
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
    text.swap(m_debugger);
    return text;
}

std::string CEngineLog::format(const char* format, va_list arguments)
{
    std::vector<char> buffer(kFormatBufferSize);
    int written = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    if (written < 0)
        return {};
    return std::string(buffer.data());
}

} // namespace velnora
