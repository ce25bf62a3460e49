#pragma once
// CFreeTypeFont::COneFont and the process-wide table of open faces. Private
// to the font library: it carries the FreeType headers.
#include "font/free_type_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velnora {

struct SFreeTypeLibrary;

class CFreeTypeFont::COneFont {
public:
    using Reader = std::function<std::optional<std::vector<uint8_t>>()>;

    // The face stored under `key`, one more user of it; when absent, `read`
    // supplies the font file and face `index` of it is opened. Null on failure.
    static std::shared_ptr<COneFont> acquire(const std::string& key, const Reader& read, int32_t index);
    // One user less; the face leaves the table with its last user.
    static void release(const std::string& key);
    static size_t count();

    ~COneFont();
    COneFont(const COneFont&) = delete;
    COneFont& operator=(const COneFont&) = delete;

    FT_Face face() const { return m_face; }
    uint8_t requestedSize() const { return m_size; }
    // A "cell" size request of `size` pixels. True on failure.
    [[nodiscard]] bool requestSize(uint8_t size);
    // Ascender in pixels at the requested size.
    int32_t ascent() const;
    // Font units scaled to pixels at the requested size.
    int32_t scale(int32_t units) const;

    // Loads and renders the glyph of a Unicode unit as 8-bit coverage, with
    // synthetic emboldening or slant when asked. Null on failure.
    FT_GlyphSlot render(uint32_t unicode, bool embolden, bool slant, bool monochrome);

private:
    COneFont() = default;

    std::shared_ptr<SFreeTypeLibrary> m_library;
    std::vector<uint8_t> m_bytes;
    FT_Face m_face = nullptr;
    uint8_t m_size = 0;
    int32_t m_users = 0;
};

} // namespace velnora
