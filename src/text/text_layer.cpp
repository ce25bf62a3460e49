// Units, placement with kinsoku and indents, lines and the final layout.
#include "text/text_layer.h"

#include "base/encoding.h"

#include <algorithm>

namespace velnora {

namespace {

// The longest run, in bytes, that print groups into one unit.
constexpr size_t kMaxUnitBytes = 1023;

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

CTextLayer::CTextLayer(std::shared_ptr<CFontRenderer> fontRenderer, std::shared_ptr<IGraphicsRenderer> renderer,
                       CTweenTable& tweens)
    : m_fontRenderer(std::move(fontRenderer))
    , m_renderer(std::move(renderer))
    , m_property(std::make_unique<CFontProperty>(processEncodingFallback()))
    , m_encoding(processEncodingFallback())
    , m_tweenTable(&tweens)
{
    // The prohibit sets start from the fallback encoding's defaults. One empty line exists from
    // the start, so currentLine and the measures always have a line to index.
    resetProhibit();
    m_lines.push_back(std::make_shared<COneLine>());
}

CTextLayer::~CTextLayer() = default;

std::shared_ptr<IDisplayObject> CTextLayer::clone(bool copyProperties)
{
    // The clone shares the font renderer, the graphics renderer and the tween table. The text
    // state is copied only with copyProperties.
    auto copy = std::make_shared<CTextLayer>(m_fontRenderer, m_renderer, *m_tweenTable);
    if (copyProperties) {
        copyPropertiesTo(*copy);
        copyTextLayerTo(*copy);
    }
    return copy;
}

void CTextLayer::copyTextLayerTo(CTextLayer& o) const
{
    *o.m_property = *m_property;
    // The property is copied by value into the clone's own object. m_lines copies only pointers,
    // so both layers share their line objects. The clone's layout is marked stale, so it is
    // rebuilt on its next frame.
    o.m_encoding = m_encoding;
    o.m_head = m_head;
    o.m_foot = m_foot;
    o.m_indentPairs = m_indentPairs;
    o.m_indentRange = m_indentRange;
    o.m_indentNest = m_indentNest;
    o.m_wordParts = m_wordParts;
    o.m_layoutFinal = false;
    o.m_afterNewLine = m_afterNewLine;
    o.m_pushedDown = m_pushedDown;
    o.m_indentClosers = m_indentClosers;
    o.m_indentPositions = m_indentPositions;
    o.m_lineIndex = m_lineIndex;
    o.m_lineTop = m_lineTop;
    o.m_charCount = m_charCount;
    o.m_tweenedIndex = m_tweenedIndex;
    o.m_lines = m_lines;
    o.m_tweenTable = m_tweenTable;
}

void CTextLayer::setProperty(const CFontProperty& property)
{
    *m_property = property;
    // Any property change invalidates the layout, and updateLines rebuilds it lazily.
    m_layoutFinal = false;
}

bool CTextLayer::hasChars() const
{
    // Searches every line, not only the current one.
    for (const LINE_PTR& line : m_lines)
        for (const BLOCK_PTR& block : line->blocks)
            if (block->hasChars())
                return true;
    return false;
}

// --- settings -------------------------------------------------------------

void CTextLayer::setCharset(int32_t code)
{
    // Changing the charset resets the head and foot sets to that charset's defaults, which drops
    // any custom sets.
    m_encoding = code;
    if (m_fontRenderer)
        m_fontRenderer->setCharset(code);
    resetProhibit();
}

void CTextLayer::setProhibit(const STRING_SET& head, const STRING_SET& foot)
{
    // An empty set stands for the encoding's default, so a prohibit set can never be made empty
    // through this call.
    m_head = head.empty() ? defaultHeadProhibit(m_encoding) : head;
    m_foot = foot.empty() ? defaultFootProhibit(m_encoding) : foot;
}

void CTextLayer::resetProhibit()
{
    setProhibit({}, {});
}

void CTextLayer::setIndent(const INDENT_PAIRS& pairs, int32_t range, bool nest)
{
    m_indentPairs = pairs;
    m_indentRange = range;
    m_indentNest = nest;
}

void CTextLayer::setWordParts(const STRING_SET& parts)
{
    m_wordParts = parts;
}

// --- measures -------------------------------------------------------------

float CTextLayer::getTextWidth() const
{
    // The widest line, not the last one.
    float widest = 0.0f;
    for (const LINE_PTR& line : m_lines)
        widest = std::max(widest, line->width);
    return widest;
}

float CTextLayer::getTextHeight() const
{
    // m_lineTop is the sum of the heights of the lines above the current one, so this measures
    // down to the current line's bottom.
    return m_lineTop + m_lines[static_cast<size_t>(m_lineIndex)]->height;
}

// The width of the current line; it includes any indent spacer at its start.
float CTextLayer::getLastLineWidth() const
{
    return m_lines[static_cast<size_t>(m_lineIndex)]->width;
}

// --- units ----------------------------------------------------------------

int32_t CTextLayer::print(std::string_view text)
{
    return print(text, nullptr);
}

// Splits text into units and adds each one. It returns the running char count, or on the first
// failing unit that unit's negative result with *rest set to the text from that unit onward.
int32_t CTextLayer::print(std::string_view text, std::string_view* rest)
{
    const auto encoding = static_cast<ENCODING>(m_encoding);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        const size_t first = charLength(text, pos, encoding);
        pos += first;
        // With word parts set, a run of word-part characters forms one unit, and any other
        // character stands alone. Without word parts, a run of ASCII letters forms one unit. Both
        // kinds of run stop at kMaxUnitBytes.
        if (!m_wordParts.empty()) {
            if (m_wordParts.contains(text.substr(start, first))) {
                while (pos < text.size()) {
                    const size_t length = charLength(text, pos, encoding);
                    // pos + length - start is the unit's byte length if this character is
                    // included.
                    if (pos + length - start > kMaxUnitBytes || !m_wordParts.contains(text.substr(pos, length)))
                        break;
                    pos += length;
                }
            }
        } else if (first == 1 && isAsciiLetter(text[start])) {
            while (pos < text.size() && pos - start < kMaxUnitBytes && isAsciiLetter(text[pos]))
                ++pos;
        }
        const int32_t result = addText(text.substr(start, pos - start), {});
        if (result < 0) {
            if (rest)
                *rest = text.substr(start);
            return result;
        }
    }
    return m_charCount;
}

int32_t CTextLayer::addText(std::string_view unit, std::string_view ruby)
{
    // A newline unit only breaks the line and cannot fail.
    if (unit == "\n") {
        newLine(false);
        return m_charCount;
    }
    BLOCK_PTR block = createBlock(unit, ruby);
    // A block wider than the box can never be placed on any line.
    if (block->width > m_property->width)
        return PRINT_TOO_WIDE;
    const int32_t before = m_charCount;
    // placeBlock returns true when the page is full. The char count is then put back to its value
    // before this unit.
    if (placeBlock(block)) {
        m_charCount = before;
        return PRINT_OVERFLOW;
    }
    if (block->flags & COneBlock::FLAG_INDENT_OPEN) {
        // An opener opens an indent unless it lies past m_indentRange chars into its line, or an
        // indent is already open and nesting is off. With range 2, an opener placed as the third
        // char (charCount 3) opens nothing.
        const bool pastRange = m_indentRange != 0 && currentLine().charCount > m_indentRange;
        const bool nested = !m_indentPositions.empty() && !m_indentNest;
        if (!pastRange && !nested) {
            // The block is the last of its line: the next character starts after it.
            m_indentPositions.push_back(currentLine().width);
            // The find cannot miss: FLAG_INDENT_OPEN was set only because m_indentPairs contains
            // this unit.
            m_indentClosers.push_back(m_indentPairs.find(unit)->second);
        }
    } else if (block->flags & COneBlock::FLAG_INDENT_CLOSE) {
        // placeBlock may have dropped the innermost indent while wrapping, so the stacks can be
        // empty by now.
        if (!m_indentPositions.empty()) {
            m_indentPositions.pop_back();
            m_indentClosers.pop_back();
        }
    }
    return m_charCount;
}

// --- placement ------------------------------------------------------------

void CTextLayer::appendBlock(COneLine& line, const BLOCK_PTR& block)
{
    // Keeps the line's width and height and both char counts in step with its blocks; only base
    // chars are counted.
    line.blocks.push_back(block);
    line.width += block->width;
    line.height = std::max(line.height, block->height);
    const auto count = static_cast<int32_t>(block->base.size());
    line.charCount += count;
    m_charCount += count;
}

CTextLayer::BLOCK_PTR CTextLayer::takeLastBlock(COneLine& line)
{
    BLOCK_PTR block = line.blocks.back();
    line.blocks.pop_back();
    line.width -= block->width;
    const auto count = static_cast<int32_t>(block->base.size());
    line.charCount -= count;
    m_charCount -= count;
    // The height is rebuilt from the remaining blocks because the removed block may have been the
    // tallest. An emptied line gets height 0.
    line.height = 0.0f;
    for (const BLOCK_PTR& other : line.blocks)
        line.height = std::max(line.height, other->height);
    return block;
}

void CTextLayer::addIndentSpacer(COneLine& line, float width)
{
    auto spacer = std::make_shared<COneBlock>();
    // A spacer has no chars, so it adds width and height 0 but no count.
    spacer->spacer = true;
    spacer->width = width;
    appendBlock(line, spacer);
}

void CTextLayer::startNextLine()
{
    // The new line starts where the current line ends.
    m_lineTop += currentLine().height;
    m_lines.push_back(createLine());
    m_lineIndex = static_cast<int32_t>(m_lines.size()) - 1;
}

CTextLayer::LINE_PTR CTextLayer::createLine()
{
    return std::make_shared<COneLine>();
}

namespace {

// What a failed placement must put back: the state of the layer and of the
// line that was current before it.
struct SPlacementUndo {
    int32_t lineIndex;
    float lineTop;
    size_t lineCount;
    int32_t charCount;
    bool pushedDown;
    std::vector<std::string> closers;
    std::vector<float> positions;
    std::vector<CTextLayer::BLOCK_PTR> blocks;
    float width;
    float height;
    int32_t lineChars;
};

} // namespace

bool CTextLayer::placeBlock(const BLOCK_PTR& block)
{
    m_layoutFinal = false;
    const float boxWidth = m_property->width;
    const float boxHeight = m_property->height;
    // line stays bound to the line that was current on entry, even after startNextLine adds a new
    // one.
    COneLine& line = currentLine();

    // Blocks placed again (kept or pushed down) are placed through this
    // class only: a derived layer sees each block once.
    // A block wider than an empty line can never fit: take it here rather
    // than start new lines for ever.
    if (line.width + block->width > boxWidth && !line.blocks.empty()) {
        // A snapshot taken before wrapping, so that an overflow further on can put the page back
        // exactly.
        const SPlacementUndo undo { m_lineIndex, m_lineTop, m_lines.size(), m_charCount, m_pushedDown,
                                    m_indentClosers, m_indentPositions, line.blocks, line.width, line.height,
                                    line.charCount };
        std::vector<BLOCK_PTR> kept;
        // Trailing blocks that may not end a line move down together with the new block. At least
        // one block always stays on the old line.
        while (line.blocks.size() >= 2 && (line.blocks.back()->flags & COneBlock::FLAG_NOT_FOOT))
            kept.insert(kept.begin(), takeLastBlock(line));
        finishLine(line);
        startNextLine();
        if (!m_indentPositions.empty()) {
            // The indent carries over only if the block fits after it; otherwise the innermost
            // indent is dropped.
            if (boxWidth >= m_indentPositions.back() + block->width) {
                addIndentSpacer(currentLine(), m_indentPositions.back());
            } else {
                m_indentPositions.pop_back();
                m_indentClosers.pop_back();
            }
        }
        bool overflow = false;
        for (const BLOCK_PTR& k : kept)
            if ((overflow = CTextLayer::placeBlock(k)))
                break;
        if (!overflow)
            overflow = CTextLayer::placeBlock(block);
        if (!overflow)
            return false;
        // The blocks already printed stay on the page: the old line gets them back.
        m_lines.resize(undo.lineCount);
        m_lineIndex = undo.lineIndex;
        m_lineTop = undo.lineTop;
        m_charCount = undo.charCount;
        m_pushedDown = undo.pushedDown;
        m_indentClosers = undo.closers;
        m_indentPositions = undo.positions;
        COneLine& old = currentLine();
        old.blocks = undo.blocks;
        old.width = undo.width;
        old.height = undo.height;
        old.charCount = undo.lineChars;
        finishLine(old);
        return true;
    }

    // The block's height, measured from the current line's top, must fit in the box height;
    // otherwise the page is full.
    if (m_lineTop + block->height > boxHeight)
        return true;

    // A char that may not start a line, landing on a blank line after another line, is either hung
    // on the previous line or pulled down together with that line's last block.
    if (m_lineIndex > 0 && (block->flags & COneBlock::FLAG_NOT_HEAD) && line.isBlank()) {
        COneLine& previous = *m_lines[static_cast<size_t>(m_lineIndex - 1)];
        // No hanging during a push-down, nor onto an empty previous line or one already wider than
        // the box.
        if (m_property->hung && !m_pushedDown && previous.width != 0.0f && previous.width <= boxWidth) {
            // Hanging punctuation: it may stick out past the box.
            appendBlock(previous, block);
            finishLine(previous);
            return false;
        }
        // A previous line with a single block is left alone, and the char just starts the new
        // line.
        if (previous.blocks.size() >= 2) {
            m_pushedDown = true;
            BLOCK_PTR moved = takeLastBlock(previous);
            // m_pushedDown stops the moved block from hanging back where it came from. If it
            // overflows, it returns to the previous line and the placement fails.
            if (CTextLayer::placeBlock(moved)) {
                appendBlock(previous, moved);
                finishLine(previous);
                m_pushedDown = false;
                return true;
            }
            finishLine(previous);
            // The moved block now starts this line, so the prohibited char follows it.
            return CTextLayer::placeBlock(block);
        }
    }

    // Any normal placement ends a push-down.
    m_pushedDown = false;
    appendBlock(line, block);
    return false;
}

void CTextLayer::newLine(bool omitBlankLine)
{
    COneLine& line = currentLine();
    // With omitBlankLine, an empty line or one holding only an indent spacer gives no new line.
    if (omitBlankLine && line.isBlank())
        return;
    m_afterNewLine = true;
    finishLine(line);
    startNextLine();
    if (!m_indentPositions.empty())
        addIndentSpacer(currentLine(), m_indentPositions.back());
}

void CTextLayer::finishLine(COneLine& line)
{
    const CFontProperty& p = *m_property;
    const float boxWidth = p.width;
    float x = 0.0f;
    float gap = 0.0f;
    switch (p.align) {
    case CFontProperty::ALIGN_CENTER: x = (boxWidth - line.width) * 0.5f; break;
    case CFontProperty::ALIGN_RIGHT: x = boxWidth - line.width; break;
    case CFontProperty::ALIGN_EQUALIZE:
        if (line.blocks.size() >= 2)
            gap = (boxWidth - line.width) / static_cast<float>(line.blocks.size() - 1);
        break;
    default: break;
    }
    // An empty line takes the height of one line in the current font, so blank lines still advance
    // the text.
    if (line.height == 0.0f) {
        const bool shadow = p.style & CFontProperty::STYLE_SHADOW;
        const bool outline = p.style & CFontProperty::STYLE_OUTLINE;
        line.height = p.size + p.rubySize + p.spaceTop + p.spaceMiddle + p.spaceBottom + (shadow ? 2.0f : 0.0f)
            + (outline ? 4.0f : 0.0f);
    }
    line.offset = x;
    for (const BLOCK_PTR& block : line.blocks) {
        block->x = x;
        // Blocks are bottom-aligned within the line.
        block->y = line.height - block->height;
        x += block->width + gap;
    }
    // Vertical text turns each whole line by 90 degrees.
    line.setRotate(p.vertical ? 90.0f : 0.0f);
}

void CTextLayer::finalizeLayout()
{
    COneLine& current = currentLine();
    // The current line is laid out here only if it has blocks.
    if (!current.blocks.empty())
        finishLine(current);
    const CFontProperty& p = *m_property;
    float widest = 0.0f;
    float total = 0.0f;
    for (const LINE_PTR& line : m_lines) {
        widest = std::max(widest, line->width);
        total += line->height;
    }
    float anchorX = p.entireAnchorX;
    float anchorY = p.entireAnchorY;
    // With anchorCenter, the anchor is the middle of the text. For left alignment it is the middle
    // of the widest line, for right alignment that middle measured from the box's right edge, and
    // otherwise the box centre. Vertically it is half the total height. Left alignment with a
    // widest line of 200 gives anchorX 100.
    if (p.anchorCenter) {
        if (p.align == CFontProperty::ALIGN_LEFT)
            anchorX = widest * 0.5f;
        else if (p.align == CFontProperty::ALIGN_RIGHT)
            anchorX = p.width - widest * 0.5f;
        else
            anchorX = p.width * 0.5f;
        anchorY = total * 0.5f;
    }
    float top = 0.0f;
    for (const LINE_PTR& line : m_lines) {
        line->setLeft(p.left);
        line->setTop(p.top + top);
        line->setVisible(p.visible);
        for (const BLOCK_PTR& block : line->blocks) {
            block->setLeft(block->x);
            block->setTop(block->y);
            block->setAlpha(block->entireAlpha);
            block->setXScale(block->entireXScale);
            block->setYScale(block->entireYScale);
            block->setRotate(block->entireRotate);
            // Anchors are given relative to each block's position, so every block turns and scales
            // about one shared point of the text.
            block->setAnchorX(anchorX - block->x);
            block->setAnchorY(anchorY - (top + block->y));
            for (const auto* chars : { &block->base, &block->ruby }) {
                for (const CHAR_PTR& ch : *chars) {
                    ch->setLeft(ch->x);
                    ch->setTop(ch->y);
                    ch->setAlpha(ch->alpha);
                    ch->setXScale(ch->xScale);
                    ch->setYScale(ch->yScale);
                    ch->setRotate(ch->rotate);
                    // Chars turn about their cell centre, the same anchor that setGlyph sets on
                    // the sprite.
                    ch->setAnchorX(ch->cellWidth * 0.5f);
                    ch->setAnchorY(ch->cellHeight * 0.5f);
                }
            }
        }
        top += line->height;
    }
    m_layoutFinal = true;
}

void CTextLayer::attachGlyph(std::shared_ptr<IDisplayObject> glyph, float glyphWidth)
{
    // A glyph is held by at most one block. Each block holding this glyph, or every glyph when the
    // argument is null, is cleared, including on lines being cleared.
    for (const auto* lines : { &m_lines, &m_clearingLines })
        for (const LINE_PTR& line : *lines)
            for (const BLOCK_PTR& block : line->blocks)
                if (!glyph || block->glyph == glyph)
                    block->glyph.reset();
    if (!glyph)
        return;
    // An empty current line gets an empty block to hold the glyph. If even that block overflows
    // the page, the glyph is not attached.
    if (currentLine().blocks.empty() && placeBlock(createBlock({}, {})))
        return;
    COneLine& line = currentLine();
    const float boxWidth = m_property->width;
    // With hanging on, the glyph may stick out past the box as long as the line itself fits.
    const bool fits = m_property->hung ? line.width <= boxWidth : line.width + glyphWidth <= boxWidth;
    // A glyph that fits goes right after the last block. Otherwise it goes below the first block,
    // at the start of the line.
    const BLOCK_PTR& holder = fits ? line.blocks.back() : line.blocks.front();
    glyph->setLeft(fits ? holder->width : 0.0f);
    glyph->setTop(fits ? 0.0f : holder->height);
    holder->glyph = std::move(glyph);
    m_layoutFinal = false;
}

// --- frames ---------------------------------------------------------------

void CTextLayer::updateLines(const CMatrix2D& world, float alpha, bool drawing)
{
    // The layout is rebuilt lazily, once after each change, before the first frame that needs it.
    if (!m_layoutFinal)
        finalizeLayout();
    // Clearing lines are handled first, so the current text draws over them.
    for (const auto* lines : { &m_clearingLines, &m_lines }) {
        for (const LINE_PTR& line : *lines) {
            if (drawing)
                line->draw(world, alpha);
            else
                line->update(world, alpha);
        }
    }
}

void CTextLayer::prepareContent(const CMatrix2D& world, float alpha, uint32_t)
{
    // Clearing lines are kept until their clear tweens are done, and then dropped.
    if (!m_clearingLines.empty() && areClearTweensDone())
        m_clearingLines.clear();
    updateLines(world, alpha, false);
}

void CTextLayer::drawContent(const CMatrix2D& world, float alpha, uint32_t)
{
    updateLines(world, alpha, true);
}

void CTextLayer::clearDrawnFlags()
{
    CDisplayObject::clearDrawnFlags();
    for (const auto* lines : { &m_clearingLines, &m_lines })
        for (const LINE_PTR& line : *lines)
            line->clearDrawnFlags();
}

} // namespace velnora
