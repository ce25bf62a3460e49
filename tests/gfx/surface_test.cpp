/*
 * Tests CSurface creation, pixel reads and writes, fill and clear, the helpers tileSurface and
 * applyColorKey, and how CDisplayFit places a 1280x720 picture in a client area. create,
 * applyColorKey and buildSideSurface all return true when they refuse. Results are read back
 * through getPixel and getRow.
 */
#include "gfx/display_fit.h"
#include "gfx/memory_surface.h"
#include "gfx/surface_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace velnora {
namespace {

TEST(CSurfaceTest, CreateSizesAndRefusals)
{
    // A surface with no storage gives a null row, and -1 from getPixel.
    CSurface s;
    EXPECT_EQ(s.getRow(0), nullptr);
    EXPECT_EQ(s.getPixel({ 0, 0 }), -1);
    // Byte size is width * height * bytes per pixel. So 3x2 in format 0 is 6 bytes, and formats 1
    // and 2 are 24 bytes. Format 3, a zero width and a negative height are refused.
    const struct {
        int32_t w, h, format;
        bool fails;
        size_t bytes;
    } cases[] = {
        { 3, 2, 0, false, 6 }, { 3, 2, 1, false, 24 }, { 3, 2, 2, false, 24 },
        { 3, 2, 3, true, 0 },  { 0, 2, 2, true, 0 },   { 3, -1, 2, true, 0 },
    };
    // One surface is reused for every case. The expected size of 0 after a refusal shows that a
    // failed create leaves no storage behind from the previous case.
    for (const auto& c : cases) {
        EXPECT_EQ(s.create(c.w, c.h, c.format), c.fails) << c.w << "x" << c.h << " f" << c.format;
        EXPECT_EQ(s.getByteSize(), c.bytes);
        if (!c.fails) {
            // Rows are packed. The pitch is width times bytes per pixel, e.g. 3 * 4 = 12, and the
            // storage width equals the requested width.
            EXPECT_EQ(s.getPitch(), c.w * bytesPerPixel(c.format));
            EXPECT_EQ(s.getStorageWidth(), c.w);
        }
    }
}

// Screen-sized surfaces live on large pages, smaller ones on the heap: every
// size comes zeroed, keeps its last row writable, and gives its memory back
// the way it got it when the surface is made again or destroyed.
TEST(CSurfaceTest, EveryStorageSizeStartsZeroedAndIsReplacedCleanly)
{
    const struct {
        int32_t w, h, format;
    } sizes[] = {
        { 800, 600, ISurface::FORMAT_X8R8G8B8 },  // large pages
        { 3, 2, ISurface::FORMAT_A8R8G8B8 },      // heap
        { 1280, 720, ISurface::FORMAT_A8R8G8B8 }, // large pages, two of them
        { 1100, 300, ISurface::FORMAT_A8R8G8B8 }, // large, but half a page would be left over: heap
        { 1024, 1024, ISurface::FORMAT_A8 },      // large pages, one byte a pixel
        { 800, 600, ISurface::FORMAT_A8R8G8B8 },
    };
    auto s = std::make_unique<CSurface>();
    // The second round makes each size replace storage that came from another kind of allocation.
    // The last 800x600 is also replaced again by the first one.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : sizes) {
            ASSERT_FALSE(s->create(c.w, c.h, c.format)) << c.w << "x" << c.h;
            const size_t pitch = static_cast<size_t>(s->getPitch());
            // Checking the first, middle and last row covers both ends of the storage without
            // walking every row.
            for (const int32_t y : { 0, c.h / 2, c.h - 1 }) {
                // std::as_const selects the const overload of getRow, so the read path is tested
                // apart from the writable one.
                const uint8_t* row = std::as_const(*s).getRow(y);
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(std::count(row, row + pitch, 0), static_cast<std::ptrdiff_t>(pitch)) << c.w << "x" << c.h;
            }
            // Filling the last row with 0xab sets every byte of the corner pixel. A 32-bit pixel
            // then reads 0xabababab and an A8 pixel reads 0xab.
            std::memset(s->getRow(c.h - 1), 0xab, pitch);
            EXPECT_EQ(s->getPixel({ c.w - 1, c.h - 1 }), c.format == ISurface::FORMAT_A8 ? 0xab : 0xabababab);
        }
    }
    // The surface is destroyed inside the test, so its storage is released while the test is still
    // running.
    s.reset();
}

