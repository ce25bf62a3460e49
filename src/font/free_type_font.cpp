/*
 * Game-font back-end: load acquires a process-shared COneFont by face name, filled from the file's
 * whole bytes. It then asks for the pixel size and records the ascent. getGlyph converts the code
 * to Unicode, renders it with FreeType and maps the slot's metrics into an SGlyph. Since the face
 * is shared, getGlyph re-requests its own size before rendering. The destructor releases the face
 * it holds.
 */
#include "font/free_type_font.h"

#include "font/one_font.h"
#include "fs/velnora_pack_file.h"

#include <algorithm>

namespace velnora {

namespace {

// The whole file, read in pieces so that a wrong size report cannot matter.
std::optional<std::vector<uint8_t>> readWhole(CFile& file, std::string_view name)
{
    if (file.open(name))
        return std::nullopt;
    std::vector<uint8_t> bytes;
    const int64_t size = file.size();
    // The reservation is capped at 1 << 28 = 268,435,456 bytes, and reading goes on past it, so
    // the size is only a hint.
    if (size > 0)
        bytes.reserve(static_cast<size_t>(std::min<int64_t>(size, int64_t(1) << 28)));
    uint8_t chunk[65536];
    for (size_t n; (n = file.read(chunk, sizeof chunk)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    (void)file.close(); // the bytes are read; a failed close loses nothing
    return bytes;
}

} // namespace

CFreeTypeFont::CFreeTypeFont(std::shared_ptr<CFile> file)
    : m_file(std::move(file))
{
}

CFreeTypeFont::~CFreeTypeFont()
{
    if (m_font)
        COneFont::release(m_face);
}

size_t CFreeTypeFont::openFaceCount() { return COneFont::count(); }

bool CFreeTypeFont::load(std::string_view face, int32_t, uint8_t size, bool, bool, bool)
{
    // Same face and size: nothing to do.
    if (m_font && face == m_face && size == m_size)
        return false;
    std::shared_ptr<COneFont> font = m_font;
    if (!m_font || face != m_face) {
        const std::string key(face);
        font = COneFont::acquire(key, [&] { return readWhole(*m_file, face); }, 0);
        if (!font)
            return true; // the face that was loaded stays
    }
    // A face acquired here is released again when its size fails, while a face already held stays.
    if (font->requestedSize() != size && font->requestSize(size)) {
        if (font != m_font)
            COneFont::release(std::string(face));
        return true;
    }
    if (font != m_font) {
        // The old face is released only once the new one is ready, so a failed load never leaves
        // m_font empty.
        if (m_font)
            COneFont::release(m_face);
        m_font = std::move(font);
        m_face = std::string(face);
    }
    m_size = size;
    m_ascent = m_font->ascent();
    return false;
}

bool CFreeTypeFont::getGlyph(uint16_t code, SGlyph& glyph)
{
    if (!m_font)
        return true;
    // Another layer may have asked the shared face for its own size.
    if (m_font->requestedSize() != m_size && m_font->requestSize(m_size))
        return true;
    const uint16_t unicode = unicodeOf(code, m_encoding);
    if (unicode == 0)
        return true;
    FT_GlyphSlot slot = m_font->render(unicode, false, false, false);
    if (!slot)
        return true;
    glyph = SGlyph {};
    glyph.pixels = slot->bitmap.rows > 0 ? slot->bitmap.buffer : nullptr;
    // The advance is 26.6 fixed point, e.g. 768 >> 6 = 12 pixels.
    glyph.advance = static_cast<int32_t>(slot->advance.x >> 6);
    // The cell starts at the font size; fitCell raises it when pixels reach lower.
    glyph.cellHeight = m_size;
    glyph.xOffset = std::max(0, slot->bitmap_left);
    // bitmap_top is measured up from the baseline; e.g. ascent 20 and top 15 put the pixels at row
    // 5, clamped to 0 above the ascent.
    glyph.yOffset = std::max(0, m_ascent - slot->bitmap_top);
    glyph.width = static_cast<int32_t>(slot->bitmap.width);
    glyph.height = static_cast<int32_t>(slot->bitmap.rows);
    glyph.pitch = slot->bitmap.pitch;
    glyph.bytesPerPixel = 1;
    glyph.fitCell();
    return false;
}

} // namespace velnora
