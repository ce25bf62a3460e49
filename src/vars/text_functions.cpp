/*
 * Collects standalone text helpers for the var tag: splitting and counting multibyte text, URL and
 * Base64 coding, character references to UTF-8, file-time formatting, encoding names, code pages
 * and guessing, and clamped double-to-int truncation. Each function builds a new result from its
 * arguments and keeps no state between calls. Multibyte steps go through charLength with the given
 * ENCODING.
 */
#include "vars/text_functions.h"

#include "base/atoi.h"

#include <cmath>
#include <limits>

namespace velnora {

namespace {

void appendUtf8(std::string& out, uint32_t unit)
{
    if (unit >= 0xD800 && unit <= 0xDFFF)
        unit = 0xFFFD; // a lone surrogate has no UTF-8 form
    // Code units are at most 0xFFFF here, so three bytes suffice; 0xE9 becomes C3 A9, from
    // 0xC0|(0xE9>>6) and 0x80|(0xE9&0x3F).
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

void replaceAll(std::string& text, std::string_view token, std::string_view value)
{
    // The search resumes after the inserted value, so a value containing the token is not replaced
    // again: token "d" with value "dd" turns "d" into "dd" and stops.
    for (size_t pos = text.find(token); pos != std::string::npos; pos = text.find(token, pos + value.size()))
        text.replace(pos, token.size(), value);
}

std::string twoDigits(int value)
{
    std::string text = std::to_string(value);
    // Pads to two characters: 7 gives "07", while 12 stays "12".
    return text.size() < 2 ? "0" + text : text;
}

void replaceToken(std::string& text, std::string_view longForm, std::string_view shortForm,
                  const std::string& longValue, const std::string& shortValue)
{
    // Using only one form keeps the short form from eating the long one: "MM" with month 3 gives
    // "03", never "33".
    if (text.find(longForm) != std::string::npos)
        replaceAll(text, longForm, longValue);
    else
        replaceAll(text, shortForm, shortValue);
}

} // namespace

std::vector<std::string> explodeText(std::string_view source, std::string_view delimiter,
                                     std::string_view escape, ENCODING encoding)
{
    // Starts with one empty element, so an empty source returns one empty string and a trailing
    // delimiter yields a final empty element.
    std::vector<std::string> elements(1);
    size_t pos = 0;
    while (pos < source.size()) {
        const char c = source[pos];
        if (escape.find(c) != std::string_view::npos) {
            ++pos;
            // The escaped byte is copied as is, and an escape at the end or before a line feed is
            // dropped. With delimiter "," and escape "\", "a,b\,c" gives "a" and "b,c".
            if (pos < source.size() && source[pos] != '\n')
                elements.back() += source[pos++];
            continue;
        }
        if (!delimiter.empty() && source.substr(pos, delimiter.size()) == delimiter) {
            elements.emplace_back();
            pos += delimiter.size();
            continue;
        }
        // Copying whole characters means a trailing byte that equals a delimiter byte is never
        // examined as one.
        size_t length = charLength(source, pos, encoding);
        elements.back().append(source.substr(pos, length));
        pos += length;
    }
    return elements;
}

size_t characterCount(std::string_view text, ENCODING encoding)
{
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); pos += charLength(text, pos, encoding))
        ++count;
    return count;
}

std::string urlEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        // Only the unreserved ASCII set passes through; every other byte, space and each byte of a
        // multibyte character included, becomes upper-case %XX, so " " gives "%20".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::string urlDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && pos + 2 < text.size()) {
            int value = 0;
            for (size_t k = 1; k <= 2; ++k) {
                int digit = hexDigitValue(text[pos + k]);
                if (digit < 0)
                    break;
                value = value * 16 + digit;
            }
            out += static_cast<char>(value);
            pos += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string base64Encode(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three input bytes yields four output characters, so 4 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t pos = 0;
    for (; pos + 3 <= bytes.size(); pos += 3) {
        uint32_t group = static_cast<uint8_t>(bytes[pos]) << 16 | static_cast<uint8_t>(bytes[pos + 1]) << 8
            | static_cast<uint8_t>(bytes[pos + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += kAlphabet[(group >> shift) & 63];
    }
    const size_t rest = bytes.size() - pos;
    // One leftover byte gives two characters and "==", two give three and "="; "M" (0x4D) splits
    // into 19 and 16 and encodes as "TQ==".
    if (rest > 0) {
        uint32_t group = static_cast<uint8_t>(bytes[pos]) << 16;
        if (rest == 2)
            group |= static_cast<uint8_t>(bytes[pos + 1]) << 8;
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string characterReferencesToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] != '&' || pos + 1 >= text.size() || text[pos + 1] != '#') {
            out += text[pos++];
            continue;
        }
        pos += 2;
        int base = 10;
        if (pos < text.size() && (text[pos] == 'x' || text[pos] == 'X')) {
            base = 16;
            ++pos;
        }
        uint32_t value = 0;
        while (pos < text.size()) {
            int digit = hexDigitValue(text[pos]);
            if (digit < 0 || digit >= base)
                break;
            value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
            ++pos;
        }
        if (pos < text.size())
            ++pos; // the ";" (or whatever ended the number)
        // Only the low 16 bits are kept, so "&#x1F600;" gives unit 0xF600 and three UTF-8 bytes.
        value &= 0xFFFF;
        if (value != 0) // a NUL would cut the text short wherever it is used
            appendUtf8(out, value);
    }
    return out;
}