TEST(CSurfaceTest, FillClearAndPixels)
{
    CSurface s;
    // CREATE_RENDER_TARGET is kept and reported back by getCreateFlags as 1.
    ASSERT_FALSE(s.create(2, 2, ISurface::FORMAT_A8R8G8B8, ISurface::CREATE_RENDER_TARGET));
    EXPECT_EQ(s.getCreateFlags(), 1u);
    s.fill(0x80112233u);
    EXPECT_EQ(s.getPixel({ 1, 1 }), 0x80112233);
    EXPECT_EQ(s.getRow(0)[0], 0x33); // bytes B, G, R, A
    // x = 2 is past the 2-pixel width, so getPixel returns -1 and reads nothing.
    EXPECT_EQ(s.getPixel({ 2, 0 }), -1);
    s.clear();
    EXPECT_EQ(s.getPixel({ 0, 1 }), 0);
    ASSERT_FALSE(s.create(2, 1, ISurface::FORMAT_A8));
    // On an A8 surface fill keeps only the low byte, so 0x1234 becomes 0x34.
    s.fill(0x1234);
    EXPECT_EQ(s.getPixel({ 1, 0 }), 0x34);
}

TEST(CSurfaceTest, TileRepeatsAndCuts)
{
    CSurface src, dst;
    ASSERT_FALSE(src.create(2, 2, ISurface::FORMAT_A8));
    src.getRow(0)[0] = 1, src.getRow(0)[1] = 2, src.getRow(1)[0] = 3, src.getRow(1)[1] = 4;
    ASSERT_FALSE(dst.create(3, 3, ISurface::FORMAT_A8));
    // The source is repeated from the origin and the last copy is cut at the edge. Column and row
    // indexes 0, 1, 2 of the destination take source indexes 0, 1, 0.
    tileSurface(dst, src);
    const uint8_t expected[3][3] = { { 1, 2, 1 }, { 3, 4, 3 }, { 1, 2, 1 } };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dst.getPixel({ x, y }), expected[y][x]);
    ASSERT_FALSE(dst.create(3, 1, ISurface::FORMAT_X8R8G8B8));
    tileSurface(dst, src); // 8-bit into 32-bit: grey opaque pixels
    // Destination (2,0) takes source (0,0) = 1. Widened to 32 bits, that gives 0x010101 with alpha
    // 0xff.
    EXPECT_EQ(dst.getPixel({ 2, 0 }), 0xff010101);
}

TEST(CSurfaceTest, ColorKeyRewritesAlpha)
{
    CSurface s;
    ASSERT_FALSE(s.create(2, 1));
    // Two 4-byte pixels in memory order. The first reads 0x80336699 and the second 0x00336698.
    std::memcpy(s.getRow(0), "\x99\x66\x33\x80\x98\x66\x33\x00", 8);
    // The pixel that matches the key loses its alpha. The other pixel becomes fully opaque, even
    // though its alpha was 0.
    ASSERT_FALSE(applyColorKey(s, 0x336699));
    EXPECT_EQ(s.getPixel({ 0, 0 }), 0x00336699);
    EXPECT_EQ(s.getPixel({ 1, 0 }), 0xff336698);
    ASSERT_FALSE(s.create(1, 1, ISurface::FORMAT_X8R8G8B8));
    // X8R8G8B8 has no alpha, so applyColorKey refuses with true.
    EXPECT_TRUE(applyColorKey(s, 0)) << "no alpha to write";
}

