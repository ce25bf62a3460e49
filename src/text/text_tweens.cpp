// Clearing a page and the appearance tweens of characters and blocks.
#include "text/text_layer.h"

#include <algorithm>

namespace velnora {

namespace {

using CTweenInfo = CTextLayer::CTweenInfo;

// The laid-out value a tween of `param` moves on a character.
float charValue(const CTextLayer::COneChar& ch, int32_t param)
{
    // PARAM_ROTATE and any other value fall to the rotation; tweenObjects has already dropped
    // PARAM_NONE and out-of-range params.
    switch (param) {
    case CTweenInfo::PARAM_LEFT: return ch.x;
    case CTweenInfo::PARAM_TOP: return ch.y;
    case CTweenInfo::PARAM_ALPHA: return ch.alpha;
    case CTweenInfo::PARAM_XSCALE: return ch.xScale;
    case CTweenInfo::PARAM_YSCALE: return ch.yScale;
    default: return ch.rotate;
    }
}

// Like charValue, but alpha, scales and rotation come from the block's entire* fields, which move
// the whole block at once.
float blockValue(const CTextLayer::COneBlock& block, int32_t param)
{
    switch (param) {
    case CTweenInfo::PARAM_LEFT: return block.x;
    case CTweenInfo::PARAM_TOP: return block.y;
    case CTweenInfo::PARAM_ALPHA: return block.entireAlpha;
    case CTweenInfo::PARAM_XSCALE: return block.entireXScale;
    case CTweenInfo::PARAM_YSCALE: return block.entireYScale;
    default: return block.entireRotate;
    }
}

// A setter that writes `param` of the object while it lives.
template <class T>
CFloatTween::SETTER setterOf(const std::shared_ptr<T>& object, int32_t param)
{
    // Only a weak reference is held, so a tween never keeps a removed character or block alive;
    // once the object is gone each write does nothing.
    std::weak_ptr<T> weak = object;
    return [weak, param](float value) {
        const std::shared_ptr<T> o = weak.lock();
        if (!o)
            return;
        switch (param) {
        case CTweenInfo::PARAM_LEFT: o->setLeft(value); break;
        case CTweenInfo::PARAM_TOP: o->setTop(value); break;
        case CTweenInfo::PARAM_ALPHA: o->setAlpha(value); break;
        case CTweenInfo::PARAM_XSCALE: o->setXScale(value); break;
        case CTweenInfo::PARAM_YSCALE: o->setYScale(value); break;
        default: o->setRotate(value); break;
        }
    };
}

// The objects stay in place and only their order numbers are permuted, so a random-delay tween
// starts them in random order with the same set of delays.
template <class ORDER>
ORDER shuffled(const ORDER& order, std::mt19937& random)
{
    ORDER copy = order;
    std::vector<float> numbers;
    numbers.reserve(copy.size());
    for (const auto& entry : copy)
        numbers.push_back(entry.second);
    std::shuffle(numbers.begin(), numbers.end(), random);
    for (size_t i = 0; i < copy.size(); ++i)
        copy[i].second = numbers[i];
    return copy;
}

} // namespace

// Numbering restarts at 0 on each call, one step per base character in layout order. A block takes
// the number of its first base character, and its ruby spreads over that span: 3 base characters
// from 5 with 2 ruby give step 1.5 and ruby at 5 and 6.5. Blocks with no character, or whose first
// sequence is below first, are skipped.
void CTextLayer::collectTweenOrder(int32_t first, CHAR_ORDER& baseOrder, CHAR_ORDER& rubyOrder, BLOCK_ORDER& blockOrder)
{
    int32_t next = 0;
    for (const LINE_PTR& line : m_lines) {
        for (const BLOCK_PTR& block : line->blocks) {
            const CHAR_PTR& firstChar = !block->base.empty() ? block->base.front()
                : !block->ruby.empty() ? block->ruby.front() : nullptr;
            if (!firstChar || firstChar->sequence < first)
                continue;
            const int32_t start = next;
            blockOrder.emplace_back(block, static_cast<float>(start));
            for (const CHAR_PTR& ch : block->base)
                baseOrder.emplace_back(ch, static_cast<float>(next++));
            if (block->ruby.empty())
                continue;
            const float step = static_cast<float>(block->base.size()) / static_cast<float>(block->ruby.size());
            for (size_t i = 0; i < block->ruby.size(); ++i)
                rubyOrder.emplace_back(block->ruby[i], static_cast<float>(start) + step * static_cast<float>(i));
        }
    }
}

void CTextLayer::tweenObjects(const TWEEN_LIST& tweens, const CHAR_ORDER& chars, const BLOCK_ORDER& blocks, bool clearing)
{
    const CHAR_ORDER shuffledChars = shuffled(chars, m_random);
    const BLOCK_ORDER shuffledBlocks = shuffled(blocks, m_random);
    // With out false the value starts diff away and ends at the laid-out value; out reverses this.
    // Delay is info.delay times the order number (30 ms at order 4 waits 120 ms). Negative delays
    // and times become 0.
    const auto start = [&](CFloatTween::SETTER setter, const CTweenInfo& info, float value, float order) {
        const double from = info.out ? value : value + info.diff;
        const double to = info.out ? value + info.diff : value;
        const double delay = std::max(0.0, static_cast<double>(info.delay) * order);
        auto tween = std::make_unique<CFloatTween>(std::move(setter), from, to,
                                                   static_cast<uint32_t>(std::max(info.time, 0)));
        tween->setEase(info.ease).setDelay(static_cast<uint32_t>(delay));
        // Waiting characters show the start value, not the finished one.
        tween->write(from);
        // Outgoing tweens are counted as clearing ones even when started by applyTextTweens.
        const CTweenTable::ID id = m_tweenTable->registerTween(std::move(tween));
        (clearing || info.out ? m_clearTweens : m_textTweens).push_back(id);
    };
    for (const CTweenInfo& info : tweens) {
        if (info.param < CTweenInfo::PARAM_LEFT || info.param >= CTweenInfo::PARAM_NONE)
            continue;
        // Entire tweens move each block once; the others move each character that has a glyph.
        if (info.entire) {
            for (const auto& [block, order] : info.randomDelay ? shuffledBlocks : blocks)
                start(setterOf(block, info.param), info, blockValue(*block, info.param), order);
            continue;
        }
        for (const auto& [ch, order] : info.randomDelay ? shuffledChars : chars)
            if (ch->hasGlyph())
                start(setterOf(ch, info.param), info, charValue(*ch, info.param), order);
    }
}

void CTextLayer::applyTextTweens(const TWEEN_LIST& tweens, bool keepOrder)
{
    // Positions must be final before they are read as tween targets. Without keepOrder every
    // character is tweened again from order 0; with it, only characters whose sequence is at least
    // m_tweenedIndex.
    finalizeLayout();
    if (!keepOrder)
        m_tweenedIndex = 0;
    CHAR_ORDER base;
    CHAR_ORDER ruby;
    BLOCK_ORDER blocks;
    collectTweenOrder(m_tweenedIndex, base, ruby, blocks);
    // Ruby joins the base list; its order numbers overlap the base ones, so ruby moves alongside
    // its base text.
    base.insert(base.end(), ruby.begin(), ruby.end());
    tweenObjects(tweens, base, blocks, false);
    m_tweenedIndex = m_charCount;
}

void CTextLayer::finishAll(CTweenTable& table, std::vector<CTweenTable::ID>& ids)
{
    // Finishing may run completion actions that start other tweens.
    const std::vector<CTweenTable::ID> running = std::move(ids);
    // A moved-from vector is in an unspecified state; clearing it leaves the list empty.
    ids.clear();
    for (CTweenTable::ID id : running)
        (void)table.finishById(id); // a tween that ended meanwhile needs nothing
}

bool CTextLayer::pruneDone(CTweenTable& table, std::vector<CTweenTable::ID>& ids)
{
    // Drops ids the table no longer holds and float tweens that are done; a tween of another type
    // stays until the table forgets it. True once no id is left.
    std::erase_if(ids, [&](CTweenTable::ID id) {
        const ITween* tween = table.find(id);
        if (!tween)
            return true;
        const auto* floatTween = dynamic_cast<const CFloatTween*>(tween);
        return floatTween && floatTween->isDone();
    });
    return ids.empty();
}

void CTextLayer::finishTextTweens()
{
    finishAll(*m_tweenTable, m_textTweens);
}

void CTextLayer::finishTextTweensAndRelayout()
{
    finishTextTweens();
    m_layoutFinal = false;
    finalizeLayout();
}

bool CTextLayer::areTextTweensDone()
{
    return pruneDone(*m_tweenTable, m_textTweens);
}

bool CTextLayer::areClearTweensDone()
{
    return pruneDone(*m_tweenTable, m_clearTweens);
}

void CTextLayer::clear(const TWEEN_LIST& tweens)
{
    // Both running tween sets are finished so no earlier tween keeps writing into this page, and
    // an older clearing page is dropped. With tweens, all characters are numbered from 0 and the
    // lines move to m_clearingLines while their clearing tweens run; otherwise they are discarded.
    if (hasChars()) {
        finishAll(*m_tweenTable, m_textTweens);
        finishAll(*m_tweenTable, m_clearTweens);
        m_clearingLines.clear();
        if (!tweens.empty()) {
            finalizeLayout();
            CHAR_ORDER base;
            CHAR_ORDER ruby;
            BLOCK_ORDER blocks;
            collectTweenOrder(0, base, ruby, blocks);
            base.insert(base.end(), ruby.begin(), ruby.end());
            tweenObjects(tweens, base, blocks, true);
            m_clearingLines = std::move(m_lines);
        }
    }
    // A fresh first line; if an indent is still open, its innermost position becomes the spacer so
    // the indent carries over.
    m_lines.clear();
    m_charCount = 0;
    m_tweenedIndex = 0;
    m_lineIndex = 0;
    m_lineTop = 0.0f;
    m_layoutFinal = false;
    m_lines.push_back(createLine());
    if (!m_indentPositions.empty())
        addIndentSpacer(currentLine(), m_indentPositions.back());
}

void CTextLayer::clearNow()
{
    // An empty tween list removes the text at once.
    clear({});
}

} // namespace velnora
