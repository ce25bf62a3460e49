/*
 * Pins down CDisplayObject's setters, change and drawn flags, local and world transforms, bounding
 * rectangle and hit polygon, plus the free hit-test functions. CProbe overrides the size and the
 * two content hooks, so a test can see whether prepareContent and drawContent ran and with which
 * flags and alpha. Many tests call draw and then clearDrawnFlags to settle pending changes. They
 * then compare getRawChangeFlags, which keeps stored changes, with getChangeFlags, which in these
 * tests drops changes that do not show on screen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "display/display_object.h"
#include "display/hit_polygon.h"

namespace velnora {
namespace {

// A display object with a content size that counts its content calls.
class CProbe : public CDisplayObject {
public:
    float w = 0.0f;
    float h = 0.0f;
    int prepares = 0;
    int draws = 0;
    uint32_t lastFlags = 0;
    float lastAlpha = -1.0f;

    float getWidth() const override { return w; }
    float getHeight() const override { return h; }
    void prepareContent(const CMatrix2D&, float alpha, uint32_t flags) override
    {
        ++prepares;
        lastFlags = flags;
        lastAlpha = alpha;
    }
    void drawContent(const CMatrix2D&, float alpha, uint32_t flags) override
    {
        ++draws;
        lastFlags = flags;
        lastAlpha = alpha;
    }
};

TEST(DisplayObject, Defaults)
{
    CDisplayObject o;
    EXPECT_EQ(o.getAlpha(), 1.0f);
    EXPECT_EQ(o.getXScale(), 1.0f);
    EXPECT_TRUE(o.isVisible());
    EXPECT_EQ(o.getChangeFlags(), CHANGE_TRANSFORM | CHANGE_CONTENT);
    EXPECT_EQ(o.getWidth(), 0.0f);
    // Right is inclusive (left + width - 1), so a zero-width object at 0 reports -1. In the
    // bounding test, 80 + 21 - 1 gives 100.
    EXPECT_EQ(o.getRight(), -1.0f);
}

TEST(DisplayObject, RotationStaysWithinOneTurn)
{
    // Angles are reduced modulo 360 and keep their sign: 370 gives 10, -370 gives -10 and 720
    // gives 0.
    const std::pair<float, float> cases[] = {
        { 370.0f, 10.0f }, { -370.0f, -10.0f }, { 359.5f, 359.5f }, { 720.0f, 0.0f }, { -90.0f, -90.0f },
    };
    for (const auto& [in, out] : cases) {
        CDisplayObject o;
        o.setRotate(in);
        EXPECT_FLOAT_EQ(o.getRotate(), out) << in;
    }
}

TEST(DisplayObject, SettersRaiseTheirChangeBitsOnlyOnChange)
{
    struct Case {
        const char* name;
        std::function<void(CDisplayObject&)> set;
        uint32_t bits;
    };
    // Moving or re-anchoring changes only the transform. Scale, rotation and mirroring also mark
    // the content. Clip and colour effects mark only the content. Layer mode 3 also raises
    // CHANGE_COLORKEY.
    const Case cases[] = {
        { "left", [](CDisplayObject& o) { o.setLeft(3); }, CHANGE_TRANSFORM },
        { "top", [](CDisplayObject& o) { o.setTop(3); }, CHANGE_TRANSFORM },
        { "anchorx", [](CDisplayObject& o) { o.setAnchorX(3); }, CHANGE_TRANSFORM },
        { "anchory", [](CDisplayObject& o) { o.setAnchorY(3); }, CHANGE_TRANSFORM },
        { "alpha", [](CDisplayObject& o) { o.setAlpha(0.5f); }, CHANGE_ALPHA },
        { "xscale", [](CDisplayObject& o) { o.setXScale(2); }, CHANGE_TRANSFORM | CHANGE_CONTENT },
        { "yscale", [](CDisplayObject& o) { o.setYScale(2); }, CHANGE_TRANSFORM | CHANGE_CONTENT },
        { "rotate", [](CDisplayObject& o) { o.setRotate(5); }, CHANGE_TRANSFORM | CHANGE_CONTENT },
        { "reversex", [](CDisplayObject& o) { o.setReverseX(true); }, CHANGE_TRANSFORM | CHANGE_CONTENT },
        { "reversey", [](CDisplayObject& o) { o.setReverseY(true); }, CHANGE_TRANSFORM | CHANGE_CONTENT },
        { "clip", [](CDisplayObject& o) { o.setClip(TRectF(1, 1, 2, 2)); }, CHANGE_CONTENT },
        { "negative", [](CDisplayObject& o) { o.setNegative(true); }, CHANGE_CONTENT },
        { "grayscale", [](CDisplayObject& o) { o.setGrayscale(true); }, CHANGE_CONTENT },
        { "colormultiply", [](CDisplayObject& o) { o.setColorMultiply(0xff0000); }, CHANGE_CONTENT },
        { "layermode add", [](CDisplayObject& o) { o.setLayerMode(1); }, CHANGE_LAYERMODE },
        { "layermode key", [](CDisplayObject& o) { o.setLayerMode(3); }, CHANGE_LAYERMODE | CHANGE_COLORKEY },
        { "visible", [](CDisplayObject& o) { o.setVisible(false); }, CHANGE_VISIBILITY },
    };
    for (const Case& c : cases) {
        CProbe o;
        // Drawing once and clearing consumes the transform and content changes the object starts
        // with, so each setter starts from zero.
        o.draw(CMatrix2D(), 1.0f);
        o.clearDrawnFlags();
        ASSERT_EQ(o.getRawChangeFlags(), 0u) << c.name;
        c.set(o);
        EXPECT_EQ(o.getRawChangeFlags(), c.bits) << c.name;
        o.draw(CMatrix2D(), 1.0f);
        o.clearDrawnFlags();
        const uint32_t after = o.getRawChangeFlags();
        // Setting the same value again must raise nothing new.
        c.set(o); // same value again
        EXPECT_EQ(o.getRawChangeFlags(), after) << c.name << " repeated";
    }
}

TEST(DisplayObject, NonFiniteValuesAreIgnored)
{
    CDisplayObject o;
    o.setLeft(5);
    o.setLeft(NAN);
    o.setXScale(INFINITY);
    o.setRotate(NAN);
    // A clip with any non-finite edge is rejected as a whole, leaving the default empty rectangle.
    o.setClip(TRectF(0, 0, NAN, 1));
    EXPECT_EQ(o.getLeft(), 5.0f);
    EXPECT_EQ(o.getXScale(), 1.0f);
    EXPECT_EQ(o.getRotate(), 0.0f);
    EXPECT_EQ(o.getClip(), TRectF());
}

TEST(DisplayObject, LocalTransformPivotsAboutTheAnchor)
{
    struct Case {
        const char* name;
        std::function<void(CDisplayObject&)> set;
        TPointF in;
        TPointF out;
    };
    // left 100, top 50, anchor (10, 20) in every case.
    const Case cases[] = {
        { "anchor stays put under rotation", [](CDisplayObject& o) { o.setRotate(90); }, { 10, 20 }, { 110, 70 } },
        { "rotation is clockwise", [](CDisplayObject& o) { o.setRotate(90); }, { 11, 20 }, { 110, 71 } },
        { "scale about the anchor", [](CDisplayObject& o) { o.setXScale(2); }, { 11, 20 }, { 112, 70 } },
        { "mirror about the anchor", [](CDisplayObject& o) { o.setReverseX(true); }, { 11, 20 }, { 109, 70 } },
        { "mirror y", [](CDisplayObject& o) { o.setReverseY(true); }, { 10, 22 }, { 110, 68 } },
        { "origin placed by left/top", [](CDisplayObject&) { }, { 0, 0 }, { 100, 50 } },
        { "rotate then scale", [](CDisplayObject& o) { o.setRotate(90); o.setYScale(3); }, { 10, 21 }, { 107, 70 } },
    };
    // A point p maps to (left, top) + anchor + R·S·(p - anchor): scaling first, then rotation
    // clockwise with y pointing down. For "rotate then scale", (10, 21) lies 1 below the anchor.
    // The y scale of 3 makes that 3 below, and a quarter turn clockwise moves it 3 left, giving
    // (107, 70).
    for (const Case& c : cases) {
        CDisplayObject o;
        o.setLeft(100);
        o.setTop(50);
        o.setAnchorX(10);
        o.setAnchorY(20);
        c.set(o);
        CMatrix2D m;
        o.applyLocalTransform(m);
        const TPointF p = m.transform(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-4) << c.name;
        EXPECT_NEAR(p.y, c.out.y, 1e-4) << c.name;
    }
}

TEST(DisplayObject, WorldMatrixComposesWithTheParent)
{
    CProbe o;
    o.setLeft(10);
    CMatrix2D parent = CMatrix2D::translation(5, 5);
    parent.scale(2, 2);
    o.update(parent, 1.0f);
    // Left 10 takes the local point (1, 1) to (11, 1). The parent then scales by 2 and translates
    // by 5, giving (27, 7).
    const TPointF p = o.getWorldMatrix().transform(1, 1);
    EXPECT_FLOAT_EQ(p.x, 5 + 2 * 11);
    EXPECT_FLOAT_EQ(p.y, 5 + 2 * 1);
    EXPECT_TRUE(o.getDrawnFlags() & DRAWN_MATRIX);
}

TEST(DisplayObject, ParentChangeAddsTransformOrContent)
{
    CProbe o;
    o.draw(CMatrix2D(), 1.0f);
    o.clearDrawnFlags();
    // A parent that only moves passes CHANGE_TRANSFORM to the content hooks; a parent that scales
    // adds CHANGE_CONTENT as well.
    o.draw(CMatrix2D::translation(3, 0), 1.0f);
    EXPECT_EQ(o.lastFlags, CHANGE_TRANSFORM);
    o.clearDrawnFlags();
    CMatrix2D scaled = CMatrix2D::translation(3, 0);
    scaled.scale(2, 2);
    o.draw(scaled, 1.0f);
    EXPECT_EQ(o.lastFlags, CHANGE_TRANSFORM | CHANGE_CONTENT);
    // The parent change is the frame's concern, not a stored change.
    o.clearDrawnFlags();
    EXPECT_EQ(o.getRawChangeFlags(), 0u);
}

TEST(DisplayObject, ZeroOrNegativeScaleHidesEverything)
{
    // A zero or negative scale skips both content hooks and sets no drawn flags at all.
    for (float scale : { 0.0f, -1.0f }) {
        CProbe o;
        o.setXScale(scale);
        o.update(CMatrix2D(), 1.0f);
        o.draw(CMatrix2D(), 1.0f);
        EXPECT_EQ(o.prepares + o.draws, 0);
        EXPECT_EQ(o.getDrawnFlags(), 0u);
    }
}

TEST(DisplayObject, AlphaZeroIsUpdatedButNotDrawn)
{
    CProbe o;
    o.setAlpha(0.0f);
    o.update(CMatrix2D(), 1.0f);
    // update still prepares content at alpha 0. draw skips drawContent but still sets the drawn
    // flags checked below.
    EXPECT_EQ(o.prepares, 1);
    o.draw(CMatrix2D(), 1.0f);
    EXPECT_EQ(o.draws, 0);
    EXPECT_EQ(o.getDrawnFlags(), DRAWN_MATRIX | DRAWN_VISITED | DRAWN_ATTEMPT | DRAWN_ATTEMPT_MODE);
    o.clearDrawnFlags();
    // The content change stays pending but does not count as a change.
    EXPECT_EQ(o.getRawChangeFlags(), CHANGE_CONTENT);
    EXPECT_EQ(o.getChangeFlags(), 0u);
}

TEST(DisplayObject, EffectiveAlphaMultipliesTheParent)
{
    CProbe o;
    o.setAlpha(0.5f);
    o.draw(CMatrix2D(), 0.5f);
    // The object's own 0.5 times the 0.5 passed in from the parent.
    EXPECT_FLOAT_EQ(o.lastAlpha, 0.25f);
}

TEST(DisplayObject, HiddenObjectKeepsItsContentChangePending)
{
    CProbe o;
    o.setVisible(false);
    o.draw(CMatrix2D(), 1.0f);
    EXPECT_EQ(o.draws, 0);
    o.clearDrawnFlags();
    EXPECT_EQ(o.getRawChangeFlags(), CHANGE_CONTENT);
    EXPECT_EQ(o.getChangeFlags(), 0u) << "nothing on screen changes";
    o.setVisible(true);
    o.draw(CMatrix2D(), 1.0f);
    // Becoming visible delivers the pending content change together with the visibility change,
    // and the next clear settles both.
    EXPECT_EQ(o.lastFlags, CHANGE_CONTENT | CHANGE_VISIBILITY);
    o.clearDrawnFlags();
    EXPECT_EQ(o.getRawChangeFlags(), 0u);
}

TEST(DisplayObject, BoundingRectOfARotatedQuad)
{
    CProbe o;
    o.w = 11;
    o.h = 21;
    o.setLeft(100);
    o.setRotate(90);
    TRectF rect;
    o.addBoundingRect(rect, CMatrix2D(), false);
    // Corners (0,0) (10,0) (10,20) (0,20) turned a quarter clockwise about the origin.
    EXPECT_FLOAT_EQ(rect.left, 80);
    EXPECT_FLOAT_EQ(rect.right, 100);
    EXPECT_FLOAT_EQ(rect.top, 0);
    EXPECT_FLOAT_EQ(rect.bottom, 10);
    EXPECT_FLOAT_EQ(rect.width, 21);

    // An existing rectangle grows; an object without size adds nothing.
    CProbe empty;
    // An object of zero size leaves the rectangle as it was.
    empty.addBoundingRect(rect, CMatrix2D(), false);
    EXPECT_FLOAT_EQ(rect.width, 21);
    CMatrix2D pre = CMatrix2D::translation(200, 0);
    // With true, the box is the unrotated 11 by 21 quad moved only by pre: x from 200 to 210 and y
    // from 0 to 20. So the object's own left and rotation are not applied, and the rectangle grows
    // to cover both boxes.
    o.addBoundingRect(rect, pre, true);
    EXPECT_FLOAT_EQ(rect.right, 210);
    EXPECT_FLOAT_EQ(rect.bottom, 20);
}

TEST(DisplayObject, HitPolygonIsTheClosedQuad)
{
    CProbe o;
    o.w = 10;
    o.h = 10;
    o.setLeft(50);
    o.setTop(50);
    o.setAnchorX(5);
    o.setAnchorY(5);
    o.setRotate(45);
    IDisplayObject::POLYGON_LIST list;
    // The box centre (5, 5) maps to (55, 55). The corners lie 5√2 ≈ 7.07 from it, which puts the
    // diamond's top vertex at (55, 47.93).
    o.addHitPolygons(list, CMatrix2D(), false);
    ASSERT_EQ(list.size(), 1u);
    // Four corners plus the first one repeated to close the ring.
    ASSERT_EQ(list[0].size(), 5u);
    EXPECT_EQ(list[0].front(), list[0].back());
    // The centre is in; a corner of the unrotated box is cut off by the diamond.
    EXPECT_TRUE(isPointInPolygons(list, { 54.5f, 54.5f }));
    EXPECT_FALSE(isPointInPolygons(list, { 50.2f, 50.2f }));
    EXPECT_TRUE(isPointInPolygons(list, { 55.0f, 48.5f })); // below the top vertex (55, 47.93)
}

TEST(HitPolygon, EdgesAndDegenerateInput)
{
    const IDisplayObject::POLYGON square { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    struct Case { TPointF p; bool in; };
    // Points on an edge or a vertex count as inside; a point 0.01 past the right edge does not.
    const Case cases[] = {
        { { 5, 5 }, true }, { { 0, 5 }, true }, { { 10, 10 }, true }, { { 10.01f, 5 }, false },
        { { -1, -1 }, false }, { { 5, 10 }, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPointInPolygon(square, c.p), c.in) << c.p.x << "," << c.p.y;
    // An empty polygon or list contains nothing, while a one-point polygon contains exactly that
    // point.
    EXPECT_FALSE(isPointInPolygon({}, { 0, 0 }));
    EXPECT_FALSE(isPointInPolygons({}, { 0, 0 }));
    EXPECT_TRUE(isPointInPolygon({ { 1, 1 } }, { 1, 1 }));
}

TEST(DisplayObject, CloneCopiesPropertiesOnlyWhenAsked)
{
    CDisplayObject o;
    o.setLeft(7);
    o.setColorMultiply(0x123456);
    // clone(false) gives an object with default properties; clone(true) copies them.
    auto bare = o.clone(false);
    auto full = o.clone(true);
    EXPECT_EQ(bare->getLeft(), 0.0f);
    EXPECT_EQ(full->getLeft(), 7.0f);
    EXPECT_EQ(full->getColorMultiply(), 0x123456u);
}

} // namespace
} // namespace velnora
