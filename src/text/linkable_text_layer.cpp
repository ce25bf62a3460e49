/*
 * Adds clickable links to a text layer. beginLink or beginColorLink opens a COneLink and sets the
 * link type; while it is open, createChar builds each character's highlight and installs its mouse
 * handlers, and placeBlock adds placed characters to the newest link until endLink or
 * finalizeLayout closes it. The handlers only set a character's over and clicked flags; each frame
 * prepareContent calls every link's update, which turns those flags into hoverOn and hoverOff
 * calls or, after a click, disables all links and runs the action. Highlight characters keep their
 * pulse tween in the shared tween table, referenced through state.
 */
#include "text/linkable_text_layer.h"

#include <cmath>

namespace velnora {

using CLinkableOneChar = CLinkableTextLayer::CLinkableOneChar;

namespace {

// The pulse swings highlight opacity linearly from 0 up to kPulseAlpha and back, each swing
// lasting kPulseTime in the tween table's time units.
constexpr float kPulseAlpha = 0.5f;
constexpr uint32_t kPulseTime = 500;

} // namespace

// --- CLinkableOneChar -----------------------------------------------------

CLinkableOneChar::CLinkableOneChar(int32_t sequence, uint16_t code, bool isRuby, CTweenTable* tweens)
    : COneChar(sequence, code, isRuby)
    , m_tweens(tweens)
{
}

CLinkableOneChar::~CLinkableOneChar()
{
    // A pulse runs for ever: it must not outlive the character.
    if (kind == LINK_HIGHLIGHT)
        cancelPulse();
}

// The copy keeps kind but has no highlight and a state of 0, so it runs no pulse; copyCharTo
// copies the drawing properties only when asked.
std::shared_ptr<IDisplayObject> CLinkableOneChar::clone(bool copyProperties)
{
    // The highlight's handlers belong to this character: the copy has none.
    auto copy = std::make_shared<CLinkableOneChar>(sequence, code, isRuby, m_tweens);
    if (copyProperties)
        copyCharTo(*copy);
    copy->kind = kind;
    return copy;
}

IDisplayObject* CLinkableOneChar::highlightObject() const
{
    // Null both when there is no highlight and when its layer is not a display object.
    return dynamic_cast<IDisplayObject*>(highlight.get());
}

void CLinkableOneChar::cancelPulse()
{
    // state holds the tween's id + 1 so that 0 means none.
    if (state != 0 && m_tweens)
        (void)m_tweens->cancelById(static_cast<CTweenTable::ID>(state - 1)); // may have ended already
    // Cleared even without a tween table, so no stale id is kept afterwards.
    state = 0;
}

void CLinkableOneChar::enableLink()
{
    // Without a highlight nothing receives the mouse events, so the character cannot be clicked.
    if (!highlight)
        return;
    // The handlers capture the raw this pointer; disableLink replaces them with null.
    highlight->setEventHandler(ILayer::EVENT_CLICK, [this] { onClick(); });
    highlight->setEventHandler(ILayer::EVENT_ROLLOVER, [this] { onRollOver(); });
    highlight->setEventHandler(ILayer::EVENT_ROLLOUT, [this] { onRollOut(); });
}

void CLinkableOneChar::disableLink()
{
    // Clearing the flags discards any click or hover still waiting for the next update.
    clicked = 0;
    over = 0;
    if (kind == LINK_HIGHLIGHT)
        cancelPulse();
    if (!highlight)
        return;
    // Hides the box at once, since the pulse that was setting its alpha is gone.
    if (kind == LINK_HIGHLIGHT)
        if (IDisplayObject* object = highlightObject())
            object->setAlpha(0.0f);
    for (int32_t event : { ILayer::EVENT_CLICK, ILayer::EVENT_ROLLOVER, ILayer::EVENT_ROLLOUT })
        highlight->setEventHandler(event, nullptr);
}

void CLinkableOneChar::hoverOn()
{
    if (kind != LINK_HIGHLIGHT) {
        // For coloured links state only marks hovering; drawContent uses it to swap the glyph for
        // the coloured copy.
        state = 1;
        return;
    }
    // Cancelling first keeps at most one pulse per character when hover starts again.
    cancelPulse();
    if (!highlight || !m_tweens)
        return;
    // The tween holds only a weak pointer, so it does nothing once the highlight layer is gone.
    std::weak_ptr<ILayer> weak = highlight;
    auto pulse = std::make_unique<CFloatTween>(
        [weak](float value) {
            if (const auto layer = weak.lock())
                if (auto* object = dynamic_cast<IDisplayObject*>(layer.get()))
                    object->setAlpha(value);
        },
        0.0, kPulseAlpha, kPulseTime);
    pulse->setEase(EASE_LINEAR).setYoyo(CFloatTween::FOREVER);
    // The table id is stored plus one: id 0 gives state 1, and cancelPulse and hoverOff subtract
    // the one.
    state = static_cast<int32_t>(m_tweens->registerTween(std::move(pulse))) + 1;
}

void CLinkableOneChar::hoverOff()
{
    if (kind != LINK_HIGHLIGHT) {
        state = 0;
        return;
    }
    // With no pulse registered there is no swing to end.
    if (state == 0 || !m_tweens)
        return;
    // End the current swing at alpha 0: one more cycle when still rising.
    if (auto* pulse = dynamic_cast<CFloatTween*>(m_tweens->find(static_cast<CTweenTable::ID>(state - 1))))
        pulse->setYoyo(pulse->isReversed() ? 0 : 1);
}

void CLinkableOneChar::prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags)
{
    // The highlight gets the same world matrix and alpha as the glyph, so it stays over it.
    COneChar::prepareContent(world, alpha, changeFlags);
    if (IDisplayObject* object = highlightObject())
        object->update(world, alpha);
}

