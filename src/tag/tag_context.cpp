/*
 * Implements the non-virtual report helpers of ITagContext. Each one asks isReportEnabled first,
 * so a disabled level costs no formatting or conversion. It then turns UTF-8 text or a printf
 * format into engine-encoded text and hands that to reportText, with the block or null as its
 * place.
 */
#include "tag/tag_context.h"

#include "base/encoding.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace velnora {

namespace {

constexpr size_t kFormatBufferSize = 10240;

// The finished text of a printf-style report in the engine encoding.
std::string formatText(const char* format, va_list arguments)
{
    std::vector<char> buffer(kFormatBufferSize);
    // Only the format is converted, so the arguments, already in the engine encoding, go in
    // unchanged; vsnprintf cuts longer output to the buffer, and a formatting error yields an
    // empty text.
    if (std::vsnprintf(buffer.data(), buffer.size(), engineText(format, processEncodingFallback()).c_str(), arguments) < 0)
        return {};
    return std::string(buffer.data());
}

} // namespace

void ITagContext::reportAt(int32_t level, const CScriptBlock& block, std::string_view utf8)
{
    if (isReportEnabled(level))
        reportText(level, &block, engineText(utf8, processEncodingFallback()));
}

void ITagContext::report(int32_t level, const char* format, ...)
{
    if (!isReportEnabled(level))
        return;
    va_list arguments;
    va_start(arguments, format);
    reportText(level, nullptr, formatText(format, arguments));
    va_end(arguments);
}

void ITagContext::reportAt(int32_t level, const CScriptBlock& block, const char* format, ...)
{
    if (!isReportEnabled(level))
        return;
    va_list arguments;
    va_start(arguments, format);
    reportText(level, &block, formatText(format, arguments));
    va_end(arguments);
}

} // namespace velnora
