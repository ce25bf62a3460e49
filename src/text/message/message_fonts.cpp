// The font tags (fontdefault, fontinit, font, /font) and the line-breaking
// settings (prohibit, indent, wordparts) of the current layer.
#include "text/message/message_flow.h"

#include "base/encoding.h"
#include "tag/tag_context.h"

#include <cstdlib>

namespace velnora {

namespace {

// Reported at trace level by fontPopTag when no pushed entry is left to pop.
constexpr const char* kFontUnmatched = "対になるfontタグが見つかりません。";

// Splits text with charLength for the given encoding, so a multi-byte character stays one string;
// an empty text gives an empty list.
std::vector<std::string> characters(std::string_view text, int32_t encoding)
{
    std::vector<std::string> result;
    for (size_t pos = 0; pos < text.size();) {
        const size_t length = charLength(text, pos, static_cast<ENCODING>(encoding));
        result.emplace_back(text.substr(pos, length));
        pos += length;
    }
    return result;
}

// Repeated characters collapse into one entry, since the result is a set.
CTextLayer::STRING_SET characterSet(std::string_view text, int32_t encoding)
{
    CTextLayer::STRING_SET set;
    for (std::string& c : characters(text, encoding))
        set.insert(std::move(c));
    return set;
}

} // namespace

void CMessageFlow::applyFontParameters(CFontProperty& property, const CScriptBlock& block)
{
    // Names that are no property (stack, exclude_backlog, ...) are skipped.
    for (const auto& [name, value] : block.params())
        property.setParameter(name, value);
}

void CMessageFlow::fontDefaultTag(CScriptBlock& block)
{
    applyFontParameters(m_defaultProperty, block);
}

// Drops every pushed entry and leaves a stack of one default property, which /font cannot pop.
void CMessageFlow::fontInitTag(CScriptBlock& block, bool direct)
{
    CLayerRecord& current = currentRecord();
    current.fonts = { m_defaultProperty };
    current.layer->setProperty(m_defaultProperty);
    if (!direct)
        record(block);
}

// Starts from the layer's current property, so any parameter the tag omits carries over from the
// active font.
void CMessageFlow::fontTag(CScriptBlock& block, bool direct)
{
    CLayerRecord& current = currentRecord();
    CFontProperty property = current.layer->getProperty();
    applyFontParameters(property, block);
    const bool stack = block.flag("stack", true);
    // With stack=false the top entry is replaced; on an empty stack it pushes instead, so the
    // stack is never empty after a font tag.
    if (!stack && !current.fonts.empty())
        current.fonts.back() = property;
    else
        current.fonts.push_back(property);
    current.layer->setProperty(property);
    if (!direct)
        record(block);
}

void CMessageFlow::fontPopTag(CScriptBlock& block, bool direct)
{
    CLayerRecord& current = currentRecord();
    // The bottom entry is the layer's base property and is never popped. With one or zero entries
    // the tag is traced and not recorded.
    if (current.fonts.size() < 2) {
        m_engine->reportAt(ITagContext::LEVEL_TRACE, block, std::string_view(kFontUnmatched));
        return;
    }
    current.fonts.pop_back();
    current.layer->setProperty(current.fonts.back());
    if (!direct)
        record(block);
}

void CMessageFlow::prohibitTag(CScriptBlock& block, bool direct)
{
    CLayerRecord& current = currentRecord();
    const int32_t encoding = current.layer->getCharset();
    current.layer->setProhibit(characterSet(block.param("head"), encoding), characterSet(block.param("foot"), encoding));
    if (direct)
        return;
    // The setting applies at once but is kept as pending; rpTag promotes it to currentProhibit
    // when the page ends.
    current.pendingProhibit = block;
    record(block);
}

void CMessageFlow::indentTag(CScriptBlock& block, bool direct)
{
    CLayerRecord& current = currentRecord();
    // Pairs are read two characters at a time, opener then closer. Example: four characters give
    // two pairs, and a fifth lone character is dropped.
    const std::vector<std::string> chars = characters(block.param("pair"), current.layer->getCharset());
    CTextLayer::INDENT_PAIRS pairs;
    // An opening character without its closing one is left out.
    for (size_t i = 0; i + 1 < chars.size(); i += 2)
        pairs[chars[i]] = chars[i + 1];
    const bool nest = block.flag("nest");
    current.layer->setIndent(pairs, block.intParam("range"), nest);
    if (direct)
        return;
    current.pendingIndent = block;
    record(block);
}

void CMessageFlow::wordPartsTag(CScriptBlock& block, bool direct)
{
    CLayerRecord& current = currentRecord();
    current.layer->setWordParts(characterSet(block.param("parts"), current.layer->getCharset()));
    if (direct)
        return;
    // Shares pendingIndent with indent, so whichever of the two ran last on the page is the one rp
    // promotes.
    current.pendingIndent = block;
    record(block);
}

} // namespace velnora
