// The text layer on untrusted text. The first bytes pick the encoding, the
// box, alignment, hanging and the kinsoku, indent and word-part settings;
// the rest is split at 0x01 bytes into prints, with 0x02 marking a ruby unit
// and 0x03 a page break. A font back-end of fixed metrics stands in for
// FreeType so that every run is fast and repeatable. The same bytes are
// also read as a saved font property.
#include "bytes/serializer/serializer.h"
#include "font/glyph_cache.h"
#include "text/linkable_text_layer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace velnora;

namespace {

// Every code has a glyph whose width depends on the code.
class CFixedFont : public CFont {
public:
    bool load(std::string_view, int32_t, uint8_t size, bool, bool, bool) override
    {
        m_size = size;
        return false;
    }
    bool getGlyph(uint16_t code, SGlyph& glyph) override
    {
        if (code == 0x7F)
            return true; // a missing glyph
        const int32_t width = 1 + code % (m_size + 1);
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

uint8_t take(std::string_view& data)
{
    if (data.empty())
        return 0;
    const auto byte = static_cast<uint8_t>(data.front());
    data.remove_prefix(1);
    return byte;
}

void layout(std::string_view data)
{
    CTweenTable tweens;
    auto fonts = std::make_shared<CFontRenderer>(nullptr, std::make_shared<CGlyphCache>(), std::vector<std::shared_ptr<CFont>> {
                                                              std::make_shared<CFixedFont>() });
    auto layer = std::make_shared<CLinkableTextLayer>(fonts, nullptr, tweens);
    layer->setCharset(take(data) % 3);
    CFontProperty p(layer->getCharset());
    p.size = take(data) % 40;
    p.rubySize = take(data) % 20;
    p.width = static_cast<float>(take(data)) * 2.0f;
    p.height = static_cast<float>(take(data)) * 2.0f;
    const uint8_t flags = take(data);
    p.align = flags & 3;
    p.hung = flags & 4;
    p.style = (flags >> 3) & 0x7F;
    p.kerning = static_cast<float>(static_cast<int8_t>(take(data))) / 4.0f;
    layer->setProperty(p);
    const uint8_t settings = take(data);
    if (settings & 1)
        layer->setProhibit({ "a", "!" }, { "b", "(" });
    if (settings & 2)
        layer->setIndent({ { "(", ")" }, { "[", "]" } }, settings >> 4, settings & 4);
    if (settings & 8)
        layer->setWordParts({ "a", "b", "-" });

    CTextLayer::CTweenInfo fade;
    fade.param = CTextLayer::CTweenInfo::PARAM_ALPHA;
    fade.diff = -1.0f;
    fade.time = 10;
    fade.delay = 1;
    fade.randomDelay = true;
    uint32_t now = 0;
    int links = 0;
    while (!data.empty()) {
        const size_t end = data.find('\x01');
        std::string_view piece = data.substr(0, end);
        data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
        if (!piece.empty() && piece.front() == '\x03') {
            layer->clear({ fade });
            continue;
        }
        if (!piece.empty() && piece.front() == '\x04') {
            layer->beginLink([&links] { ++links; });
            piece.remove_prefix(1);
        }
        const size_t ruby = piece.find('\x02');
        if (ruby != std::string_view::npos) {
            layer->addText(piece.substr(0, ruby), piece.substr(ruby + 1));
        } else {
            std::string_view rest;
            if (layer->print(piece, &rest) == CTextLayer::PRINT_OVERFLOW) {
                layer->clearNow();
                layer->print(rest.substr(0, 64));
            }
        }
        layer->applyTextTweens({ fade }, true);
        tweens.update(now += 5);
        layer->update(CMatrix2D(), 1.0f);
        layer->newLine(true);
    }
    layer->finalizeLayout();
    layer->getTextWidth();
    layer->getTextHeight();
    layer->finishTextTweensAndRelayout();
}

void property(std::string_view data)
{
    CSerializer reader;
    const auto form = (data.empty() ? 0 : data.front() & 1) ? CSerializer::FORM_SEQUENTIAL : CSerializer::FORM_KEYED;
    if (!data.empty())
        data.remove_prefix(1);
    (void)reader.open(form, CMemory(std::make_shared<const std::vector<uint8_t>>(data.begin(), data.end())));
    CFontProperty p(ENCODING_UTF8);
    reader.read(1, p);
    p.load(reader);
    p.toText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    layout(data);
    property(data);
    return 0;
}
