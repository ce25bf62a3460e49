/*
 * Checks scaleSurface against hand-computed grey values and against its edge cases: 1:1 copies,
 * clamping at the right and left edges, shrinking by more than half, inner source rectangles,
 * origins that run past the target, and inputs that must leave the target untouched. grey and read
 * convert between nested byte vectors and one-byte-per-pixel surfaces, so each case is a literal
 * table of rows. The 32-bit tests use flat colours instead, because any mix of equal neighbours
 * must give that colour back unchanged.
 */
#include "gfx/memory_surface.h"
#include "gfx/surface_ops.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velnora {
namespace {

using ROWS = std::vector<std::vector<uint8_t>>;

// Builds a one-byte-per-pixel surface whose width comes from the first row, so rows must be
// non-empty and every row must be as long as the first.
std::unique_ptr<CSurface> grey(const ROWS& rows)
{
    auto s = std::make_unique<CSurface>();
    // EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions returning
    // void; create reports success as false.
    EXPECT_FALSE(s->create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), ISurface::FORMAT_A8));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            s->getRow(static_cast<int32_t>(y))[x] = rows[y][x];
    return s;
}

// Copies getWidth bytes from each row, so it only reads one-byte-per-pixel surfaces correctly; the
// result compares with a case's expected rows through vector equality.
ROWS read(const ISurface& s)
{
    ROWS rows(static_cast<size_t>(s.getHeight()));
    for (int32_t y = 0; y < s.getHeight(); ++y)
        rows[static_cast<size_t>(y)].assign(s.getRow(y), s.getRow(y) + s.getWidth());
    return rows;
}

// Expected values worked out by hand from the 16.16 arithmetic with unit 65535.
TEST(ScaleSurfaceTest, BilinearArithmetic)
{
    // rect is the source area in source pixels, width and height are the output size, and expected
    // must have height rows of width bytes.
    const struct {
        const char* what;
        ROWS source;
        TRectF rect;
        int32_t width, height;
        ROWS expected;
    } cases[] = {
        // Unit 65535: even a 1:1 copy leans 255/256 towards the left neighbour.
        { "same size", { { 0, 255, 0, 255 } }, TRectF(0, 0, 4, 1), 4, 1, { { 0, 254, 0, 254 } } },
        // The last column has no right neighbour: it is its own.
        { "edge clamp", { { 10, 200 } }, TRectF(0, 0, 2, 1), 4, 1, { { 10, 104, 199, 200 } } },
        // 8 -> 3 shrinks by more than half: 8 -> 4 first, then 4 -> 3 (direct would give 0, 106, 213).
        { "halving", { { 0, 40, 80, 120, 160, 200, 240, 255 } }, TRectF(0, 0, 8, 1), 3, 1, { { 0, 105, 212 } } },
        { "inner rectangle",
          { { 0, 0, 0, 0 }, { 0, 50, 150, 0 }, { 0, 100, 250, 0 }, { 0, 0, 0, 0 } },
          TRectF(1, 1, 2, 2), 2, 2, { { 48, 148 }, { 98, 248 } } },
        // A rectangle left of the surface repeats the first column.
        { "outside clamps", { { 60, 120 } }, TRectF(-1, 0, 2, 1), 3, 1, { { 60, 60, 79 } } },
    };
    for (const auto& c : cases) {
        const auto source = grey(c.source);
        CSurface target;
        ASSERT_FALSE(target.create(c.width, c.height, ISurface::FORMAT_A8));
        // Each case writes from the target's top-left corner, so expected covers the whole target.
        scaleSurface(c.width, c.height, c.rect, TPointI(0, 0), *source, target);
        EXPECT_EQ(read(target), c.expected) << c.what;
    }
}

// A 2x1 flat colour is stretched to 4x1 at (1, 1) in a 3x2 target, so only columns 1 and 2 of row
// 1 can receive it; blending two equal pixels must return 0xff102030 in every byte.
TEST(ScaleSurfaceTest, ChannelsAndOrigin)
{
    CSurface source;
    ASSERT_FALSE(source.create(2, 1, ISurface::FORMAT_X8R8G8B8));
    source.fill(0xff102030u);
    CSurface target;
    ASSERT_FALSE(target.create(3, 2, ISurface::FORMAT_X8R8G8B8));
    target.fill(0x00000000u);
    // The area starts at (1, 1) and runs past the target's right edge: cut, not wrapped.
    scaleSurface(4, 1, TRectF(0, 0, 2, 1), TPointI(1, 1), source, target);
    // Column 0 lies left of the origin and (2, 0) lies above it; both keep the zero fill.
    EXPECT_EQ(target.getPixel({ 0, 1 }), 0);
    EXPECT_EQ(target.getPixel({ 1, 1 }), 0xff102030);
    EXPECT_EQ(target.getPixel({ 2, 1 }), 0xff102030);
    EXPECT_EQ(target.getPixel({ 2, 0 }), 0);
}

// The source holds 9s, so any pixel drawn would show up as non-zero at (0, 0), which each case
// expects to stay 0.
TEST(ScaleSurfaceTest, NothingHappens)
{
    const auto source = grey({ { 9, 9 } });
    const struct {
        const char* what;
        TRectF rect;
        int32_t width, height, format;
    } cases[] = {
        { "empty rectangle", TRectF(0, 0, 0, 1), 2, 1, ISurface::FORMAT_A8 },
        { "negative height", TRectF(0, 0, 2, -1), 2, 1, ISurface::FORMAT_A8 },
        { "zero target", TRectF(0, 0, 2, 1), 0, 1, ISurface::FORMAT_A8 },
        { "other pixel size", TRectF(0, 0, 2, 1), 2, 1, ISurface::FORMAT_X8R8G8B8 },
    };
    for (const auto& c : cases) {
        CSurface target;
        // The target is always 2x1; the case's width and height only set the requested output
        // size, and the last case alone changes the target's pixel format so it differs from the
        // one-byte source.
        ASSERT_FALSE(target.create(2, 1, c.format));
        scaleSurface(c.width, c.height, c.rect, TPointI(0, 0), *source, target);
        EXPECT_EQ(target.getPixel({ 0, 0 }), 0) << c.what;
    }
}

// 640 -> 7 and 480 -> 5 shrink by about 91 and 96 times, far past the halving rule of the 8 -> 3
// case, so any drift across repeated passes would show in a flat colour.
TEST(ScaleSurfaceTest, LargeShrinkKeepsAFlatColour)
{
    CSurface source;
    ASSERT_FALSE(source.create(640, 480, ISurface::FORMAT_X8R8G8B8));
    source.fill(0xff804020u);
    CSurface target;
    ASSERT_FALSE(target.create(7, 5, ISurface::FORMAT_X8R8G8B8));
    scaleSurface(7, 5, TRectF(0, 0, 640, 480), TPointI(0, 0), source, target);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(target.getPixel({ x, y }) & 0xffffff, 0x804020) << x << "," << y;
}

} // namespace
} // namespace velnora