void CLinkableOneChar::drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags)
{
    // Highlight links draw the glyph and then the box over it; coloured links draw only the glyph
    // when not hovered and only the coloured copy when hovered.
    const bool colored = kind == LINK_COLORED;
    if (!(colored && state == 1))
        COneChar::drawContent(world, alpha, changeFlags);
    if (colored && state == 0)
        return;
    if (IDisplayObject* object = highlightObject())
        object->draw(world, alpha);
}

// --- COneLink -------------------------------------------------------------

void CLinkableTextLayer::COneLink::update()
{
    // One character being over or clicked counts for the whole link.
    bool anyOver = false;
    bool anyClicked = false;
    for (CLinkableOneChar* ch : chars) {
        anyOver = anyOver || ch->over;
        anyClicked = anyClicked || ch->clicked;
        // Clicks are consumed each frame; over stays set until a roll-out event.
        ch->clicked = 0;
    }
    // A click takes precedence over hover changes in the same frame.
    if (anyClicked) {
        owner->disableLinks();
        hovered = false;
        // The action may clear the page and with it this link.
        const ACTION run = action;
        if (run)
            run();
        return;
    }
    // hoverOn and hoverOff run only when the link's hover state changes, not every frame.
    if (!hovered && anyOver) {
        for (CLinkableOneChar* ch : chars)
            ch->hoverOn();
        hovered = true;
    } else if (hovered && !anyOver) {
        for (CLinkableOneChar* ch : chars)
            ch->hoverOff();
        hovered = false;
    }
}

// --- CLinkableTextLayer ---------------------------------------------------

std::shared_ptr<IDisplayObject> CLinkableTextLayer::clone(bool copyProperties)
{
    // Without copyProperties the copy is an empty layer sharing the renderers and tween table.
    auto copy = std::make_shared<CLinkableTextLayer>(getFontRenderer(), getRenderer(), tweenTable());
    if (!copyProperties)
        return copy;
    copyPropertiesTo(*copy);
    copyTextLayerTo(*copy);
    copy->m_linkType = m_linkType;
    copy->m_linkColors = m_linkColors;
    // The links move to the copy and the source is left with none and outside any link, so a link
    // never belongs to two layers.
    copy->m_links = std::move(m_links);
    copy->m_inLink = m_inLink;
    // A click must disable the links of the layer that now holds them.
    for (const LINK_PTR& link : copy->m_links)
        link->owner = copy.get();
    m_links.clear();
    m_inLink = false;
    return copy;
}

void CLinkableTextLayer::prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags)
{
    CTextLayer::prepareContent(world, alpha, changeFlags);
    // A copy: an action may clear the page.
    const std::vector<LINK_PTR> links = m_links;
    // Each shared_ptr in the copy keeps its link alive while that link's update runs.
    for (const LINK_PTR& link : links)
        link->update();
}

bool CLinkableTextLayer::placeBlock(const BLOCK_PTR& block)
{
    // Only when the base placement returns false and a link is open are the block's characters
    // added.
    if (CTextLayer::placeBlock(block))
        return true;
    if (!m_inLink || m_links.empty())
        return false;
    COneLink& link = *m_links.back();
    // Base and ruby characters both join the link; characters of any other class are skipped.
    for (const auto* list : { &block->base, &block->ruby })
        for (const CHAR_PTR& ch : *list)
            if (auto* linkable = dynamic_cast<CLinkableOneChar*>(ch.get()))
                link.chars.push_back(linkable);
    return false;
}

void CLinkableTextLayer::clear(const TWEEN_LIST& tweens)
{
    // Links are dropped together with the text, since chars holds raw pointers to the layer's
    // characters.
    CTextLayer::clear(tweens);
    m_links.clear();
    m_inLink = false;
}

