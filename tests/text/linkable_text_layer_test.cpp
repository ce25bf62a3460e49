// Links in message text: hover pulses and coloured glyphs through a mouse
// the test moves, clicks that disable every link of the layer, and links
// that end with the page.
#include "text_fixture.h"

namespace velnora::test {
namespace {

using CLinkableOneChar = CLinkableTextLayer::CLinkableOneChar;

// Base characters sit 8 pixels below the line top (the ruby size) and are
// 16 wide: the middle of character i.
TPointF charMiddle(int i)
{
    // x is 16*i + 8 and y is 16. For i = 2 that is (40, 16): the centre of the third 16-pixel
    // cell, inside glyph rows 8 to 24.
    return TPointF(16.0f * static_cast<float>(i) + 8.0f, 16.0f);
}

class CLinkTest : public CTextTest {
protected:
    // decided is true for exactly one frame, so the layer sees a single click. Clearing it
    // afterwards stops later frames from clicking again.
    void click(CTextLayer& layer, int i)
    {
        m_mouse->pos = charMiddle(i);
        m_mouse->decided = true;
        frame(layer);
        m_mouse->decided = false;
    }
};

TEST_F(CLinkTest, PulseFollowsTheMouseOverTheWholeLink)
{
    // Ten columns by two rows of 16-pixel glyphs with 8-pixel ruby gives a 160 by 48 box.
    auto layer = makeLayer(10, 2);
    layer->beginLink([] { });
    layer->print("あい");
    layer->endLink();
    layer->print("う");
    frame(*layer);
    // The link holds only "あい". "う" is printed after endLink and stays outside it.
    const auto& link = *layer->getLinks().at(0);
    ASSERT_EQ(link.chars.size(), 2u);
    CLinkableOneChar& first = *link.chars[0];
    ASSERT_NE(first.highlight, nullptr);
    // The highlight cell matches the 16 by 16 glyph and is drawn additively over it.
    EXPECT_EQ(first.highlightObject()->getWidth(), 16.0f);
    EXPECT_EQ(first.highlightObject()->getHeight(), 16.0f);
    EXPECT_EQ(first.highlightObject()->getLayerMode(), LAYER_MODE_ADD);
    // Characters outside the link get no highlight.
    auto* plain = dynamic_cast<CLinkableOneChar*>(layer->getLines()[0]->blocks[2]->base[0].get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->highlight, nullptr);

    m_mouse->pos = charMiddle(0);
    frame(*layer);
    EXPECT_TRUE(link.hovered);
    // Hovering starts a pulse with a non-zero state. The value is kept to show that moving inside
    // the link does not restart it.
    const int32_t pulse = first.state;
    EXPECT_NE(pulse, 0);
    for (int i = 0; i < 10; ++i)
        frame(*layer);
    // Ten frames into the pulse, the highlight alpha lies above 0 and at most 0.5.
    EXPECT_GT(first.highlightObject()->getAlpha(), 0.0f);
    EXPECT_LE(first.highlightObject()->getAlpha(), 0.5f);

    // Within the link the pulse goes on.
    m_mouse->pos = charMiddle(1);
    frame(*layer);
    EXPECT_TRUE(link.hovered);
    EXPECT_EQ(first.state, pulse);

    // (300, 300) lies outside the 160 by 48 layer, so the link loses hover.
    m_mouse->pos = TPointF(300.0f, 300.0f);
    frame(*layer);
    EXPECT_FALSE(link.hovered);
    // Seventy 16 ms frames let the fade-out reach alpha 0 and drop its tween from the table.
    for (int i = 0; i < 70; ++i)
        frame(*layer);
    EXPECT_EQ(first.highlightObject()->getAlpha(), 0.0f);
    EXPECT_EQ(m_tweens.size(), 0u);
}

TEST_F(CLinkTest, ClickDisablesEveryLinkUntilEnabled)
{
    auto layer = makeLayer(10, 2);
    int first = 0;
    int second = 0;
    layer->beginLink([&] { ++first; });
    layer->print("あい");
    // Opening a link while another is open closes the first, so each link gets exactly two
    // characters.
    layer->beginLink([&] { ++second; }); // ends the first
    layer->print("うえ");
    layer->endLink();
    ASSERT_EQ(layer->getLinks().size(), 2u);
    EXPECT_EQ(layer->getLinks()[0]->chars.size(), 2u);
    EXPECT_EQ(layer->getLinks()[1]->chars.size(), 2u);
    frame(*layer);

    // Character 2 is "う", inside the second link. Its action runs once, and then the click
    // handlers of every character in every link are gone.
    click(*layer, 2);
    EXPECT_EQ(second, 1);
    for (const auto& link : layer->getLinks())
        for (CLinkableOneChar* ch : link->chars)
            EXPECT_FALSE(ch->highlight->getEventHandler(ILayer::EVENT_CLICK));

    // With handlers removed, clicks on both links change neither counter.
    click(*layer, 0);
    click(*layer, 3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // enableLinks restores the handlers of every link of the layer, so the first link reacts
    // again.
    layer->enableLinks();
    click(*layer, 0);
    EXPECT_EQ(first, 1);
}

TEST_F(CLinkTest, ActionMayClearThePage)
{
    auto layer = makeLayer(10, 2);
    int runs = 0;
    // The action clears the page from inside its own click handler. The extra frame afterwards
    // shows the layer keeps running with no links left.
    layer->beginLink([&] {
        ++runs;
        layer->clearNow();
    });
    layer->print("あ");
    frame(*layer);
    click(*layer, 0);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(layer->getLinks().empty());
    frame(*layer);
}

TEST_F(CLinkTest, ColouredLinkSwapsTheGlyphWhileHovered)
{
    auto layer = makeLayer(10, 2);
    layer->beginColorLink([] { }, { 0xFF0000 });
    layer->print("あ");
    layer->endLink();
    // The one colour given fills the first of three entries, and the rest are 0 (black shadow and
    // outline).
    EXPECT_EQ(layer->getLinkColors(), CLinkableTextLayer::COLORS({ 0xFF0000, 0, 0 }));
    CLinkableOneChar& ch = *layer->getLinks().at(0)->chars.at(0);
    ASSERT_NE(ch.highlight, nullptr);
    // The coloured glyph is drawn into another cell of the page surface, so its clip differs from
    // the plain glyph's rect.
    const TRectF normal = ch.glyph.rect;
    const TRectF coloured = ch.highlightObject()->getClip();
    ASSERT_NE(normal, coloured);

    // The coloured cell: red text; shadow and outline black.
    const ISurface& page = *ch.highlight->getSurface();
    bool red = false;
    for (int y = 0; y < static_cast<int>(coloured.height); ++y) {
        for (int x = 0; x < static_cast<int>(coloured.width); ++x) {
            const auto p = static_cast<uint32_t>(page.getPixel(TPointI(static_cast<int32_t>(coloured.left) + x,
                                                                      static_cast<int32_t>(coloured.top) + y)));
            // Only fully opaque pixels are checked, so blended edge pixels cannot decide the
            // colour.
            if ((p >> 24) == 0xFF)
                red = red || (p & 0xFFFFFF) == 0xFF0000;
        }
    }
    EXPECT_TRUE(red);

    // Collects the clip of each recorded draw, then empties the record so every frame is checked
    // on its own.
    const auto drawnClips = [&] {
        std::vector<TRectF> clips;
        for (const auto& draw : m_renderer->draws)
            clips.push_back(draw.state.clip);
        m_renderer->draws.clear();
        return clips;
    };
    frame(*layer);
    EXPECT_EQ(drawnClips(), std::vector<TRectF>({ normal }));
    m_mouse->pos = charMiddle(0);
    frame(*layer);
    // While hovered, a coloured link's state is 1 and only the coloured cell is drawn in place of
    // the plain one.
    EXPECT_EQ(ch.state, 1);
    EXPECT_EQ(drawnClips(), std::vector<TRectF>({ coloured }));
    m_mouse->pos = TPointF(300.0f, 300.0f);
    frame(*layer);
    EXPECT_EQ(drawnClips(), std::vector<TRectF>({ normal }));
}

TEST_F(CLinkTest, LinkEndsWithThePage)
{
    // Five columns by two rows hold ten characters. print returns -2 and sets rest to the
    // unprinted "さし".
    auto layer = makeLayer(5, 2);
    layer->beginLink([] { });
    std::string_view rest;
    EXPECT_EQ(layer->print("あいうえおかきくけこさし", &rest), -2);
    EXPECT_EQ(layer->getLinks().at(0)->chars.size(), 10u);
    // clearNow drops the links and ends the open link, so the rest prints as plain text with no
    // highlight.
    layer->clearNow();
    EXPECT_TRUE(layer->getLinks().empty());
    EXPECT_FALSE(layer->isInLink());
    layer->print(rest);
    auto* ch = dynamic_cast<CLinkableOneChar*>(layer->getLines()[0]->blocks[0]->base[0].get());
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->highlight, nullptr);
}

TEST_F(CLinkTest, LayoutPassEndsAnOpenLink)
{
    auto layer = makeLayer(10, 2);
    layer->beginLink([] { });
    layer->print("あ");
    // A frame's layout pass closes a link left open, so "い" printed afterwards is not added to it.
    frame(*layer);
    EXPECT_FALSE(layer->isInLink());
    layer->print("い");
    EXPECT_EQ(layer->getLinks().at(0)->chars.size(), 1u);
}

TEST_F(CLinkTest, RubyCharactersJoinTheLinkAfterTheBase)
{
    auto layer = makeLayer(10, 2);
    layer->beginLink([] { });
    // The base character joins the link first, then each of its two ruby characters, for three in
    // all.
    layer->addText("愛", "あい");
    const auto& chars = layer->getLinks().at(0)->chars;
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_FALSE(chars[0]->isRuby);
    EXPECT_TRUE(chars[1]->isRuby);
    // A ruby highlight covers the ruby size above the character.
    EXPECT_EQ(chars[1]->highlightObject()->getHeight(), 8.0f);
}

TEST_F(CLinkTest, CloneTakesTheLinks)
{
    auto layer = makeLayer(10, 2);
    int runs = 0;
    layer->beginLink([&] { ++runs; });
    layer->print("あ");
    layer->endLink();
    // clone(true) moves the links to the copy and points their owner at it. The original keeps the
    // same lines but no links.
    auto copy = std::dynamic_pointer_cast<CLinkableTextLayer>(layer->clone(true));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(layer->getLinks().empty());
    ASSERT_EQ(copy->getLinks().size(), 1u);
    EXPECT_EQ(copy->getLinks()[0]->owner, copy.get());
    EXPECT_EQ(lineTexts(*copy), lineTexts(*layer));
    frame(*copy);
    click(*copy, 0);
    EXPECT_EQ(runs, 1);
    // Clicking in the copy runs the moved action and disables the copy's links, just as in the
    // original.
    EXPECT_FALSE(copy->getLinks()[0]->chars[0]->highlight->getEventHandler(ILayer::EVENT_CLICK));
}

} // namespace
} // namespace velnora::test
