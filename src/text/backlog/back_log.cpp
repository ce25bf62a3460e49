/*
 * Keeps three parallel queues: page bounds with annotation, the font stack at each page's start,
 * and each page's script blocks. The queues are capped at kMaxPages, and the oldest entries are
 * dropped together. addPage records a page from a message layer. open, step and close replay a
 * stored page into the configured message layer through renderPage, running tween lists as pages
 * turn. save and load write the queues and the four tween lists under fixed keys, and attach or
 * templateLayer clones the current text layer into an emptied template.
 */
#include "text/backlog/back_log.h"

#include "bytes/serializer/serializer.h"
#include "text/backlog/tween_info_record.h"
#include "text/message/message_flow.h"

#include <algorithm>

namespace velnora {

namespace {

// Keys of the backlog's values in the serializer scope; renumbering one makes earlier saves miss
// or misread that value.
enum SAVE_KEY : uint32_t {
    KEY_FONT_STACKS = 1,
    KEY_BLOCK_LISTS = 2,
    KEY_DOWN_IN = 3,
    KEY_DOWN_OUT = 4,
    KEY_UP_IN = 5,
    KEY_UP_OUT = 6,
    KEY_PAGES = 7,
};

enum PAGE_KEY : uint32_t {
    // Left has no key: it is the page's first value.
    PAGE_TOP = 1,
    PAGE_RIGHT = 2,
    PAGE_BOTTOM = 3,
    PAGE_ANNOTATION = 4,
};

// A flag parameter: on when present and neither empty nor "0".
bool isSetAndOn(const CScriptBlock& block, const std::string& name)
{
    // Example: exclude_backlog="" or "0" counts as off, while "1" or "yes" counts as on.
    return block.has(name) && !block.param(name).empty() && block.param(name) != "0";
}

// The text's extent in the layer's own coordinates, as the next layout
// places it (rp may come before the layer has laid out its last print).
void textBounds(const CTextLayer& layer, float& left, float& top, float& right, float& bottom)
{
    // Walks the lines downward from p.top; a line with no height yet takes the height an empty
    // line would have. Only non-blank lines extend the box, and right and bottom are inclusive.
    // Example: left 5, top 10, line A (width 100, height 20), blank B (height 0, empty height 30),
    // line C (offset 10, width 50, height 20): A gives 5,10,104,29; C starts at y 60 and gives
    // 15..64, bottom 79; the result is 5,10,104,79.
    const CFontProperty& p = layer.getProperty();
    const float emptyLineHeight = p.size + p.rubySize + p.spaceTop + p.spaceMiddle + p.spaceBottom;
    bool any = false;
    float y = p.top;
    for (const CTextLayer::LINE_PTR& line : layer.getLines()) {
        const float height = line->height > 0.0f ? line->height : emptyLineHeight;
        if (!line->isBlank()) {
            const float l = p.left + line->offset;
            const float r = l + line->width - 1.0f;
            const float b = y + height - 1.0f;
            left = any ? std::min(left, l) : l;
            top = any ? std::min(top, y) : y;
            right = any ? std::max(right, r) : r;
            bottom = any ? std::max(bottom, b) : b;
            any = true;
        }
        y += height;
    }
    // With no counted line, the outputs keep the caller's values, and a zero width makes right =
    // left - 1; the swaps keep left <= right and top <= bottom in every case.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

} // namespace

// --- CPage ---------------------------------------------------------------

void CBackLog::CPage::save(CSerializer& serializer) const
{
    serializer.write(0, left);
    serializer.write(PAGE_TOP, top);
    serializer.write(PAGE_RIGHT, right);
    serializer.write(PAGE_BOTTOM, bottom);
    serializer.write(PAGE_ANNOTATION, annotation);
}

void CBackLog::CPage::load(CSerializer& serializer)
{
    serializer.read(0, left);
    serializer.read(PAGE_TOP, top);
    serializer.read(PAGE_RIGHT, right);
    serializer.read(PAGE_BOTTOM, bottom);
    serializer.read(PAGE_ANNOTATION, annotation);
}

// --- set-up --------------------------------------------------------------

CBackLog::CBackLog() = default;
CBackLog::~CBackLog() = default;

// Both pointers are kept for later calls. If the clone is not a CLinkableTextLayer, the cast gives
// null and templateLayer tries again later.
void CBackLog::attach(CMessageFlow& messages, CEngineStage& stage)
{
    m_messages = &messages;
    m_stage = &stage;
    if (const CMessageFlow::LAYER_PTR& current = messages.currentTextLayer()) {
        m_template = std::dynamic_pointer_cast<CLinkableTextLayer>(current->clone(true));
        if (m_template)
            m_template->clearNow();
    }
}

const CBackLog::LAYER_PTR& CBackLog::templateLayer()
{
    // Lazily builds the template when attach found no current layer or the cast failed; the
    // returned reference may hold null.
    if (!m_template && m_messages)
        if (const CMessageFlow::LAYER_PTR& current = m_messages->currentTextLayer()) {
            m_template = std::dynamic_pointer_cast<CLinkableTextLayer>(current->clone(true));
            if (m_template)
                m_template->clearNow();
        }
    return m_template;
}

bool CBackLog::writesByDefault() const
{
    return m_settings.writeDefault;
}

// --- pages ---------------------------------------------------------------

void CBackLog::addPage(const FONT_STACK& pageStartFonts, const BLOCK_LIST& blocks, const std::string& annotation,
                       CLinkableTextLayer& layer)
{
    // This short form takes includeFonts from the settings.
    addPage(pageStartFonts, blocks, m_settings.includeFonts, annotation, layer);
}

void CBackLog::addPage(const FONT_STACK& pageStartFonts, const BLOCK_LIST& blocks, bool includeFonts,
                       const std::string& annotation, const CLinkableTextLayer& layer)
{
    // A page with no print block holds no text and is not recorded.
    if (std::none_of(blocks.begin(), blocks.end(), [](const CScriptBlock& b) { return b.name() == "print"; }))
        return;
    // At the cap, the oldest entry of each queue goes, which keeps the three queues aligned by
    // index.
    if (m_pages.size() >= kMaxPages) {
        // Scroll mode's indices move with the pages; it lays out again.
        dropPageLayers();
        m_pages.pop_front();
        m_fontStacks.pop_front();
        m_blockLists.pop_front();
    }
    CPage page;
    textBounds(layer, page.left, page.top, page.right, page.bottom);
    page.annotation = annotation;

    FONT_STACK fonts;
    BLOCK_LIST kept;
    // All blocks are kept. The start stack is cut to the innermost font plus one more for each
    // /font that closes a font opened before the page.
    if (includeFonts) {
        kept = blocks;
        // /font blocks that close a font opened before the page began.
        size_t closedOutside = 0;
        int32_t open = 0;
        for (const CScriptBlock& block : blocks) {
            if (block.name() == "font")
                ++open;
            else if (block.name() == "/font") {
                if (open > 0)
                    --open;
                else
                    ++closedOutside;
            }
        }
        // Example: a start stack of 4 and blocks font, /font, /font, /font leave closedOutside 2,
        // so the last 3 fonts are kept; with 5 outside closes, all 4 are kept.
        const size_t keep = std::min(pageStartFonts.size(), closedOutside + 1);
        fonts.assign(pageStartFonts.end() - static_cast<std::ptrdiff_t>(keep), pageStartFonts.end());
    } else {
        // Without fonts, every font-changing block goes and the stored stack stays empty, so a
        // replay keeps the target layer's own font.
        for (const CScriptBlock& block : blocks)
            if (block.name() != "fontinit" && block.name() != "font" && block.name() != "/font")
                kept.push_back(block);
    }
    m_pages.push_back(std::move(page));
    m_fontStacks.push_back(std::move(fonts));
    m_blockLists.push_back(std::move(kept));
}

const IPageSink::FONT_STACK& CBackLog::pageFonts(int32_t page) const
{
    // at() throws std::out_of_range for a page outside the queues.
    return m_fontStacks.at(static_cast<size_t>(page));
}

const IPageSink::BLOCK_LIST& CBackLog::pageBlocks(int32_t page) const
{
    return m_blockLists.at(static_cast<size_t>(page));
}

CTextLayer::TWEEN_LIST& CBackLog::tweenList(TWEEN_LIST which)
{
    return m_tweenLists.at(static_cast<size_t>(which));
}

void CBackLog::clearPages()
{
    if (m_pageModeLayer) {
        m_pageModeLayer->clearNow();
        m_pageModeLayer.reset();
    }
    dropPageLayers();
    m_pages.clear();
    m_fontStacks.clear();
    m_blockLists.clear();
}

void CBackLog::renderPage(const FONT_STACK& fonts, const BLOCK_LIST& blocks, bool scrollMode, CLinkableTextLayer& target)
{
    // Works on a copy. In scroll mode each font's top is zeroed so that the text starts at the
    // layer's top.
    FONT_STACK stack = fonts;
    if (scrollMode)
        for (CFontProperty& font : stack)
            font.top = 0.0f;
    if (!stack.empty())
        target.setProperty(stack.back());
    // The bottom entry is never popped, so an unmatched /font leaves the start font in place.
    const auto pop = [&stack, &target] {
        if (stack.size() < 2)
            return;
        stack.pop_back();
        target.setProperty(stack.back());
    };
    bool inRuby = false;
    std::string rubyBase;
    std::string rubyText;
    for (const CScriptBlock& block : blocks) {
        const std::string& name = block.name();
        if (name == "print") {
            // Inside ruby, printed text gathers as the base and is emitted with its reading at
            // /ruby through addText.
            if (inRuby)
                rubyBase += block.param("data");
            else
                target.print(block.param("data"));
        } else if (name == "rt") {
            target.newLine(block.flag("omitblankline"));
        } else if (name == "font") {
            CFontProperty property = target.getProperty();
            CMessageFlow::applyFontParameters(property, block);
            if (scrollMode)
                property.top = 0.0f;
            // The property is pushed either way, so the matching /font pops it, but an excluded
            // font never reaches the target.
            if (!isSetAndOn(block, "exclude_backlog"))
                target.setProperty(property);
            stack.push_back(std::move(property));
        } else if (name == "/font") {
            pop();
        } else if (name == "ruby") {
            // A second ruby before /ruby is ignored and keeps the first reading.
            if (!inRuby) {
                inRuby = true;
                rubyBase.clear();
                rubyText = block.param("text");
            }
        } else if (name == "/ruby") {
            if (inRuby) {
                inRuby = false;
                target.addText(rubyBase, rubyText);
            }
        } else if (name == "voice") {
            CFontProperty property = target.getProperty();
            CMessageFlow::applyFontParameters(property, block);
            target.setProperty(property);
            stack.push_back(std::move(property));
            // The action runs inside the target's own update: it is alive.
            CLinkableTextLayer* layer = &target;
            // The block is captured by value, so the link's action keeps its own copy; it plays
            // the voice when a player is set, then enables the links again.
            target.beginLink([this, block, layer] {
                if (m_voicePlayer)
                    m_voicePlayer(block);
                layer->enableLinks();
            });
        } else if (name == "/voice") {
            target.endLink();
            pop();
        }
    }
    // Finishes the tweens and relays out, so the replayed page shows complete at once.
    target.finishTextTweensAndRelayout();
}

// --- page mode -----------------------------------------------------------

bool CBackLog::open()
{
    // Returns true, declining, when no layer has the configured name or no page exists. Otherwise
    // it shows the newest page with the down-in tweens.
    CMessageFlow::LAYER_PTR layer = m_messages ? m_messages->findLayer(m_settings.layer) : nullptr;
    if (!layer || m_pages.empty())
        return true;
    m_pageModeLayer = std::move(layer);
    m_displayedMin = pageCount() - 1;
    renderPage(m_fontStacks.back(), m_blockLists.back(), false, *m_pageModeLayer);
    m_pageModeLayer->applyTextTweens(m_tweenLists[TWEEN_DOWN_IN], true);
    return false;
}

bool CBackLog::step(bool back, bool forward)
{
    if (!m_pageModeLayer || m_pages.empty())
        return false;
    // The clamp keeps the index in range if the page count changed while a page was shown.
    const int32_t shown = std::clamp(m_displayedMin, 0, pageCount() - 1);
    // Back on the first page stays open without turning. Forward on the newest page returns false,
    // so the backlog ends, and neither flag keeps it open.
    if (back) {
        if (shown > 0)
            turnTo(shown - 1, m_tweenLists[TWEEN_DOWN_OUT], m_tweenLists[TWEEN_DOWN_IN]);
        return true;
    }
    if (forward) {
        if (shown >= pageCount() - 1)
            return false;
        turnTo(shown + 1, m_tweenLists[TWEEN_UP_OUT], m_tweenLists[TWEEN_UP_IN]);
    }
    return true;
}

void CBackLog::turnTo(int32_t page, const CTextLayer::TWEEN_LIST& out, const CTextLayer::TWEEN_LIST& in)
{
    // The out tweens clear the old text before the new page renders and its in tweens run.
    m_pageModeLayer->clear(out);
    m_displayedMin = page;
    const size_t index = static_cast<size_t>(page);
    renderPage(m_fontStacks[index], m_blockLists[index], false, *m_pageModeLayer);
    m_pageModeLayer->applyTextTweens(in, true);
}

void CBackLog::close()
{
    // In page mode, the shown text leaves with the up-out tweens and the layer is only released;
    // otherwise the page layers are dropped.
    if (m_pageModeLayer) {
        m_pageModeLayer->clear(m_tweenLists[TWEEN_UP_OUT]);
        m_pageModeLayer.reset();
        m_displayedMin = -1;
        return;
    }
    dropPageLayers();
}

// --- saved form ----------------------------------------------------------

void CBackLog::save(CSerializer& serializer) const
{
    // The deques are copied into vectors for writing; load reads these keys in the same order.
    serializer.write(KEY_PAGES, std::vector<CPage>(m_pages.begin(), m_pages.end()));
    serializer.write(KEY_FONT_STACKS, std::vector<FONT_STACK>(m_fontStacks.begin(), m_fontStacks.end()));
    serializer.write(KEY_BLOCK_LISTS, std::vector<BLOCK_LIST>(m_blockLists.begin(), m_blockLists.end()));
    serializer.write(KEY_DOWN_IN, toRecords(m_tweenLists[TWEEN_DOWN_IN]));
    serializer.write(KEY_DOWN_OUT, toRecords(m_tweenLists[TWEEN_DOWN_OUT]));
    serializer.write(KEY_UP_IN, toRecords(m_tweenLists[TWEEN_UP_IN]));
    serializer.write(KEY_UP_OUT, toRecords(m_tweenLists[TWEEN_UP_OUT]));
}

void CBackLog::load(CSerializer& serializer)
{
    std::vector<CPage> pages;
    std::vector<FONT_STACK> fonts;
    std::vector<BLOCK_LIST> blocks;
    serializer.read(KEY_PAGES, pages);
    serializer.read(KEY_FONT_STACKS, fonts);
    serializer.read(KEY_BLOCK_LISTS, blocks);
    // Broken data: the three queues must stay the same length, and no
    // more than the newest kMaxPages are kept.
    size_t count = std::min({ pages.size(), fonts.size(), blocks.size() });
    const size_t first = count > kMaxPages ? count - kMaxPages : 0;
    // clearPages also clears and releases an open page-mode layer before the loaded pages go in.
    clearPages();
    for (size_t i = first; i < count; ++i) {
        m_pages.push_back(std::move(pages[i]));
        m_fontStacks.push_back(std::move(fonts[i]));
        m_blockLists.push_back(std::move(blocks[i]));
    }
    const SAVE_KEY keys[] = { KEY_DOWN_IN, KEY_DOWN_OUT, KEY_UP_IN, KEY_UP_OUT };
    for (size_t i = 0; i < TWEEN_LIST_COUNT; ++i) {
        std::vector<CTweenInfoRecord> records;
        // A tween list whose read fails keeps its current contents.
        if (serializer.read(keys[i], records))
            m_tweenLists[i] = fromRecords(records);
    }
}

} // namespace velnora
