#pragma once
// CRenderedFont: a pre-rendered bitmap font, one ".rft" file per face and
// size ("face_size.rft"), each glyph an image decoded by the picture loaders.
#include "font/font.h"
#include "font/rendered_font_file.h"
#include "gfx/image/image_loaders.h"
#include "gfx/memory_surface.h"

#include <memory>
#include <string>

namespace velnora {

class CRenderedFont : public CFont {
public:
    CRenderedFont(std::shared_ptr<CImageLoaders> loaders, std::shared_ptr<CFileFactory> files);

    // Only the face and the size are used.
    [[nodiscard]] bool load(std::string_view face, int32_t charset, uint8_t size, bool bold, bool italic,
              bool monochrome) override;
    [[nodiscard]] bool getGlyph(uint16_t code, SGlyph& glyph) override;

    // The ".rft" file name of a face at a size.
    static std::string fileName(std::string_view face, uint8_t size);

private:
    bool spaceGlyph(uint16_t code, SGlyph& glyph) const;
    uint16_t fileCode(uint16_t code) const;

    std::shared_ptr<CImageLoaders> m_loaders;
    std::shared_ptr<CFileFactory> m_files;
    CRenderedFontFile m_file;
    std::string m_fileName;
    bool m_colour = false;
    bool m_utf8File = false; // codes of the file are UTF-16 units
    CSurface m_surface; // the last decoded glyph
};

} // namespace velnora
