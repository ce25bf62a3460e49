/*
 * Tests the affine matrix CMatrix2D, the integer rectangle TRectI and the filter and mask bits of
 * CLayerDrawState. A matrix maps (x, y) to (a·x + b·y + tx, c·x + d·y + ty), which the rotation
 * and scale checks confirm. Operations multiply on the right, so the one added last applies to a
 * point first. Rectangles are built as left, top, width, height, with inclusive right and bottom
 * edges.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/layer_draw_state.h"
#include "geometry/matrix2d.h"
#include "geometry/rect.h"

namespace velnora {
namespace {

// The arguments follow the constructor's order: a, b, tx, then c, d, ty.
void expectMatrix(const CMatrix2D& m, float a, float b, float tx, float c, float d, float ty)
{
    EXPECT_FLOAT_EQ(m.a, a);
    EXPECT_FLOAT_EQ(m.b, b);
    EXPECT_FLOAT_EQ(m.tx, tx);
    EXPECT_FLOAT_EQ(m.c, c);
    EXPECT_FLOAT_EQ(m.d, d);
    EXPECT_FLOAT_EQ(m.ty, ty);
}

TEST(Matrix2D, QuarterTurnIsExactAfterSnapping)
{
    CMatrix2D m;
    // The angle is in degrees.
    m.rotate(90.0f);
    // cos 90 in float is about -4.4e-8: snapped to exactly 0.
    EXPECT_EQ(m.a, 0.0f);
    EXPECT_EQ(m.d, 0.0f);
    EXPECT_EQ(m.b, -1.0f);
    EXPECT_EQ(m.c, 1.0f);
    // Clockwise on screen (y down): +x goes to +y.
    const TPointF p = m.transform(1.0f, 0.0f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 1.0f);
}

TEST(Matrix2D, OperationsMultiplyOnTheRight)
{
    CMatrix2D m = CMatrix2D::translation(10.0f, 20.0f);
    m.scale(2.0f, 3.0f);
    // Scale applies first, then the translation.
    const TPointF p = m.transform(1.0f, 1.0f);
    // Scaled first, then translated: 1·2 + 10 = 12 and 1·3 + 20 = 23.
    EXPECT_FLOAT_EQ(p.x, 12.0f);
    EXPECT_FLOAT_EQ(p.y, 23.0f);

    CMatrix2D n = CMatrix2D::translation(10.0f, 20.0f) * CMatrix2D(2.0f, 0.0f, 0.0f, 0.0f, 3.0f, 0.0f);
    EXPECT_EQ(m, n);
}

TEST(Matrix2D, MirrorNegatesAColumn)
{
    CMatrix2D m(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);
    // mirrorX negates a and c, mirrorY negates b and d, and the translation stays.
    m.mirrorX();
    expectMatrix(m, -1, 2, 3, -4, 5, 6);
    m.mirrorY();
    expectMatrix(m, -1, -2, 3, -4, -5, 6);
}

TEST(Matrix2D, InverseUndoesTheTransform)
{
    CMatrix2D m = CMatrix2D::translation(30.0f, -12.0f);
    m.rotate(33.0f);
    m.scale(1.5f, 0.5f);
    const CMatrix2D inv = m.inverse();
    const TPointF p = inv.transform(m.transform(7.0f, -4.0f));
    EXPECT_NEAR(p.x, 7.0f, 1e-4);
    EXPECT_NEAR(p.y, -4.0f, 1e-4);
    const CMatrix2D product = m * inv;
    EXPECT_NEAR(product.a, 1.0f, 1e-6);
    EXPECT_NEAR(product.tx, 0.0f, 1e-4);
}

TEST(Matrix2D, InverseFormula)
{
    const CMatrix2D m(2.0f, 1.0f, 5.0f, 1.0f, 1.0f, 3.0f); // det 1
    // Inverse entries: d, -b, b·ty - d·tx, then -c, a, c·tx - a·ty, each divided by the
    // determinant 2·1 - 1·1 = 1.
    expectMatrix(m.inverse(), 1, -1, (1 * 3 - 1 * 5), -1, 2, (1 * 5 - 2 * 3));
}

TEST(Matrix2D, SingularInverseIsTheMatrixItself)
{
    // The determinant is 1·4 - 2·2 = 0, so no inverse exists and the matrix comes back unchanged.
    const CMatrix2D m(1.0f, 2.0f, 3.0f, 2.0f, 4.0f, 5.0f);
    EXPECT_EQ(m.inverse(), m);
    const CMatrix2D zero(0, 0, 7, 0, 0, 8);
    EXPECT_EQ(zero.inverse(), zero);
}

TEST(Matrix2D, ComparisonUsesTheSnapThreshold)
{
    const CMatrix2D base = CMatrix2D::translation(1.0f, 1.0f);
    CMatrix2D tiny = base;
    // A change of 5e-8 lies under the snap threshold, so the matrices count as equal.
    tiny.a += 5e-8f;
    EXPECT_FALSE(base.differsFrom(tiny));
    CMatrix2D moved = CMatrix2D::translation(2.0f, 1.0f);
    EXPECT_TRUE(base.differsFrom(moved));
    EXPECT_TRUE(base.differsOnlyInTranslation(moved));
    CMatrix2D scaled = base;
    scaled.scale(2.0f, 1.0f);
    EXPECT_FALSE(base.differsOnlyInTranslation(scaled));
    // Identical matrices do not count as differing only in translation.
    EXPECT_FALSE(base.differsOnlyInTranslation(base));
}

TEST(Rect, FourNumberFormHasInclusiveEdges)
{
    const TRectI r(10, 20, 30, 40);
    // The right edge is 10 + 30 - 1 and the bottom 20 + 40 - 1. The area is 30·40.
    EXPECT_EQ(r.getRight(), 39);
    EXPECT_EQ(r.getBottom(), 59);
    EXPECT_EQ(r.getArea(), 1200);
}

TEST(Rect, SettersKeepOrChangeTheSize)
{
    struct Case {
        const char* name;
        void (*apply)(TRectI&);
        TRectI expected;
    };
    // With true, the edge moves and the size is kept. Without it, only that edge moves. For
    // example, setBottom(4, true) on height 10 gives top 4 - 10 + 1 = -5.
    const Case cases[] = {
        { "left keep", [](TRectI& r) { r.setLeft(5, true); }, TRectI(5, 0, 10, 10) },
        { "left resize", [](TRectI& r) { r.setLeft(5); }, TRectI(5, 0, 5, 10) },
        { "right keep", [](TRectI& r) { r.setRight(19, true); }, TRectI(10, 0, 10, 10) },
        { "right resize", [](TRectI& r) { r.setRight(19); }, TRectI(0, 0, 20, 10) },
        { "top keep", [](TRectI& r) { r.setTop(3, true); }, TRectI(0, 3, 10, 10) },
        { "top resize", [](TRectI& r) { r.setTop(3); }, TRectI(0, 3, 10, 7) },
        { "bottom keep", [](TRectI& r) { r.setBottom(4, true); }, TRectI(0, -5, 10, 10) },
        { "bottom resize", [](TRectI& r) { r.setBottom(4); }, TRectI(0, 0, 10, 5) },
        { "width", [](TRectI& r) { r.setWidth(3); }, TRectI(0, 0, 3, 10) },
        { "height", [](TRectI& r) { r.setHeight(0); }, TRectI(0, 0, 10, 0) },
    };
    for (const Case& c : cases) {
        TRectI r(0, 0, 10, 10);
        c.apply(r);
        EXPECT_EQ(r, c.expected) << c.name;
    }
}

TEST(LayerDrawState, FilterAndMaskBits)
{
    CLayerDrawState s;
    EXPECT_EQ(s.colorFilters(), 0u);
    EXPECT_EQ(s.maskKind(true), MASK_PLAIN);
    s.negative = true;
    // Any nonzero multiply, even white, turns on the multiply filter.
    s.colorMultiply = 0xFFFFFF;
    s.vague = 0;
    EXPECT_EQ(s.colorFilters(), COLOR_FILTER_NEGATIVE | COLOR_FILTER_MULTIPLY);
    // Once vague is 0, a mask becomes a transition mask, and passing false gives no mask at all.
    EXPECT_EQ(s.maskKind(true), MASK_TRANSITION);
    EXPECT_EQ(s.maskKind(false), MASK_NONE);
    EXPECT_EQ(layerModeFromName("screen"), LAYER_MODE_SCREEN);
    EXPECT_FALSE(layerModeFromName("colorkey").has_value());
}

} // namespace
} // namespace velnora