void CLinkableTextLayer::makeHighlight(CLinkableOneChar& ch)
{
    const std::shared_ptr<IGraphicsRenderer>& renderer = getRenderer();
    if (!renderer)
        return;
    const CFontProperty& p = getProperty();
    std::shared_ptr<ILayer> layer;
    if (ch.kind == LINK_HIGHLIGHT) {
        // The box covers the character plus its spacing: base size 24 with spaceMiddle 2 and
        // spaceBottom 4 gives height 30; ruby uses rubySize plus spaceTop.
        const float h = ch.isRuby ? p.rubySize + p.spaceTop : p.size + p.spaceMiddle + p.spaceBottom;
        std::shared_ptr<ISurface> box = renderer->createSurface();
        // A nonzero result from create is treated as failure and leaves the character without a
        // highlight.
        if (!box || box->create(static_cast<int32_t>(std::ceil(ch.width)), static_cast<int32_t>(std::ceil(h)),
                                ISurface::FORMAT_A8R8G8B8))
            return;
        box->fill(0xFFFFFFFFu);
        layer = renderer->createLayer();
        auto* object = dynamic_cast<IDisplayObject*>(layer.get());
        if (!object)
            return;
        layer->setSurface(std::move(box));
        // Raised by the spacing above the character so the box starts at the top of that space; it
        // starts invisible and is added onto what lies beneath.
        object->setTop(-(ch.isRuby ? p.spaceTop : p.spaceMiddle));
        object->setAlpha(0.0f);
        object->setLayerMode(LAYER_MODE_ADD);
    } else {
        const std::shared_ptr<CFontRenderer>& fonts = getFontRenderer();
        if (!fonts)
            return;
        const CFontRenderer::CClippedSurface cell
            = fonts->renderGlyph(ch.code, m_linkColors[0], m_linkColors[1], m_linkColors[2]);
        if (cell.empty())
            return;
        layer = renderer->createLayer();
        auto* object = dynamic_cast<IDisplayObject*>(layer.get());
        if (!object)
            return;
        layer->setSurface(cell.surface);
        object->setClip(cell.rect);
        // The anchor is the centre of the clipped glyph cell.
        object->setAnchorX(cell.rect.width * 0.5f);
        object->setAnchorY(cell.rect.height * 0.5f);
        object->setLayerMode(p.layerMode);
    }
    ch.highlight = std::move(layer);
}

CTextLayer::CHAR_PTR CLinkableTextLayer::createChar(uint16_t code, bool isRuby)
{
    // The sequence number is the count of characters so far, and kind follows the current link
    // type even outside a link.
    auto ch = std::make_shared<CLinkableOneChar>(getCharCount(), code, isRuby, &tweenTable());
    initChar(*ch, isRuby);
    ch->kind = m_linkType;
    // Only characters created inside an open link get a highlight and handlers.
    if (m_inLink) {
        makeHighlight(*ch);
        ch->enableLink();
    }
    return ch;
}

void CLinkableTextLayer::finalizeLayout()
{
    // An unclosed link is closed before the base finishes the layout.
    if (m_inLink)
        endLink();
    CTextLayer::finalizeLayout();
}

void CLinkableTextLayer::beginLink(ACTION action)
{
    // Opening a link closes the previous one, so links never nest.
    if (m_inLink)
        endLink();
    m_linkType = LINK_HIGHLIGHT;
    m_links.push_back(std::make_shared<COneLink>(this, std::move(action)));
    m_inLink = true;
}

void CLinkableTextLayer::beginColorLink(ACTION action, const COLORS& colors)
{
    if (m_inLink)
        endLink();
    m_linkType = LINK_COLORED;
    m_linkColors = colors;
    // resize pads or truncates to three: {0xFF0000} becomes {0xFF0000, 0, 0}, and a fourth entry
    // is dropped.
    m_linkColors.resize(3, 0);
    m_links.push_back(std::make_shared<COneLink>(this, std::move(action)));
    m_inLink = true;
}

void CLinkableTextLayer::endLink()
{
    // Only stops adding characters; the link and its handlers stay.
    m_inLink = false;
}

void CLinkableTextLayer::enableLinks()
{
    // Re-installs the handlers on every link character, e.g. after a click disabled them.
    for (const LINK_PTR& link : m_links)
        for (CLinkableOneChar* ch : link->chars)
            ch->enableLink();
}

void CLinkableTextLayer::disableLinks()
{
    // Called from COneLink::update on a click, so every link of the layer stops at once.
    for (const LINK_PTR& link : m_links)
        for (CLinkableOneChar* ch : link->chars)
            ch->disableLink();
}

} // namespace velnora
