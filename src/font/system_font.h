#pragma once
// CSystemFont: a font installed on the machine, found through fontconfig and
// rendered with FreeType. A face name that is not installed (a Windows game
// asking for its usual fonts) resolves to the closest installed face that
// covers the character set's language, so the game's text still shows.
#include "font/font.h"
#include "font/free_type_font.h"

#include <memory>
#include <string>
#include <vector>

namespace velnora {

class CSystemFont : public CFont {
public:
    // GDI character-set numbers of load().
    enum CHARSET : int32_t {
        CHARSET_ANSI = 0,
        CHARSET_SHIFTJIS = 128,
        CHARSET_HANGUL = 129,
        CHARSET_GB2312 = 134,
        CHARSET_CHINESEBIG5 = 136,
    };

    CSystemFont();
    ~CSystemFont() override;
    CSystemFont(const CSystemFont&) = delete;
    CSystemFont& operator=(const CSystemFont&) = delete;

    [[nodiscard]] bool load(std::string_view face, int32_t charset, uint8_t size, bool bold, bool italic,
              bool monochrome) override;
    [[nodiscard]] bool getGlyph(uint16_t code, SGlyph& glyph) override;

    // The family of the installed face now in use ("" before a load).
    const std::string& resolvedFamily() const { return m_family; }

private:
    [[nodiscard]] bool fillGlyph(uint16_t code, SGlyph& glyph);
    void readMetrics();

    std::string m_key;       // the table key of the face in use
    std::string m_request;   // face, charset, bold and italic of the last load
    std::string m_family;
    std::shared_ptr<CFreeTypeFont::COneFont> m_font;
    bool m_monochrome = false;
    bool m_embolden = false;
    bool m_slant = false;
    int32_t m_ascent = 0;
    int32_t m_halfSpace = 0;
    int32_t m_fullSpace = 0;
    std::vector<uint8_t> m_buffer; // one-bit glyphs widened to coverage
};

// The fontconfig language that a GDI character set stands for ("" for none).
const char* charsetLanguage(int32_t charset);

} // namespace velnora
