/*
 * Steps through UTF-8 byte offsets without validating the text first: a lead byte must be followed
 * by enough continuation bytes to count as more than one byte, and anything else steps as a single
 * byte. Decoding, counting, offset lookup and backward stepping all use that same rule, so they
 * agree on where characters begin.
 */
#include "app/native_input/utf8_text.h"

#include <algorithm>

namespace velnora::utf8 {

namespace {

bool isContinuation(uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

// 0 for a continuation byte or a lead of 0xF8 and above; characterLength turns 0 into a one-byte
// step.
size_t sequenceLength(uint8_t lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

size_t characterLength(std::string_view text, size_t pos)
{
    if (pos >= text.size())
        return 0;
    const size_t length = sequenceLength(static_cast<uint8_t>(text[pos]));
    if (length <= 1 || pos + length > text.size())
        return 1;
    for (size_t k = 1; k < length; ++k)
        if (!isContinuation(static_cast<uint8_t>(text[pos + k])))
            return 1;
    return length;
}

// Walks back over at most three continuation bytes and accepts that start only if its sequence
// ends exactly at `pos`; otherwise steps back one byte. Example: C3 A9 with pos 2 goes back to 0,
// since 0 + 2 == 2.
size_t previousCharacter(std::string_view text, size_t pos)
{
    if (pos == 0)
        return 0;
    pos = std::min(pos, text.size());
    size_t start = pos - 1;
    while (start > 0 && pos - start < 4 && isContinuation(static_cast<uint8_t>(text[start])))
        --start;
    return start + characterLength(text, start) == pos ? start : pos - 1;
}

char32_t decode(std::string_view text, size_t pos)
{
    const size_t length = characterLength(text, pos);
    if (length == 0)
        return 0;
    const auto lead = static_cast<uint8_t>(text[pos]);
    if (length == 1)
        return lead < 0x80 ? lead : 0xFFFD;
    // Lead payload mask: 0x1F for two bytes, 0x0F for three, 0x07 for four. Example: C3 A9 gives
    // (0x03 << 6) | 0x29 = 0xE9.
    char32_t code = lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<uint8_t>(text[pos + k]) & 0x3Fu);
    return code;
}

size_t characterCount(std::string_view text)
{
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); pos += characterLength(text, pos))
        ++count;
    return count;
}

size_t offsetOfCharacter(std::string_view text, size_t index)
{
    size_t pos = 0;
    for (; index > 0 && pos < text.size(); --index)
        pos += characterLength(text, pos);
    return pos;
}

std::string withoutControls(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    // Filters by byte; every byte of a multi-byte sequence is 0x80 or above and is kept, so
    // sequences stay whole.
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x20 && byte != 0x7F)
            kept += c;
    }
    return kept;
}

std::string cutToCharacters(std::string_view text, size_t count, ENCODING encoding)
{
    size_t pos = 0;
    // Steps by the given encoding's character length, not by the UTF-8 rule above.
    for (; count > 0 && pos < text.size(); --count)
        pos += charLength(text, pos, encoding);
    return std::string(text.substr(0, pos));
}

} // namespace velnora::utf8
