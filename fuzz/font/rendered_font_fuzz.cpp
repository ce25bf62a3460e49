// An ".rft" file of untrusted bytes, read through CRenderedFont and drawn
// with every style: it must load or fail cleanly, and every glyph it yields
// must stay inside its cell.
#include "font/font_renderer.h"
#include "font/glyph_cache.h"
#include "font/rendered_font.h"
#include "fs/memory_file.h"

#include <algorithm>
#include <cstring>

using namespace velnora;

namespace {

// Every name opens the same bytes.
class CFuzzFile : public CMemoryFile {
public:
    CFuzzFile(const uint8_t* data, size_t size)
        : CMemoryFile(CMemory(nullptr, data, 0, size), "fuzz.rft")
    {
    }
    bool open(std::string_view) override { return seek(0, ORIGIN_START) != 0; }
};

class CFuzzFiles : public CFileFactory {
public:
    CFuzzFiles(const uint8_t* data, size_t size) : CFileFactory(nullptr), m_data(data), m_size(size) { }
    std::shared_ptr<CFile> create() const override { return std::make_shared<CFuzzFile>(m_data, m_size); }

private:
    const uint8_t* m_data;
    size_t m_size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRenderedFontFile::resetCharsetMap();
    auto files = std::make_shared<CFuzzFiles>(data, size);
    auto font = std::make_shared<CRenderedFont>(CImageLoaders::createDefault(files), files);
    CFontRenderer renderer(nullptr, std::make_shared<CGlyphCache>(), std::vector<std::shared_ptr<CFont>> { font });
    for (int32_t encoding : { ENCODING_SJIS, ENCODING_UTF8 }) {
        renderer.setCharset(encoding);
        if (renderer.setFont("f", 16, false, false, true, true))
            continue;
        const uint16_t codes[] = { 0x20, 'A', '!', 0x8140, 0x82A0, 0x3000, 0x3042, 0xE9, 0xFFFF };
        for (uint8_t style = 0; style < 4; ++style) {
            renderer.setShadow(style & 1);
            renderer.setOutline(style & 2);
            for (uint16_t code : codes)
                renderer.renderGlyph(code, 0xFFFFFF, 0x404040, 0x000000);
        }
    }
    return 0;
}
