#include "tag/tag_context.h"

#include "base/encoding.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace velnora {

namespace {

constexpr size_t kFormatBufferSize = 10240;

std::string formatText(const char* format, va_list arguments)
{
    std::vector<char> buffer(kFormatBufferSize);
    if (std::vsnprintf(buffer.data(), buffer.size(), format, arguments) < 0)
        return {};
    return std::string(buffer.data());
}

} // namespace

void ITagContext::report(int32_t level, const char* format, ...)
{
    if (!isReportEnabled(level))
        return;
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(engineText(format).c_str(), arguments);
    va_end(arguments);
    reportText(level, nullptr, text);
}

void ITagContext::reportAt(int32_t level, const CScriptBlock& block, const char* format, ...)
{
    if (!isReportEnabled(level))
        return;
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(engineText(format).c_str(), arguments);
    va_end(arguments);
    reportText(level, &block, text);
}

} // namespace velnora