TEST(CDisplayFitTest, FitsAndSides)
{
    const struct {
        int32_t cw, ch;
        bool sideCut;
        float scale, e, d, mouse;
        bool sides;
        int32_t sw, sh, left2, top2;
    } cases[] = {
        { 1280, 720, false, 1.0f, 0, 0, 1.0f, false, 0, 0, 0, 0 },
        { 640, 360, false, 0.5f, 0, 0, 2.0f, false, 0, 0, 0, 0 },           // same aspect
        { 1280, 1000, false, 1.0f, 0, 140, 1.0f, true, 1280, 140, 0, 860 }, // taller: bars above and below
        { 1600, 720, false, 1.0f, 160, 0, 1.0f, true, 160, 720, 1440, 0 },  // wider: bars left and right
        { 1600, 720, true, 1.25f, 0, -90, 0.8f, false, 0, 0, 0, 0 },        // side cut fills and cuts
    };
    for (const auto& c : cases) {
        // Examples. 1280x1000 fits at scale 1 and leaves 280 rows: 140 above and 140 below, so the
        // second bar starts at 1000 - 140 = 860. 1600x720 leaves 160 columns on each side. With
        // sideCut, 1600/1280 = 1.25 fills the width; the height becomes 900, so 90 rows are cut at
        // the top, and mouseScale is 1/1.25 = 0.8.
        const CDisplayFit fit = CDisplayFit::compute(c.cw, c.ch, 1280, 720, c.sideCut);
        SCOPED_TRACE(testing::Message() << c.cw << "x" << c.ch << " cut " << c.sideCut);
        EXPECT_FLOAT_EQ(fit.scale, c.scale);
        EXPECT_FLOAT_EQ(fit.offsetX, c.e);
        EXPECT_FLOAT_EQ(fit.offsetY, c.d);
        EXPECT_FLOAT_EQ(fit.mouseScale, c.mouse);
        EXPECT_EQ(fit.sidesVisible, c.sides);
        if (c.sides) {
            EXPECT_EQ(fit.sideWidth, c.sw);
            EXPECT_EQ(fit.sideHeight, c.sh);
            EXPECT_EQ(fit.secondSideLeft, c.left2);
            EXPECT_EQ(fit.secondSideTop, c.top2);
        }
        // The view transform must agree with scale and offsets. In the cut case, the far corner
        // lands at 1600, 900 - 90 = 810.
        const TPointF corner = fit.view.transform(1280, 720);
        EXPECT_FLOAT_EQ(corner.x, 1280 * c.scale + c.e);
        EXPECT_FLOAT_EQ(corner.y, 720 * c.scale + c.d);
    }
}

TEST(CDisplayFitTest, SideSurfaceIsBlackWithTiledPicture)
{
    const CDisplayFit fit = CDisplayFit::compute(1600, 720, 1280, 720, false);
    CSurface side, picture;
    // Without a picture the surface is one opaque black side bar of 160x720, and (159,719) is its
    // last pixel.
    ASSERT_FALSE(fit.buildSideSurface(side, nullptr));
    EXPECT_EQ(side.getFormat(), ISurface::FORMAT_X8R8G8B8);
    EXPECT_EQ(side.getPixel({ 159, 719 }), 0xff000000);
    ASSERT_FALSE(picture.create(100, 100, ISurface::FORMAT_X8R8G8B8));
    picture.fill(0xff336699u);
    ASSERT_FALSE(fit.buildSideSurface(side, &picture));
    // With a picture, the bar is tiled from it, so (150,500) falls in a copy of the 100x100 fill.
    EXPECT_EQ(side.getPixel({ 150, 500 }), 0xff336699);
    CSurface none;
    // Same aspect ratio means there are no bars, so buildSideSurface refuses with true.
    EXPECT_TRUE(CDisplayFit::compute(640, 360, 1280, 720, false).buildSideSurface(none, nullptr));
}

} // namespace
} // namespace velnora
