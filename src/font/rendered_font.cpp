#include "font/rendered_font.h"

#include "app/config/ini.h"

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
    if (name == m_fileName)
        return false;
    int32_t metrics[4] = {};
    bool colour = false;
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

bool CRenderedFont::getGlyph(uint16_t code, SGlyph& glyph)
{
    if (m_fileName.empty())
        return true;
    // An entry of size 0 is a code the font does not draw: like no entry.
    if (m_file.openGlyph(m_fileName, code) || m_file.size() <= 0)
        return spaceGlyph(code, glyph);
    if (!m_loaders || m_loaders->load(m_surface, m_file))
        return true;
    const int32_t bytes = m_colour ? 4 : 1;
    // A picture of another depth than the font declares would be misread.
    if (m_surface.getBytesPerPixel() != bytes || m_surface.getHeight() <= 0)
        return true;
    glyph = SGlyph {};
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
