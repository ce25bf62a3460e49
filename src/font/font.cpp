/*
 * Converts character codes of a font's encoding into UTF-16 units for the back-ends, and grows a
 * glyph's cell to hold its pixels. unicodeOf splits a code into its one or two encoded bytes. It
 * converts them to UTF-8 with convertText and takes the first unit through firstUtf16Unit.
 */
#include "font/font.h"

#include <algorithm>
#include <string>

namespace velnora {

CFont::CFont() : m_encoding(processEncodingFallback()) { }

void CFont::SGlyph::fitCell()
{
    // Neither field is ever lowered; e.g. xOffset 1 and width 9 with advance 8 give advance 10.
    advance = std::max(advance, xOffset + width);
    cellHeight = std::max(cellHeight, yOffset + height);
}

uint16_t firstUtf16Unit(std::string_view utf8)
{
    if (utf8.empty())
        return 0;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(utf8[i]); };
    const uint8_t lead = byte(0);
    // A continuation byte in lead position gives -1, which is rejected like a truncated sequence.
    int trailing = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (trailing < 0 || lead > 0xF4 || utf8.size() <= static_cast<size_t>(trailing))
        return 0;
    // The lead keeps 6 - trailing payload bits; e.g. C3 A9 gives 0xC3 & 0x1F = 0x03, then 0x03 <<
    // 6 | 0x29 = 0xE9.
    uint32_t point = trailing == 0 ? lead : lead & (0x3F >> trailing);
    for (int i = 1; i <= trailing; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        point = point << 6 | (byte(i) & 0x3F);
    }
    // Beyond the BMP only the high surrogate is kept, e.g. U+1F600 gives 0xD800 + 0x3D = 0xD83D.
    if (point > 0xFFFF)
        return static_cast<uint16_t>(0xD800 + ((point - 0x10000) >> 10)); // high surrogate
    return static_cast<uint16_t>(point);
}

uint16_t unicodeOf(uint16_t code, int32_t encoding)
{
    if (code < 0x80 || encoding == ENCODING_UTF8)
        return code;
    std::string bytes;
    // Two-byte codes go lead byte first, e.g. 0x8140 becomes 0x81 then 0x40.
    if (code >= 0x100)
        bytes.push_back(static_cast<char>(code >> 8));
    bytes.push_back(static_cast<char>(code & 0xFF));
    auto utf8 = convertText(bytes, static_cast<ENCODING>(encoding), ENCODING_UTF8);
    return utf8 ? firstUtf16Unit(*utf8) : 0;
}

} // namespace velnora
