/*
 * Serves glyphs of a pre-rendered font. load picks the file for a face and size and reads its line
 * metrics and colour depth. getGlyph opens the character's entry through CRenderedFontFile,
 * decodes it into m_surface and describes it as an SGlyph. Spaces without an entry get an advance
 * of their own, and fileCode bridges Shift-JIS and UTF-16 codes when game text and file differ.
 */
#include "font/rendered_font.h"

#include "base/ini.h"

namespace velnora {

CRenderedFont::CRenderedFont(std::shared_ptr<CImageLoaders> loaders, std::shared_ptr<CFileFactory> files)
    : m_loaders(std::move(loaders))
    , m_files(files)
    , m_file(std::move(files))
{
}

std::string CRenderedFont::fileName(std::string_view face, uint8_t size)
{
    return std::string(face) + "_" + std::to_string(size) + ".rft";
}

bool CRenderedFont::load(std::string_view face, int32_t, uint8_t size, bool, bool, bool)
{
    const std::string name = fileName(face, size);
    // The same file name again keeps everything as loaded and succeeds.
    if (name == m_fileName)
        return false;
    int32_t metrics[4] = {};
    bool colour = false;
    // Only rft3 files have a settings entry (code 0); for other versions the 'A' entry tests that
    // the file opens, and the colour depth comes from the rft2 magic.
    if (auto settings = readRenderedFontSettings(m_file, name)) {
        CIni ini(static_cast<ENCODING>(m_encoding));
        ini.parse(*settings);
        metrics[0] = ini.getIntOr("FONT", "STRIKEOUT_SIZE", 0);
        metrics[1] = ini.getIntOr("FONT", "STRIKEOUT_POSITION", 0);
        metrics[2] = ini.getIntOr("FONT", "UNDERSCORE_SIZE", 0);
        metrics[3] = ini.getIntOr("FONT", "UNDERSCORE_POSITION", 0);
        colour = ini.getIntOr("FONT", "COLOR_32", 0) != 0;
    } else if (m_file.openGlyph(name, 'A')) {
        return true; // not a usable font file
    } else {
        colour = m_file.isColour();
    }
    m_strikeoutSize = metrics[0];
    m_strikeoutPosition = metrics[1];
    m_underscoreSize = metrics[2];
    m_underscorePosition = metrics[3];
    m_colour = colour;
    m_utf8File = m_file.isUtf8();
    m_fileName = name;
    m_size = size;
    return false;
}

bool CRenderedFont::spaceGlyph(uint16_t code, SGlyph& glyph) const
{
    glyph = SGlyph {};
    glyph.cellHeight = m_size;
    if (code == 0x20)
        glyph.advance = (m_size + 1) / 2;
    else if (code == fullWidthSpace(m_encoding))
        glyph.advance = m_size;
    else
        return true;
    return false;
}

// The code under which the file keeps the character: a Shift-JIS file in a
// UTF-8 game (or the reverse) would otherwise show another character.
uint16_t CRenderedFont::fileCode(uint16_t code) const
{
    const bool utf8Text = m_encoding == ENCODING_UTF8;
    if (code < 0x80 || utf8Text == m_utf8File)
        return code;
    if (m_utf8File)
        return unicodeOf(code, m_encoding);
    // Here the text is UTF-8 and the file Shift-JIS; a lone surrogate has no Shift-JIS form, and 0
    // means no entry.
    if (code >= 0xD800 && code < 0xE000)
        return 0;
    std::string utf8;
    // The unit is written out as UTF-8 by hand: 0x3042 becomes 0xE3 0x81 0x82.
    if (code < 0x800) {
        utf8 += static_cast<char>(0xC0 | code >> 6);
    } else {
        utf8 += static_cast<char>(0xE0 | code >> 12);
        utf8 += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    }
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
    const auto sjis = convertText(utf8, ENCODING_UTF8, ENCODING_SJIS);
    if (!sjis || sjis->empty() || sjis->size() > 2)
        return 0;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>((*sjis)[i]); };
    // Two bytes are joined lead byte first into one code.
    return sjis->size() == 1 ? byte(0) : static_cast<uint16_t>(byte(0) << 8 | byte(1));
}

bool CRenderedFont::getGlyph(uint16_t code, SGlyph& glyph)
{
    if (m_fileName.empty())
        return true;
    // An entry of size 0 is a code the font does not draw: like no entry.
    const uint16_t stored = fileCode(code);
    // A missing or empty entry falls back to spaceGlyph, which succeeds only for the two spaces.
    if (stored == 0 || m_file.openGlyph(m_fileName, stored) || m_file.size() <= 0)
        return spaceGlyph(code, glyph);
    if (!m_loaders || m_loaders->load(m_surface, m_file))
        return true;
    const int32_t bytes = m_colour ? 4 : 1;
    // A picture of another depth than the font declares would be misread.
    if (m_surface.getBytesPerPixel() != bytes || m_surface.getHeight() <= 0)
        return true;
    glyph = SGlyph {};
    // The pixels point into m_surface, so they hold only until the next getGlyph.
    glyph.pixels = m_surface.getRow(0);
    glyph.advance = m_surface.getWidth();
    glyph.cellHeight = m_surface.getHeight();
    glyph.width = m_surface.getWidth();
    glyph.height = m_surface.getHeight();
    glyph.bytesPerPixel = bytes;
    glyph.pitch = m_surface.getPitch();
    return false;
}

} // namespace velnora