std::string formatFileTime(std::string_view format, const CCalendarTime& time)
{
    std::string text(format.empty() ? kDefaultFileTimeFormat : format);
    // Two-digit years wrap into 0..99 even when negative: year 5 gives "05" and year -1 gives
    // "99".
    replaceToken(text, "yyyy", "yy", std::to_string(time.year), twoDigits(((time.year % 100) + 100) % 100));
    // Tokens are case-sensitive, so "MM" is the month and "mm" the minute; month 3 gives "03" or
    // "3".
    replaceToken(text, "MM", "M", twoDigits(time.month), std::to_string(time.month));
    replaceToken(text, "dd", "d", twoDigits(time.day), std::to_string(time.day));
    replaceToken(text, "hh", "h", twoDigits(time.hour), std::to_string(time.hour));
    replaceToken(text, "mm", "m", twoDigits(time.minute), std::to_string(time.minute));
    replaceToken(text, "ss", "s", twoDigits(time.second), std::to_string(time.second));
    return text;
}

std::optional<TEXT_ENCODING> encodingByName(std::string_view name)
{
    if (name == "sjis")
        return TEXT_ENCODING::SJIS;
    if (name == "euc")
        return TEXT_ENCODING::EUC;
    if (name == "jis")
        return TEXT_ENCODING::JIS;
    if (name == "utf8")
        return TEXT_ENCODING::UTF8;
    return std::nullopt;
}

os::CODEPAGE codePageOf(TEXT_ENCODING encoding)
{
    switch (encoding) {
    case TEXT_ENCODING::SJIS: return os::CODEPAGE::CP932;
    case TEXT_ENCODING::EUC: return os::CODEPAGE::EUCJP;
    case TEXT_ENCODING::JIS: return os::CODEPAGE::ISO2022JP;
    case TEXT_ENCODING::UTF8: break;
    }
    return os::CODEPAGE::UTF8;
}

namespace {

// Length of a well-formed UTF-8 sequence at pos, 0 when there is none.
size_t utf8Sequence(std::string_view text, size_t pos)
{
    const auto lead = static_cast<uint8_t>(text[pos]);
    // Bytes below 0xC2, continuation bytes included, start no sequence, and a sequence that would
    // run past the end counts as none.
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || pos + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<uint8_t>(text[pos + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

TEXT_ENCODING detectEncoding(std::string_view text)
{
    text = text.substr(0, 8192);
    // Any of these three escape sequences settles on JIS before any scoring.
    if (text.find("\x1B$B") != std::string_view::npos || text.find("\x1B$@") != std::string_view::npos
        || text.find("\x1B(J") != std::string_view::npos)
        return TEXT_ENCODING::JIS;
    // Score each candidate by the multibyte characters it reads cleanly; the
    // last character may be cut off by the 8192-byte window.
    int utf8 = 0, sjis = 0, euc = 0;
    bool utf8Valid = true, sjisValid = true, eucValid = true;
    for (size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<uint8_t>(text[pos]);
        if (byte < 0x80) {
            ++pos;
            continue;
        }
        if (size_t length = utf8Sequence(text, pos)) {
            utf8 += static_cast<int>(length);
            pos += length;
        } else {
            // A bad byte within the last three bytes keeps UTF-8 possible, since the window may
            // have cut a sequence; anywhere else it rules UTF-8 out.
            utf8Valid = pos + 4 > text.size() ? utf8Valid : false;
            ++pos;
        }
    }
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const auto byte = static_cast<uint8_t>(text[pos]);
        if (byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF))
            continue; // ASCII or half-width katakana
        // A lead byte at the very end is treated as having a valid trail byte, so a character cut
        // off by the window keeps Shift_JIS possible.
        const auto trail = pos + 1 < text.size() ? static_cast<uint8_t>(text[pos + 1]) : 0x40;
        if (((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) && trail >= 0x40 && trail <= 0xFC
            && trail != 0x7F) {
            sjis += 2;
            ++pos;
        } else {
            sjisValid = false;
        }
    }
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const auto byte = static_cast<uint8_t>(text[pos]);
        if (byte < 0x80)
            continue;
        // EUC-JP gets the same end-of-text allowance.
        const auto trail = pos + 1 < text.size() ? static_cast<uint8_t>(text[pos + 1]) : 0xA1;
        if (((byte >= 0xA1 && byte <= 0xFE) || byte == 0x8E) && trail >= 0xA1 && trail <= 0xFE) {
            euc += 2;
            ++pos;
        } else {
            eucValid = false;
        }
    }
    // UTF-8 needs at least one multibyte sequence, so pure ASCII scores 0 in all three scans and
    // ends at Shift_JIS.
    if (utf8Valid && utf8 > 0)
        return TEXT_ENCODING::UTF8;
    // Ties go to Shift_JIS. The bytes A4 A2 are two half-width katakana to the Shift_JIS scan
    // (score 0) but one EUC pair (score 2), so EUC wins.
    if (eucValid && (!sjisValid || euc > sjis))
        return TEXT_ENCODING::EUC;
    if (sjisValid || !eucValid)
        return TEXT_ENCODING::SJIS;
    return TEXT_ENCODING::EUC;
}

int32_t truncateToInt(double value)
{
    // NaN is tested first because it fails both range comparisons, and casting it to an integer is
    // undefined.
    if (std::isnan(value))
        return 0;
    // Values at or beyond either end are clamped, so the cast only sees values that fit; 3.9 gives
    // 3 and -3.9 gives -3.
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace velnora
