// An ".rft" file of untrusted bytes, read through CRenderedFont and drawn
// with every style: it must load or fail cleanly, and every glyph it yields
// must stay inside its cell.
#include "font/font_renderer.h"
#include "font/glyph_cache.h"
#include "font/rendered_font.h"

#include <algorithm>
#include <cstring>

using namespace velnora;

namespace {

// Every name opens the same bytes.
class CFuzzFile : public CFile {
public:
    CFuzzFile(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }

    bool open(std::string_view) override { return false; }
    size_t read(void* buffer, size_t length) override
    {
        const size_t n = std::min(length, m_size - m_position);
        if (n > 0)
            std::memcpy(buffer, m_data + m_position, n);
        m_position += n;
        return n;
    }
    int seek(int64_t offset, int origin) override
    {
        const int64_t base = origin == ORIGIN_START ? 0 : origin == ORIGIN_CURRENT ? int64_t(m_position) : int64_t(m_size);
        if (offset > INT64_MAX / 2 || offset < -INT64_MAX / 2 || base + offset < 0 || base + offset > int64_t(m_size))
            return -1;
        m_position = static_cast<size_t>(base + offset);
        return 0;
    }
    int64_t tell() const override { return static_cast<int64_t>(m_position); }
    int64_t size() override { return static_cast<int64_t>(m_size); }
    int close() override { return 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

class CFuzzFiles : public CFileFactory {
public:
    CFuzzFiles(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }
    std::shared_ptr<CFile> create() const override { return std::make_shared<CFuzzFile>(m_data, m_size); }

private:
    const uint8_t* m_data;
    size_t m_size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRenderedFontFile::resetCharsetMap();
    CGlyphCache::instance().reset();
    auto files = std::make_shared<CFuzzFiles>(data, size);
    auto font = std::make_shared<CRenderedFont>(CImageLoaders::createDefault(files), files);
    CFontRenderer renderer(nullptr, std::vector<std::shared_ptr<CFont>> { font });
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
    CGlyphCache::instance().reset();
    return 0;
}
