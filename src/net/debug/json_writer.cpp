/*
 * Builds JSON text in one string and writes the commas itself. A stack of per-container flags
 * records whether the open object or array already holds a member, and a flag set by key() lets
 * the following value skip its comma. open(), key(), value() and null() each call separate()
 * before appending, while close() only writes the bracket and pops the stack. Strings go through
 * appendString(), which escapes them and repairs invalid UTF-8; numbers go through number(), which
 * writes null for non-finite floats.
 */
#include "net/debug/json_writer.h"

#include <charconv>
#include <type_traits>
#include <cmath>

namespace velnora {

namespace {

// The length of the UTF-8 sequence at `i`, 0 when it is not a valid one
// (overlong forms, surrogates and code points past U+10FFFF included).
size_t utf8Length(std::string_view text, size_t i)
{
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    // Allowed range for the second byte; the lead narrows it so that 0xe0 needs 0xa0..0xbf (no
    // overlong form), 0xed needs 0x80..0x9f (no surrogates) and 0xf4 needs 0x80..0x8f (nothing
    // past U+10FFFF).
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off at the end of the text is rejected
    // without reading past it.
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf)
            return 0;
    return length;
}

} // namespace

void CJsonWriter::appendString(std::string& out, std::string_view text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    // Example: "a\xc3\x28" gives "a" from the fast run, then U+FFFD for 0xc3 because its next byte
    // is not a continuation byte, then "(" from the next run.
    for (size_t i = 0; i < text.size();) {
        // runs of plain characters go in at once
        size_t end = i;
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x20
               && static_cast<unsigned char>(text[end]) < 0x7f && text[end] != '"' && text[end] != '\\')
            ++end;
        if (end != i) {
            out.append(text, i, end - i);
            i = end;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        const size_t length = utf8Length(text, i);
        // Each invalid byte is replaced on its own and scanning resumes at the next byte, so the
        // output is always valid UTF-8.
        if (length == 0) {
            out += "\xef\xbf\xbd"; // U+FFFD for the stray byte
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    out += '"';
}

void CJsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // At top level the stack is empty and no comma is written. Example {"a":1,"b":2}: key("a")
    // finds the flag clear and sets it, value(1) skips via m_afterKey, and key("b") finds the flag
    // set and writes the comma.
    if (!m_filled.empty()) {
        if (m_filled.back())
            m_text += ',';
        m_filled.back() = true;
    }
}

CJsonWriter& CJsonWriter::open(char bracket)
{
    separate();
    m_text += bracket;
    m_filled.push_back(false);
    return *this;
}

CJsonWriter& CJsonWriter::close(char bracket)
{
    m_text += bracket;
    if (!m_filled.empty())
        m_filled.pop_back();
    return *this;
}

CJsonWriter& CJsonWriter::key(std::string_view name)
{
    separate();
    appendString(m_text, name);
    m_text += ':';
    m_afterKey = true;
    return *this;
}

CJsonWriter& CJsonWriter::value(std::string_view text)
{
    separate();
    appendString(m_text, text);
    return *this;
}

// Shortest round-trip digits; JSON has no infinity or NaN, so those are null.
template <class T>
CJsonWriter& CJsonWriter::number(T value)
{
    // The finiteness test comes before separate() because null() separates on its own, and doing
    // both would write a comma twice.
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            return null();
    }
    separate();
    // to_chars writes the shortest round-trip digits, so value(0.1f) goes through the float
    // overload and writes 0.1 rather than the double's longer expansion.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_text.append(digits, result.ptr);
    return *this;
}

CJsonWriter& CJsonWriter::value(int64_t number) { return this->number(number); }
CJsonWriter& CJsonWriter::value(uint64_t number) { return this->number(number); }
CJsonWriter& CJsonWriter::value(double number) { return this->number(number); }
CJsonWriter& CJsonWriter::value(float number) { return this->number(number); }

CJsonWriter& CJsonWriter::value(bool flag)
{
    separate();
    m_text += flag ? "true" : "false";
    return *this;
}

CJsonWriter& CJsonWriter::null()
{
    separate();
    m_text += "null";
    return *this;
}

} // namespace velnora
