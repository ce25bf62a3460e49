/*
 * Tests a single CLayer on its own, away from any tree: its size and bottom edge, mask checks, raw
 * change flags, the state handed to the renderer on draw, hit testing by pixel, threshold, clip
 * and color key, and mouse and drag events. The fixture wraps a fake renderer and fake mouse, and
 * records handler names in the order they fire. frame() runs one update at a given mouse position,
 * then clears the drawn flags and settles the mouse. Tests that need a click set decided again
 * before each such frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/layer.h"
#include "display_fakes.h"

namespace velnora {
namespace {

using test::CFakeMouse;
using test::CFakeRenderer;
using test::makeSurface;

struct LayerFixture : ::testing::Test {
    std::shared_ptr<CFakeRenderer> renderer = std::make_shared<CFakeRenderer>();
    std::shared_ptr<CFakeMouse> mouse = std::make_shared<CFakeMouse>();
    std::shared_ptr<CLayer> layer = std::make_shared<CLayer>(renderer, mouse);
    std::vector<std::string> fired;

    // The handler captures the fixture and a name literal, so fired shows which events ran and in
    // what order.
    void handle(int32_t kind, const char* name)
    {
        layer->setEventHandler(kind, [this, name] { fired.push_back(name); });
    }
    // One frame of update with the mouse at (x, y).
    void frame(float x, float y)
    {
        mouse->pos = { x, y };
        layer->update(CMatrix2D(), 1.0f);
        layer->clearDrawnFlags();
        mouse->settle();
    }
};

// Width is 0 with no surface. A 40 by 30 surface gives a bottom of 0 + 30 - 1 = 29. A clip with
// either side 0 is ignored, so the whole surface is used; otherwise the clip's size is the layer's
// size.
TEST_F(LayerFixture, SizeIsTheClipOrTheSurface)
{
    EXPECT_EQ(layer->getWidth(), 0.0f);
    layer->setSurface(makeSurface(40, 30));
    EXPECT_EQ(layer->getWidth(), 40.0f);
    EXPECT_EQ(layer->getBottom(), 29.0f);
    layer->setClip(TRectF(5, 5, 10, 0)); // one side 0: whole surface
    EXPECT_EQ(layer->getWidth(), 40.0f);
    layer->setClip(TRectF(5, 5, 10, 8));
    EXPECT_EQ(layer->getWidth(), 10.0f);
    EXPECT_EQ(layer->getHeight(), 8.0f);
}

// setMask accepts only an FORMAT_A8 surface matching the current surface's size. Any rejected mask
// leaves the mask cleared, and setting a new surface drops an accepted mask.
TEST_F(LayerFixture, MaskMustBeEightBitOfTheSurfaceSize)
{
    const auto mask = makeSurface(40, 30, 0xff, ISurface::FORMAT_A8);
    layer->setMask(mask);
    EXPECT_EQ(layer->getMask(), nullptr) << "no surface yet";
    layer->setSurface(makeSurface(40, 30));
    layer->setMask(makeSurface(40, 30));
    EXPECT_EQ(layer->getMask(), nullptr) << "32-bit mask";
    layer->setMask(makeSurface(41, 30, 0, ISurface::FORMAT_A8));
    EXPECT_EQ(layer->getMask(), nullptr) << "wrong size";
    layer->setMask(mask);
    EXPECT_EQ(layer->getMask(), mask);
    layer->setMask(nullptr);
    EXPECT_EQ(layer->getMask(), nullptr);
    layer->setMask(mask);
    layer->setSurface(makeSurface(40, 30));
    EXPECT_EQ(layer->getMask(), nullptr) << "a new surface drops the mask";
}

// In color-key mode a new surface raises both CHANGE_CONTENT and CHANGE_COLORKEY. A draw followed
// by clearDrawnFlags returns the flags to 0. A new key raises only CHANGE_COLORKEY, and a mask
// transition raises CHANGE_CONTENT.
TEST_F(LayerFixture, SurfaceInColorKeyModeRaisesTheKeyBit)
{
    layer->setLayerMode(LAYER_MODE_COLORKEY);
    layer->draw(CMatrix2D(), 1.0f);
    layer->clearDrawnFlags();
    layer->setSurface(makeSurface(2, 2));
    EXPECT_EQ(layer->getRawChangeFlags(), CHANGE_CONTENT | CHANGE_COLORKEY);
    layer->draw(CMatrix2D(), 1.0f);
    layer->clearDrawnFlags();
    EXPECT_EQ(layer->getRawChangeFlags(), 0u);
    layer->setColorKey(0x00ff00);
    EXPECT_EQ(layer->getRawChangeFlags(), CHANGE_COLORKEY);
    layer->setMaskTransition(10, 20);
    EXPECT_TRUE(layer->getRawChangeFlags() & CHANGE_CONTENT);
}

// Every setter ends up in the one CLayerDrawState passed to the renderer. Alpha 1.5 arrives
// clamped to 1.0, and setMaskTransition(12, 34) arrives as vague 12 and step 34.
TEST_F(LayerFixture, DrawHandsTheStateToTheRenderer)
{
    layer->setSurface(makeSurface(8, 8));
    layer->setLeft(3);
    layer->setNegative(true);
    layer->setColorMultiply(0xffffff);
    layer->setClip(TRectF(1, 1, 4, 4));
    layer->setMaskTransition(12, 34);
    layer->setAlpha(1.5f); // an overshooting tween
    layer->draw(CMatrix2D(), 1.0f);
    ASSERT_EQ(renderer->draws.size(), 1u);
    const CLayerDrawState& s = renderer->draws[0].state;
    EXPECT_EQ(s.world.tx, 3.0f);
    EXPECT_EQ(s.alpha, 1.0f);
    EXPECT_TRUE(s.negative);
    EXPECT_EQ(s.colorMultiply, 0xffffffu);
    EXPECT_EQ(s.clip, TRectF(1, 1, 4, 4));
    EXPECT_EQ(s.vague, 12);
    EXPECT_EQ(s.step, 34);
    EXPECT_TRUE(s.changeFlags & CHANGE_CONTENT);
}

TEST_F(LayerFixture, NothingIsDrawnWithoutASurface)
{
    layer->draw(CMatrix2D(), 1.0f);
    EXPECT_TRUE(renderer->draws.empty());
}

// Both scale and rotation turn about the anchor (10, 5), so the centre stays at (110, 105). The 40
// by 20 scaled rect, turned 90 degrees, becomes 20 wide and 40 tall. The update builds the matrix
// the hit test uses.
TEST_F(LayerFixture, HitTestUnderRotationAndScale)
{
    // 20x10 layer at (100, 100), scaled 2x about its centre, turned 90 degrees:
    // centre (110, 105), it covers x 100..120, y 85..125 in picture coordinates.
    layer->setSurface(makeSurface(20, 10));
    layer->setLeft(100);
    layer->setTop(100);
    layer->setAnchorX(10);
    layer->setAnchorY(5);
    layer->setXScale(2);
    layer->setYScale(2);
    layer->setRotate(90);
    layer->update(CMatrix2D(), 1.0f);
    struct Case { float x; float y; bool hit; };
    // The cases put (110, 125) outside while (110, 85) is the edge just above (110, 84) outside,
    // so the far edge is exclusive.
    const Case cases[] = {
        { 110, 105, true }, { 100.2f, 86, true }, { 119, 124, true }, { 105, 90, true },
        { 99, 105, false }, { 121, 105, false }, { 110, 84, false }, { 110, 125, false },
    };
    for (const Case& c : cases) {
        mouse->pos = { c.x, c.y };
        EXPECT_EQ(layer->isUnderMouse(), c.hit) << c.x << "," << c.y;
    }
}

// The pixel alphas are 255, 127, 128 and 0. The cases show a pixel hits when its alpha is at least
// the threshold: threshold 128 misses alpha 127 and hits alpha 128. Threshold 0 accepts even alpha
// 0, while threshold 1 rejects it.
TEST_F(LayerFixture, HitTestHonoursTheClickableThreshold)
{
    auto surface = makeSurface(4, 1, 0xff000000u);
    reinterpret_cast<uint32_t*>(surface->getRow(0))[1] = 0x7f000000u; // alpha 127
    reinterpret_cast<uint32_t*>(surface->getRow(0))[2] = 0x80000000u; // alpha 128
    reinterpret_cast<uint32_t*>(surface->getRow(0))[3] = 0x00000000u;
    layer->setSurface(surface);
    layer->update(CMatrix2D(), 1.0f);
    struct Case { int32_t threshold; float x; bool hit; };
    const Case cases[] = {
        { 0, 3, true }, { 128, 1, false }, { 128, 2, true }, { 128, 0, true }, { 1, 3, false },
    };
    for (const Case& c : cases) {
        layer->setClickableThreshold(c.threshold);
        mouse->pos = { c.x, 0 };
        EXPECT_EQ(layer->isUnderMouse(), c.hit) << c.threshold << " at " << c.x;
    }
}

// With a clip of (3, 0, 1, 1), layer point (0, 0) reads surface pixel (3, 0), which is opaque.
// Point (1, 0) lies past the clip's width of 1.
TEST_F(LayerFixture, HitTestWithAClipReadsTheClippedPixel)
{
    auto surface = makeSurface(4, 1, 0x00000000u);
    reinterpret_cast<uint32_t*>(surface->getRow(0))[3] = 0xff000000u;
    layer->setSurface(surface);
    layer->setClip(TRectF(3, 0, 1, 1));
    layer->setClickableThreshold(1);
    layer->update(CMatrix2D(), 1.0f);
    mouse->pos = { 0, 0 };
    EXPECT_TRUE(layer->isUnderMouse());
    mouse->pos = { 1, 0 };
    EXPECT_FALSE(layer->isUnderMouse()) << "outside the clip box";
}

// The alpha byte is 0, yet threshold 255 still hits, because the FORMAT_X8R8G8B8 surface counts as
// opaque. Once color-key mode uses the pixel's own color, the same point misses.
TEST_F(LayerFixture, OpaqueSurfacesAndColorKeyInTheHitTest)
{
    layer->setSurface(makeSurface(2, 1, 0x00112233u, ISurface::FORMAT_X8R8G8B8));
    layer->setClickableThreshold(255);
    layer->update(CMatrix2D(), 1.0f);
    mouse->pos = { 0, 0 };
    EXPECT_TRUE(layer->isUnderMouse()) << "format 1 is opaque whatever its fourth byte";
    layer->setLayerMode(LAYER_MODE_COLORKEY);
    layer->setColorKey(0x112233);
    EXPECT_FALSE(layer->isUnderMouse()) << "keyed pixels are transparent";
}

// With no update there is no world matrix yet, so the hit test fails even over the surface.
TEST_F(LayerFixture, NeverRenderedLayerIsNotHit)
{
    layer->setSurface(makeSurface(10, 10));
    mouse->pos = { 1, 1 };
    EXPECT_FALSE(layer->isUnderMouse());
}

// Frames go outside, enter (over), stay, click while inside (click), then decide while outside.
// The layer leaves (out), and the decide edge outside gives no click.
TEST_F(LayerFixture, ClickRolloverRolloutSequence)
{
    layer->setSurface(makeSurface(10, 10));
    handle(ILayer::EVENT_CLICK, "click");
    handle(ILayer::EVENT_ROLLOVER, "over");
    handle(ILayer::EVENT_ROLLOUT, "out");
    frame(50, 50);
    frame(5, 5);
    frame(6, 6);
    mouse->decided = true;
    frame(6, 6);
    mouse->decided = true;
    frame(50, 6); // decide edge outside: no click
    EXPECT_EQ(fired, (std::vector<std::string> { "over", "click", "out" }));
}

// A disabled handler stays registered but does not fire. Event kinds out of range (9, -1) report
// disabled and have no handler.
TEST_F(LayerFixture, DisabledHandlersDoNotFire)
{
    layer->setSurface(makeSurface(10, 10));
    handle(ILayer::EVENT_CLICK, "click");
    layer->setEventEnabled(ILayer::EVENT_CLICK, false);
    EXPECT_FALSE(layer->isEventEnabled(ILayer::EVENT_CLICK));
    mouse->decided = true;
    frame(5, 5);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(layer->isEventEnabled(9));
    EXPECT_FALSE(layer->getEventHandler(-1));
}

// The earlier update and the position (5, 5) are in place before the handlers are set. The first
// frame at (5, 5) fires no rollover, because the layer already counted as under the mouse. Leaving
// then fires only the rollout.
TEST_F(LayerFixture, FirstRolloutHandlerLearnsWhereTheMouseIs)
{
    layer->setSurface(makeSurface(10, 10));
    layer->update(CMatrix2D(), 1.0f);
    mouse->pos = { 5, 5 };
    handle(ILayer::EVENT_ROLLOUT, "out");
    handle(ILayer::EVENT_ROLLOVER, "over");
    frame(5, 5); // already under the mouse: no rollover
    frame(50, 50);
    EXPECT_EQ(fired, (std::vector<std::string> { "out" }));
}

// Hit testing reads the surface, not the layer's alpha, so a fully faded layer is still clicked.
TEST_F(LayerFixture, AlphaZeroLayerStillGetsEvents)
{
    layer->setSurface(makeSurface(10, 10));
    layer->setAlpha(0.0f);
    handle(ILayer::EVENT_CLICK, "click");
    mouse->decided = true;
    frame(5, 5);
    EXPECT_EQ(fired.size(), 1u);
}

// The grab point is (5, 5) inside the layer. Moving to (305, -95) puts left and top at 305 - 5 =
// 300 and -95 - 5 = -100, with no bounds. On release the final move to (310, -95) still applies
// (left 305) before the drag ends. The click handler never runs while draggable.
TEST_F(LayerFixture, DraggableLayerNeverClicksAndFollowsTheMouse)
{
    layer->setSurface(makeSurface(10, 10));
    layer->setDraggable(true);
    handle(ILayer::EVENT_CLICK, "click");
    handle(ILayer::EVENT_DRAGIN, "in");
    handle(ILayer::EVENT_DRAG, "drag");
    handle(ILayer::EVENT_DRAGOUT, "out");
    mouse->pressed = mouse->down = mouse->decided = true;
    frame(5, 5);
    EXPECT_TRUE(layer->isDragging());
    frame(305, -95); // unlimited without a drag area
    EXPECT_EQ(layer->getLeft(), 300.0f);
    EXPECT_EQ(layer->getTop(), -100.0f);
    // The matrix of this frame already moved.
    EXPECT_EQ(layer->getWorldMatrix().tx, 300.0f);
    mouse->down = false;
    frame(310, -95);
    EXPECT_FALSE(layer->isDragging());
    EXPECT_EQ(layer->getLeft(), 305.0f);
    EXPECT_EQ(fired, (std::vector<std::string> { "in", "drag", "out" }));
}

// Trace: grabbed at (5, 5) and moved to (500, -30), the raw position would be (495, -35). The 101
// by 51 area clamps left to at most 100 and top to at least 0.
TEST_F(LayerFixture, DragAreaClampsThePosition)
{
    layer->setSurface(makeSurface(10, 10));
    layer->setDraggable(true);
    layer->setDragArea(TRectF(0, 0, 101, 51)); // left/top within 0..100, 0..50
    mouse->pressed = mouse->down = true;
    frame(5, 5);
    frame(500, -30);
    EXPECT_EQ(layer->getLeft(), 100.0f);
    EXPECT_EQ(layer->getTop(), 0.0f);
}

// beginDrag grabs at the current pointer (200, 200) with the layer at 0, and fires the drag-in
// handler. A move to 210 gives left 10.
TEST_F(LayerFixture, BeginDragByScript)
{
    layer->setSurface(makeSurface(10, 10));
    layer->setDraggable(true);
    handle(ILayer::EVENT_DRAGIN, "in");
    layer->update(CMatrix2D(), 1.0f);
    mouse->pos = { 200, 200 };
    mouse->down = true;
    layer->beginDrag();
    frame(210, 200);
    EXPECT_EQ(layer->getLeft(), 10.0f);
    EXPECT_EQ(fired.front(), "in");
}

// The handler clears itself while running. The second click then finds no handler, so it runs
// once.
TEST_F(LayerFixture, HandlerMayReplaceItselfWhileRunning)
{
    layer->setSurface(makeSurface(10, 10));
    int calls = 0;
    layer->setEventHandler(ILayer::EVENT_CLICK, [&] {
        ++calls;
        layer->setEventHandler(ILayer::EVENT_CLICK, nullptr);
    });
    mouse->decided = true;
    frame(5, 5);
    mouse->decided = true;
    frame(5, 5);
    EXPECT_EQ(calls, 1);
}

// clone(true) shares the same surface, keeps the click handler and copies the position.
TEST_F(LayerFixture, CloneKeepsSurfaceAndHandlers)
{
    auto surface = makeSurface(3, 3);
    layer->setSurface(surface);
    handle(ILayer::EVENT_CLICK, "click");
    layer->setLeft(9);
    auto copy = std::dynamic_pointer_cast<CLayer>(layer->clone(true));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getSurface(), surface);
    EXPECT_TRUE(copy->getEventHandler(ILayer::EVENT_CLICK));
    EXPECT_EQ(copy->getLeft(), 9.0f);
}

} // namespace
} // namespace velnora
