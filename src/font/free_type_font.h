#pragma once
// CFreeTypeFont: a font file of the game, read through the file layer and
// rendered with FreeType. Faces are opened once per name for the process.
#include "font/font.h"
#include "fs/file.h"

#include <cstddef>
#include <memory>
#include <string>

namespace velnora {

class CFreeTypeFont : public CFont {
public:
    // One opened face with its whole font file; shared by every font using it.
    class COneFont;

    // `file` (never null) reads the font files.
    explicit CFreeTypeFont(std::shared_ptr<CFile> file);
    ~CFreeTypeFont() override;
    CFreeTypeFont(const CFreeTypeFont&) = delete;
    CFreeTypeFont& operator=(const CFreeTypeFont&) = delete;

    // Charset, bold, italic and monochrome are not used: the file is the face.
    [[nodiscard]] bool load(std::string_view face, int32_t charset, uint8_t size, bool bold, bool italic,
              bool monochrome) override;
    [[nodiscard]] bool getGlyph(uint16_t code, SGlyph& glyph) override;

    // Faces open in the process, game and installed ones together.
    static size_t openFaceCount();

private:
    std::shared_ptr<CFile> m_file;
    std::string m_face;
    std::shared_ptr<COneFont> m_font;
    int32_t m_ascent = 0;
};

} // namespace velnora
