// The backlog's saved form on untrusted save bytes: loaded, every page run
// again into a text layer (a font back-end of fixed metrics stands in for
// FreeType), and saved again.
#include "bytes/serializer/serializer.h"
#include "font/glyph_cache.h"
#include "text/backlog/back_log.h"

#include <cstdint>
#include <string_view>
#include <vector>

using namespace velnora;

namespace {

// A font back-end with no files: every code gets a solid glyph whose width comes from the code, so
// layouts are repeatable.
class CFixedFont : public CFont {
public:
    bool load(std::string_view, int32_t, uint8_t size, bool, bool, bool) override
    {
        // Keeps the size that getGlyph uses for the height and the width range; false means no
        // error.
        m_size = size;
        return false;
    }
    bool getGlyph(uint16_t code, SGlyph& glyph) override
    {
        // Widths run from 1 to m_size + 1; with size 10, code 65 gives 1 + 65 % 11 = 11.
        const int32_t width = 1 + code % (m_size + 1);
        // The pixel buffer is reused on every call, so a glyph's pointer holds only until the next
        // getGlyph.
        m_pixels.assign(static_cast<size_t>(width * m_size), 0xFF);
        glyph = SGlyph {};
        glyph.pixels = m_pixels.data();
        glyph.advance = width;
        glyph.cellHeight = m_size;
        glyph.width = width;
        glyph.height = m_size;
        glyph.pitch = width;
        glyph.fitCell();
        return false;
    }

private:
    std::vector<uint8_t> m_pixels;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    // Both serializer forms read the same bytes. The open result is ignored, so load also runs on
    // a reader that failed to open.
    for (CSerializer::FORM form : { CSerializer::FORM_KEYED, CSerializer::FORM_SEQUENTIAL }) {
        CSerializer reader;
        (void)reader.open(form, CMemory::copyOf(data));
        auto backlog = std::make_shared<CBackLog>();
        backlog->load(reader);

        CTweenTable tweens;
        auto fonts = std::make_shared<CFontRenderer>(nullptr, std::make_shared<CGlyphCache>(), std::vector<std::shared_ptr<CFont>> {
                                                                  std::make_shared<CFixedFont>() });
        for (int32_t i = 0; i < backlog->pageCount(); ++i) {
            auto layer = std::make_shared<CLinkableTextLayer>(fonts, nullptr, tweens);
            // Odd pages pass true, which reaches both values of that flag.
            backlog->renderPage(backlog->pageFonts(i), backlog->pageBlocks(i), (i & 1) != 0, *layer);
            for (const auto& link : layer->getLinks())
                link->action();
        }
        CSerializer writer;
        backlog->save(writer);
        writer.finish();
    }
    return 0;
}
