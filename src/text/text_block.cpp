// Lines, blocks and characters of a text layer: building a block from a unit
// and its ruby, and drawing the tree of sprites.
#include "text/text_layer.h"

#include "base/encoding.h"

namespace velnora {

using COneLine = CTextLayer::COneLine;
using COneBlock = CTextLayer::COneBlock;
using COneChar = CTextLayer::COneChar;

// --- COneChar -------------------------------------------------------------

COneChar::COneChar(int32_t sequence, uint16_t code, bool isRuby)
    : sequence(sequence)
    , code(code)
    , isRuby(isRuby)
{
}

// Copies the shared display properties and then every per-character field, including the sprite
// pointers. The copy and the source then refer to the same sprite object.
void COneChar::copyCharTo(COneChar& o) const
{
    copyPropertiesTo(o);
    o.x = x;
    o.y = y;
    o.alpha = alpha;
    o.xScale = xScale;
    o.yScale = yScale;
    o.rotate = rotate;
    o.width = width;
    o.cellWidth = cellWidth;
    o.cellHeight = cellHeight;
    o.glyph = glyph;
    o.sprite = sprite;
    o.spriteObject = spriteObject;
}

std::shared_ptr<IDisplayObject> COneChar::clone(bool copyProperties)
{
    // sequence, code and isRuby always carry over. The remaining fields carry over only with
    // copyProperties.
    auto copy = std::make_shared<COneChar>(sequence, code, isRuby);
    if (copyProperties)
        copyCharTo(*copy);
    return copy;
}

void COneChar::setGlyph(const CFontRenderer::CClippedSurface& cell, const std::shared_ptr<IGraphicsRenderer>& renderer,
                        int32_t layerMode)
{
    // The old sprite is dropped first. So an empty cell or a missing renderer leaves the char with
    // no sprite and a zero cell size, and it draws nothing.
    glyph = cell;
    sprite.reset();
    spriteObject = nullptr;
    cellWidth = cell.empty() ? 0.0f : cell.rect.width;
    cellHeight = cell.empty() ? 0.0f : cell.rect.height;
    if (cell.empty() || !renderer)
        return;
    std::shared_ptr<ILayer> layer = renderer->createLayer();
    // spriteObject is a non-owning view of the object that sprite owns. If the created layer is
    // not a display object, the char stays without a sprite.
    auto* object = dynamic_cast<IDisplayObject*>(layer.get());
    if (!object)
        return;
    layer->setSurface(cell.surface);
    object->setClip(cell.rect);
    // The anchor sits at the cell centre, so scale and rotation turn the glyph about its middle. A
    // 20×24 cell gets the anchor (10, 12).
    object->setAnchorX(cellWidth * 0.5f);
    object->setAnchorY(cellHeight * 0.5f);
    object->setLayerMode(layerMode);
    sprite = std::move(layer);
    spriteObject = object;
}

void COneChar::prepareContent(const CMatrix2D& world, float alpha, uint32_t)
{
    // Chars without a sprite, such as those with an empty glyph, are skipped here and in
    // drawContent.
    if (spriteObject)
        spriteObject->update(world, alpha);
}

void COneChar::drawContent(const CMatrix2D& world, float alpha, uint32_t)
{
    if (spriteObject)
        spriteObject->draw(world, alpha);
}

void COneChar::clearDrawnFlags()
{
    // The sprite is updated and drawn only through this char, so its drawn flags are cleared here
    // as well.
    CDisplayObject::clearDrawnFlags();
    if (spriteObject)
        spriteObject->clearDrawnFlags();
}

// --- COneBlock ------------------------------------------------------------

std::shared_ptr<IDisplayObject> COneBlock::clone(bool copyProperties)
{
    // Without copyProperties, the copy is a default block with no chars.
    auto copy = std::make_shared<COneBlock>();
    if (!copyProperties)
        return copy;
    copyPropertiesTo(*copy);
    copy->text = text;
    copy->width = width;
    copy->height = height;
    copy->x = x;
    copy->y = y;
    copy->flags = flags;
    copy->spacer = spacer;
    copy->base = base;
    // base, ruby and glyph hold shared pointers, so the clone shares its characters and its glyph
    // with the source block.
    copy->ruby = ruby;
    copy->entireAlpha = entireAlpha;
    copy->entireXScale = entireXScale;
    copy->entireYScale = entireYScale;
    copy->entireRotate = entireRotate;
    copy->style = style;
    copy->glyph = glyph;
    return copy;
}

void COneBlock::prepareContent(const CMatrix2D& world, float alpha, uint32_t)
{
    // Base chars, then ruby chars, then the attached glyph, in the same order that drawContent
    // uses.
    for (const CHAR_PTR& ch : base)
        ch->update(world, alpha);
    for (const CHAR_PTR& ch : ruby)
        ch->update(world, alpha);
    if (glyph)
        glyph->update(world, alpha);
}

void COneBlock::drawContent(const CMatrix2D& world, float alpha, uint32_t)
{
    for (const CHAR_PTR& ch : base)
        ch->draw(world, alpha);
    for (const CHAR_PTR& ch : ruby)
        ch->draw(world, alpha);
    if (glyph)
        glyph->draw(world, alpha);
}

void COneBlock::clearDrawnFlags()
{
    CDisplayObject::clearDrawnFlags();
    for (const CHAR_PTR& ch : base)
        ch->clearDrawnFlags();
    for (const CHAR_PTR& ch : ruby)
        ch->clearDrawnFlags();
    if (glyph)
        glyph->clearDrawnFlags();
}

// --- COneLine -------------------------------------------------------------

std::shared_ptr<IDisplayObject> COneLine::clone(bool copyProperties)
{
    auto copy = std::make_shared<COneLine>();
    if (!copyProperties)
        return copy;
    copyPropertiesTo(*copy);
    copy->width = width;
    copy->height = height;
    copy->charCount = charCount;
    // blocks holds shared pointers, so the cloned line shares its block objects with the source.
    copy->blocks = blocks;
    copy->offset = offset;
    return copy;
}

bool COneLine::isBlank() const
{
    // A line holding only an indent spacer counts as blank. So newLine's omission test and the
    // line-start kinsoku test treat an indented empty line like an empty one.
    return blocks.empty() || (blocks.size() == 1 && blocks.front()->spacer);
}

void COneLine::prepareContent(const CMatrix2D& world, float alpha, uint32_t)
{
    for (const BLOCK_PTR& block : blocks)
        block->update(world, alpha);
}

void COneLine::drawContent(const CMatrix2D& world, float alpha, uint32_t)
{
    for (const BLOCK_PTR& block : blocks)
        block->draw(world, alpha);
}

void COneLine::clearDrawnFlags()
{
    CDisplayObject::clearDrawnFlags();
    for (const BLOCK_PTR& block : blocks)
        block->clearDrawnFlags();
}

// --- building blocks ------------------------------------------------------

bool CTextLayer::selectFont(const std::string& face, uint8_t size)
{
    // Returns true on failure. With no font renderer there are no glyphs at all, and createGlyphs
    // skips that row.
    if (!m_fontRenderer)
        return true;
    const int32_t style = m_property->style;
    const bool bold = style & CFontProperty::STYLE_BOLD;
    const bool italic = style & CFontProperty::STYLE_ITALIC;
    const bool underline = style & CFontProperty::STYLE_UNDERLINE;
    const bool strikeout = style & CFontProperty::STYLE_STRIKEOUT;
    const uint8_t have = m_fontRenderer->getStyle();
    // Compares face, size and the four font styles. Shadow and outline are not part of this
    // comparison and are set separately below.
    const bool same = m_fontRenderer->getFace() == face && m_fontRenderer->getSize() == size
        && bool(have & CFontRenderer::STYLE_BOLD) == bold && bool(have & CFontRenderer::STYLE_ITALIC) == italic
        && bool(have & CFontRenderer::STYLE_UNDERLINE) == underline
        && bool(have & CFontRenderer::STYLE_STRIKEOUT) == strikeout;
    // If the wanted font is the one that already failed, failure is reported again without another
    // setFont call.
    if (same && m_fontFailed)
        return true;
    // m_fontFailed takes setFont's result, which is true on failure. A successful change clears
    // the flag.
    if (!same && (m_fontFailed = m_fontRenderer->setFont(face, size, bold, italic, underline, strikeout)))
        return true;
    // Shadow and outline are applied on every successful selection, even when the font is
    // unchanged.
    m_fontRenderer->setShadow(style & CFontProperty::STYLE_SHADOW);
    m_fontRenderer->setOutline(style & CFontProperty::STYLE_OUTLINE);
    return false;
}

void CTextLayer::initChar(COneChar& ch, bool isRuby)
{
    const CFontProperty& p = *m_property;
    if (m_fontRenderer)
        ch.setGlyph(m_fontRenderer->renderGlyph(ch.code, p.color, p.shadowColor, p.outlineColor), m_renderer,
                    p.layerMode);
    // Kerning is added to each visible glyph, and an empty glyph takes no space. A cell 20 wide
    // with kerning 2 gives a width of 22.
    ch.width = ch.glyph.empty() ? 0.0f : ch.cellWidth + (isRuby ? p.rubyKerning : p.kerning);
    ch.alpha = p.alpha;
    ch.xScale = p.xScale;
    ch.yScale = p.yScale;
    ch.rotate = p.rotate;
}

CTextLayer::CHAR_PTR CTextLayer::createChar(uint16_t code, bool isRuby)
{
    // sequence starts at the layer's current char count. createGlyphs then adds the char's index
    // within the block for base chars.
    auto ch = std::make_shared<COneChar>(m_charCount, code, isRuby);
    initChar(*ch, isRuby);
    return ch;
}

namespace {

size_t countChars(std::string_view text, ENCODING encoding)
{
    size_t count = 0;
    // charLength gives the byte length of each character in this encoding, so the count is in
    // characters, not bytes.
    for (size_t pos = 0; pos < text.size(); pos += charLength(text, pos, encoding))
        ++count;
    return count;
}

float sumWidths(const std::vector<CTextLayer::CHAR_PTR>& chars)
{
    float sum = 0.0f;
    for (const auto& ch : chars)
        sum += ch->width;
    return sum;
}

// Side by side from `gap`, with `gap` between and after them.
void spread(const std::vector<CTextLayer::CHAR_PTR>& chars, float gap)
{
    // Two chars of width 10 with gap 3 land at x = 3 and x = 16, and the run ends 3 past the last
    // one.
    float x = gap;
    for (const auto& ch : chars) {
        ch->x = x;
        x += ch->width + gap;
    }
}

} // namespace

CTextLayer::BLOCK_PTR CTextLayer::createGlyphs(const BLOCK_PTR& block, std::string_view text, std::string_view ruby)
{
    const CFontProperty& p = *m_property;
    const auto encoding = static_cast<ENCODING>(m_encoding);
    const auto make = [&](std::string_view chars, bool isRuby, std::vector<CHAR_PTR>& out) {
        for (size_t pos = 0; pos < chars.size();) {
            const size_t length = charLength(chars, pos, encoding);
            CHAR_PTR ch = createChar(m_fontRenderer->getCharCode(chars.substr(pos, length)), isRuby);
            // Base chars are numbered m_charCount, m_charCount+1 and so on, while every ruby char
            // keeps m_charCount as its sequence.
            if (!isRuby)
                ch->sequence += static_cast<int32_t>(out.size());
            out.push_back(std::move(ch));
            pos += length;
        }
    };
    // A zero size, empty text or failed font selection leaves that row without chars. make calls
    // m_fontRenderer only after selectFont has succeeded, which needs a renderer.
    if (p.size != 0 && !text.empty() && !selectFont(p.face, p.size))
        make(text, false, block->base);
    if (p.rubySize != 0 && !ruby.empty() && !selectFont(p.rubyFace, p.rubySize))
        make(ruby, true, block->ruby);
    return block;
}

CTextLayer::BLOCK_PTR CTextLayer::createBlock(std::string_view text, std::string_view ruby)
{
    const CFontProperty& p = *m_property;
    auto block = std::make_shared<COneBlock>();
    block->text = std::string(text);
    block->entireAlpha = p.entireAlpha;
    block->entireXScale = p.entireXScale;
    block->entireYScale = p.entireYScale;
    block->entireRotate = p.entireRotate;
    block->style = p.style;

    // Head/foot kinsoku flags and the indent-open flag apply only to units of exactly one
    // character.
    const bool single = countChars(text, static_cast<ENCODING>(m_encoding)) == 1;
    // The first unit after a newline gets no head/foot flags, and the flag is cleared below for
    // every later unit.
    if (single && !m_afterNewLine) {
        if (m_head.contains(text))
            block->flags |= COneBlock::FLAG_NOT_HEAD;
        if (m_foot.contains(text))
            block->flags |= COneBlock::FLAG_NOT_FOOT;
    }
    // An opener is tested first. Otherwise, a unit of any length that equals the innermost open
    // indent's closer marks a close.
    if (single && m_indentPairs.contains(text))
        block->flags |= COneBlock::FLAG_INDENT_OPEN;
    else if (!m_indentClosers.empty() && m_indentClosers.back() == text)
        block->flags |= COneBlock::FLAG_INDENT_CLOSE;
    m_afterNewLine = false;

    createGlyphs(block, text, ruby);

    // The row widths without the last char's kerning decide which row is wider. The narrower row
    // is spread with equal gaps before, between and after its chars, and the block takes the full
    // sum of the wider row.
    const float baseSum = sumWidths(block->base);
    const float rubySum = sumWidths(block->ruby);
    const float b = block->base.empty() ? 0.0f : baseSum - p.kerning;
    const float r = block->ruby.empty() ? 0.0f : rubySum - p.rubyKerning;
    if (r > b) {
        block->width = rubySum;
        spread(block->ruby, 0.0f);
        // Example: ruby r = 30 over base b = 20 with two base chars gives a gap of 10/3 ≈ 3.33.
        // The base chars then start at about 3.33, with 3.33 between and after them.
        spread(block->base, (r - b) / static_cast<float>(block->base.size() + 1));
    } else if (b > r) {
        block->width = baseSum;
        spread(block->base, 0.0f);
        spread(block->ruby, (b - r) / static_cast<float>(block->ruby.size() + 1));
    } else {
        block->width = baseSum;
        spread(block->base, 0.0f);
        spread(block->ruby, 0.0f);
    }

    const bool shadow = p.style & CFontProperty::STYLE_SHADOW;
    const bool outline = p.style & CFontProperty::STYLE_OUTLINE;
    // The height stacks the ruby row, the spacing and the base row, plus 2 for a shadow and 4 for
    // an outline. For example, rubySize 10, spaceTop 2, spaceMiddle 1, size 24, spaceBottom 3 with
    // a shadow gives 42.
    block->height = p.rubySize + p.spaceTop + p.spaceMiddle + p.size + p.spaceBottom + (shadow ? 2.0f : 0.0f)
        + (outline ? 4.0f : 0.0f);
    // Base chars sit below the ruby row and spacing, shifted by half the shadow and outline extra
    // height. Ruby chars sit at spaceTop.
    const float baseY = p.rubySize + p.spaceTop + p.spaceMiddle + (shadow ? 1.0f : 0.0f) + (outline ? 2.0f : 0.0f);
    for (const CHAR_PTR& ch : block->base)
        ch->y = baseY;
    for (const CHAR_PTR& ch : block->ruby)
        ch->y = p.spaceTop;
    return block;
}

} // namespace velnora
