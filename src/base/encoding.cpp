/*
 * Holds the process-wide encoding fallback and classifies lead bytes for Shift-JIS, EUC-JP and
 * UTF-8. Converts text by mapping each encoding to an os code page and passing the work to
 * os::convert. escapeValueLines steps through the text one character at a time with charLength, so
 * only whole single-byte characters are escaped.
 */
#include "base/encoding.h"

#include <atomic>

namespace velnora {

namespace {
std::atomic<ENCODING> g_processEncodingFallback{ENCODING_UTF8};
} // namespace

ENCODING processEncodingFallback()
{
    // Relaxed ordering suffices: the value itself is all that is shared, and no other data is
    // published with it.
    return g_processEncodingFallback.load(std::memory_order_relaxed);
}

void setProcessEncodingFallback(ENCODING encoding)
{
    g_processEncodingFallback.store(encoding, std::memory_order_relaxed);
}

bool isLeadByte(uint8_t byte, ENCODING encoding, int& trailing)
{
    trailing = 0;
    // Bytes below 0x80 are single-byte characters in all three encodings.
    if (byte < 0x80)
        return false;
    switch (encoding) {
    case ENCODING_SJIS:
        // Each lead byte in these ranges takes exactly one trail byte; other high bytes count as
        // single-byte characters.
        if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
            trailing = 1;
            return true;
        }
        return false;
    case ENCODING_EUCJP:
        if ((byte >= 0xA1 && byte <= 0xF4) || byte == 0x8E) {
            trailing = 1;
            return true;
        }
        return false;
    case ENCODING_UTF8:
    default: {
        // Counts the leading one bits: 0xE3 has three, so two trailing bytes; a continuation byte
        // such as 0x85 has one, so none; 0xFF has eight, giving seven, which charLength cuts at
        // the end of the text.
        int ones = 0;
        for (uint8_t mask = 0x80; mask != 0 && (byte & mask); mask >>= 1)
            ++ones;
        trailing = ones - 1;
        return true;
    }
    }
}

os::CODEPAGE codePage(ENCODING encoding)
{
    switch (encoding) {
    case ENCODING_SJIS: return os::CODEPAGE::CP932;
    case ENCODING_EUCJP: return os::CODEPAGE::EUCJP;
    case ENCODING_UTF8: break;
    }
    return os::CODEPAGE::UTF8;
}

std::optional<std::string> convertText(std::string_view text, ENCODING from, ENCODING to, os::CONVERT mode)
{
    // Compares code pages, not kinds, and returns the text unchecked when both sides share one.
    if (codePage(from) == codePage(to))
        return std::string(text);
    return os::convert(text, codePage(from), codePage(to), mode);
}

std::optional<std::string> engineToUtf8(std::string_view text, ENCODING encoding, os::CONVERT mode)
{
    return convertText(text, encoding, ENCODING_UTF8, mode);
}

std::optional<std::string> utf8ToEngine(std::string_view utf8, ENCODING encoding, os::CONVERT mode)
{
    return convertText(utf8, ENCODING_UTF8, encoding, mode);
}

std::string engineText(std::string_view utf8, ENCODING encoding)
{
    // If the conversion still gives nullopt, the UTF-8 text is returned as it is.
    return utf8ToEngine(utf8, encoding, os::CONVERT::REPLACE).value_or(std::string(utf8));
}

std::string escapeValueLines(const std::string& value, ENCODING encoding)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size();) {
        const size_t length = charLength(value, i, encoding);
        // Only single-byte backslashes and line feeds are escaped. In Shift-JIS a trail byte can
        // be 0x5C, and stepping by charLength leaves such a byte inside its character.
        if (length == 1 && value[i] == '\\')
            out += "\\\\";
        else if (length == 1 && value[i] == '\n')
            out += "\\n";
        else
            out.append(value, i, length);
        i += length;
    }
    return out;
}

} // namespace velnora
