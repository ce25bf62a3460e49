/*
 * Draws glyphs with an installed font. load matches a face name, charset and style to a host font
 * file, takes a shared face for it from the COneFont table and reads line metrics; getGlyph
 * renders a character as 8-bit coverage. Faces are shared by path and index, so the face size is
 * set again whenever it differs from this font's.
 */
#include "font/system_font.h"

#include "font/one_font.h"
#include "os/files.h"
#include "os/font_match.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>

namespace velnora {

namespace {

std::optional<std::vector<uint8_t>> readHostFile(const std::string& path)
{
    std::FILE* file = os::openFile(path, "rb");
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    // The whole file is read in 64 KiB chunks; a read error ends the loop like end of file, and an
    // empty result is refused by acquire.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    return bytes;
}

// Installed faces are keyed apart from game font names, which never hold 0x01.
std::string tableKey(const os::SFontFile& file) { return "\x01" + file.path + "#" + std::to_string(file.index); }

} // namespace

const char* charsetLanguage(int32_t charset)
{
    switch (charset) {
    case CSystemFont::CHARSET_SHIFTJIS: return "ja";
    case CSystemFont::CHARSET_HANGUL: return "ko";
    case CSystemFont::CHARSET_GB2312: return "zh-cn";
    case CSystemFont::CHARSET_CHINESEBIG5: return "zh-tw";
    default: return "";
    }
}

CSystemFont::CSystemFont() = default;

CSystemFont::~CSystemFont()
{
    if (m_font)
        CFreeTypeFont::COneFont::release(m_key);
}

bool CSystemFont::load(std::string_view face, int32_t charset, uint8_t size, bool bold, bool italic, bool monochrome)
{
    std::string request(face);
    // The request joins the face, a NUL, the charset and the style letters: charset 0 with bold
    // gives "0b" after the NUL.
    request += '\0' + std::to_string(charset) + (bold ? "b" : "") + (italic ? "i" : "");
    if (m_font && request == m_request && size == m_size && monochrome == m_monochrome)
        return false;
    const std::string utf8 = convertText(face, static_cast<ENCODING>(m_encoding), ENCODING_UTF8, os::CONVERT::REPLACE)
                                 .value_or(std::string(face));
    const auto match = os::matchFont(utf8, charsetLanguage(charset), bold, italic);
    if (!match || size == 0)
        return true;
    const std::string key = tableKey(*match);
    // acquire adds one user whether the face is new or open; reloading the current key makes two,
    // and releasing m_key below brings it back to one.
    auto font = CFreeTypeFont::COneFont::acquire(key, [&] { return readHostFile(match->path); }, match->index);
    if (!font)
        return true; // the face in use stays
    if (font->requestedSize() != size && font->requestSize(size)) {
        CFreeTypeFont::COneFont::release(key);
        return true;
    }
    // The old face goes only once the new one is ready, so a failed load keeps the font as it was.
    if (m_font)
        CFreeTypeFont::COneFont::release(m_key);
    m_font = std::move(font);
    m_key = key;
    m_request = std::move(request);
    m_family = match->family;
    m_size = size;
    m_monochrome = monochrome;
    // What the face lacks is synthesised, as GDI does.
    m_embolden = bold && !match->bold;
    m_slant = italic && !match->italic;
    readMetrics();
    return false;
}

void CSystemFont::readMetrics()
{
    const FT_Face face = m_font->face();
    m_ascent = m_font->ascent();
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const int32_t em = face->units_per_EM;
    m_strikeoutSize = std::max(1, os2 ? m_font->scale(os2->yStrikeoutSize) : m_size / 16);
    // Positions are rows from the cell top, while font positions count upward from the baseline:
    // ascent 12 with a strikeout at 4 gives row 8. Without OS/2 the strikeout sits a third of the
    // ascent up.
    m_strikeoutPosition = m_ascent - (os2 ? m_font->scale(os2->yStrikeoutPosition) : m_ascent / 3);
    m_underscoreSize = std::max(1, m_font->scale(face->underline_thickness));
    m_underscorePosition = m_ascent - m_font->scale(face->underline_position);
    // Without a usable average width, half the size; 0 when the face has no units per EM.
    m_halfSpace = os2 && os2->xAvgCharWidth > 0 ? m_font->scale(os2->xAvgCharWidth) : (em ? m_size / 2 : 0);
    m_fullSpace = m_halfSpace * 2;
}

bool CSystemFont::getGlyph(uint16_t code, SGlyph& glyph)
{
    if (!m_font)
        return true;
    // Another user of the same face may have changed its size.
    if (m_font->requestedSize() != m_size && m_font->requestSize(m_size))
        return true;
    if (!fillGlyph(code, glyph))
        return true;
    return glyph.advance <= 0 || glyph.cellHeight <= 0;
}

// False when the glyph is missing.
bool CSystemFont::fillGlyph(uint16_t code, SGlyph& glyph)
{
    glyph = SGlyph {};
    glyph.cellHeight = m_size;
    const uint16_t unicode = unicodeOf(code, m_encoding);
    FT_GlyphSlot slot = unicode ? m_font->render(unicode, m_embolden, m_slant, m_monochrome) : nullptr;
    if (!slot)
        return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.rows == 0 || bitmap.width == 0) {
        // Blank glyphs: only the two spaces have a width of their own.
        if (code == 0x20)
            glyph.advance = m_halfSpace;
        else if (code == fullWidthSpace(m_encoding))
            glyph.advance = m_fullSpace;
        else
            return false;
        return true;
    }
    glyph.advance = static_cast<int32_t>(slot->advance.x >> 6);
    glyph.xOffset = std::max(0, slot->bitmap_left);
    // Example: ascent 12 and a bitmap top of 10 put the glyph 2 rows down; glyphs reaching above
    // the ascent or left of the origin are clamped to 0.
    glyph.yOffset = std::max(0, m_ascent - slot->bitmap_top);
    glyph.width = static_cast<int32_t>(bitmap.width);
    glyph.height = static_cast<int32_t>(bitmap.rows);
    glyph.bytesPerPixel = 1;
    if (m_monochrome) {
        // One-bit rows widened to full coverage, so every glyph is 8-bit.
        m_buffer.assign(static_cast<size_t>(glyph.width) * glyph.height, 0);
        for (int32_t y = 0; y < glyph.height; ++y) {
            const uint8_t* row = bitmap.buffer + static_cast<size_t>(y) * bitmap.pitch;
            for (int32_t x = 0; x < glyph.width; ++x)
                m_buffer[static_cast<size_t>(y) * glyph.width + x] = (row[x >> 3] >> (7 - (x & 7)) & 1) ? 255 : 0;
        }
        glyph.pixels = m_buffer.data();
        glyph.pitch = glyph.width;
    } else {
        // These pixels belong to the face's glyph slot and hold until its next render.
        glyph.pixels = bitmap.buffer;
        glyph.pitch = bitmap.pitch;
    }
    glyph.fitCell();
    return true;
}

} // namespace velnora
