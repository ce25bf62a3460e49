/*
 * Exercises CSoftwareRenderer one feature at a time: hand-computed blend results for single
 * pixels, filters, transition-mask values, scaling, rotation, clipping, pending clears, colour
 * keys, capture, states that must draw nothing, and packed versus per-channel sampling. Most tests
 * draw into the renderer's 8x8 back buffer; those that call setRenderTarget draw into their own
 * surface instead. put and at read and write 32-bit pixels directly, so expected values are plain
 * packed numbers.
 */
#include "gfx/memory_surface.h"
#include "gfx/soft/pixel_formulas.h"
#include "gfx/soft/software_renderer.h"
#include "gfx/soft/transition_mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace velnora {
namespace {

void put(ISurface& s, int x, int y, uint32_t v)
{
    std::memcpy(s.getRow(y) + x * 4, &v, 4);
}

uint32_t at(const ISurface& s, int x, int y)
{
    return static_cast<uint32_t>(s.getPixel({ x, y }));
}

class CSoftwareRendererTest : public ::testing::Test {
protected:
    // Every test in the fixture draws into an 8x8 back buffer unless it sets another target.
    void SetUp() override { ASSERT_FALSE(m_renderer.initialize(8, 8)); }
    CSoftwareRenderer m_renderer;
};

TEST_F(CSoftwareRendererTest, HandComputedExamples)
{
    CSurface src;
    ASSERT_FALSE(src.create(1, 1));
    CLayerDrawState state;
    const struct {
        const char* what;
        int mode;
        uint32_t source, target;
        float alpha;
        int targetFormat;
        uint32_t expected;
    } cases[] = {
        // an opaque pixel at full opacity replaces the target exactly
        { "normal white over black", 0, 0xffffffff, 0xff000000, 1.0f, 1, 0xffffffff },
        { "add grey over grey", 1, 0xff808080, 0xff101010, 1.0f, 1, 0xff909090 },
        { "screen grey over grey", 4, 0xff808080, 0xff808080, 1.0f, 1, 0xffc0c0c0 }, // 128 + 128 - 64
        { "alpha 254 keeps the weight", 0, 0xfeffffff, 0xff000000, 1.0f, 1, 0xfffdfdfd }, // 255 * 254 >> 8
        { "normal black over white", 0, 0xff000000, 0xffffffff, 1.0f, 1, 0xff000000 },
        { "add saturates", 1, 0xff808080, 0xffa0a0a0, 1.0f, 1, 0xffffffff },
        { "multiply by white keeps", 2, 0xffffffff, 0xff336699, 1.0f, 1, 0xff336699 },
        { "screen with black keeps", 4, 0xff000000, 0xff336699, 1.0f, 1, 0xff336699 },
        { "half alpha normal", 0, 0xffffffff, 0xff000000, 0.5f, 1, 0xff7e7e7e }, // (255 * ((128 * 255) >> 8)) >> 8
        // back family: add onto a transparent target keeps the layer colour, alpha = a
        { "add onto transparent", 1, 0x80204060, 0x00000000, 1.0f, 2, 0x80204060 },
        { "normal onto transparent", 0, 0x40ffffff, 0x00ff0000, 1.0f, 2, 0x40ffffff },
        { "nothing onto transparent", 0, 0x00ffffff, 0x00ff0000, 1.0f, 2, 0x00000000 },
        { "half over half", 0, 0x80ff0000, 0x800000ff, 1.0f, 2, 0xc0aa0055 },
    };
    for (const auto& c : cases) {
        CSurface target;
        ASSERT_FALSE(target.create(1, 1, c.targetFormat));
        target.fill(c.target);
        src.fill(c.source);
        state.layerMode = c.mode;
        // Only mode and alpha change per case; the rest of state stays at its defaults.
        state.alpha = c.alpha;
        m_renderer.setRenderTarget(&target);
        m_renderer.drawLayer(src, nullptr, state);
        EXPECT_EQ(at(target, 0, 0), c.expected) << c.what;
    }
}

// Both filters are set, and the expected grey only comes out if inversion runs before grayscale.
TEST_F(CSoftwareRendererTest, FiltersNegativeThenGrayscale)
{
    CSurface src, target;
    ASSERT_FALSE(src.create(1, 1));
    ASSERT_FALSE(target.create(1, 1, ISurface::FORMAT_X8R8G8B8));
    src.fill(0xff0000ffu); // blue
    CLayerDrawState state;
    state.negative = true;
    state.grayscale = true;
    m_renderer.setRenderTarget(&target);
    m_renderer.drawLayer(src, nullptr, state);
    // inverted: yellow (255, 255, 0) -> gray (77 + 150) * 255 >> 8 = 226, opaque: replaces the target
    EXPECT_EQ(at(target, 0, 0), 0xffe2e2e2u);
    // The target keeps the previous grey, so a colour multiply that was not off would show as a
    // value other than the opaque source.
    state = {};
    state.colorMultiply = 0;
    src.fill(0xff123456u);
    m_renderer.drawLayer(src, nullptr, state);
    EXPECT_EQ(at(target, 0, 0), 0xff123456u) << "colormultiply 0 is off";
}

// With vague 32 and step 100, the result falls from 255 at m = 68 through 128 at m = step to 0 at
// m = 132; with vague 0 the edge is sharp, m just below step giving 255 and m equal to step giving
// 0.
TEST_F(CSoftwareRendererTest, TransitionMaskValues)
{
    const struct {
        int m, vague, step, expected;
    } cases[] = {
        { 0, 32, -32, 0 },    { 255, 32, 287, 255 }, { 100, 32, 100, 128 }, { 68, 32, 100, 255 },
        { 132, 32, 100, 0 },  { 131, 32, 100, 4 },   { 99, 0, 100, 255 },   { 100, 0, 100, 0 },
        { 0, 0, 0, 0 },       { 255, 0, 256, 255 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(soft::transitionAlpha(c.m, c.vague, c.step), c.expected) << c.m << " " << c.vague << " " << c.step;
}

// Only the low byte is compared; black and white sources make every channel equal.
TEST_F(CSoftwareRendererTest, ScaledLayerIsBilinear)
{
    CSurface src;
    ASSERT_FALSE(src.create(2, 1, ISurface::FORMAT_X8R8G8B8));
    put(src, 0, 0, 0xff000000u);
    put(src, 1, 0, 0xffffffffu);
    CLayerDrawState state;
    state.world.scale(4.0f, 1.0f); // 2x1 -> 8x1
    m_renderer.drawLayer(src, nullptr, state);
    // centres map to u = (x + 0.5) / 4 - 0.5: -0.375 (clamped), -0.125, 0.125, 0.375, 0.625, 0.875, 1.125, 1.375
    const uint8_t expected[8] = { 0, 0, 31, 95, 159, 223, 255, 255 }; // 255 * f >> 8, f = 8-bit weight
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(at(m_renderer.backBuffer(), x, 0) & 0xff, expected[x]) << x;
    // Row 1 lies outside the 8x1 layer and keeps the back buffer's zero.
    EXPECT_EQ(at(m_renderer.backBuffer(), 0, 1), 0u) << "outside the layer";
}

TEST_F(CSoftwareRendererTest, RotationAndTranslationMapPixels)
{
    CSurface src;
    ASSERT_FALSE(src.create(3, 2, ISurface::FORMAT_X8R8G8B8));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            put(src, x, y, 0xff000000u | static_cast<uint32_t>(y * 3 + x + 1));
    CLayerDrawState state;
    state.world = CMatrix2D::translation(5, 1);
    // The rotation is applied after the translation, so the turned 3x2 source occupies columns 3
    // and 4, rows 1 to 3.
    state.world.rotate(90); // clockwise: source x runs down, y runs left
    m_renderer.drawLayer(src, nullptr, state);
    // source (x, y) lands at (5 - 1 - y, 1 + x)
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(at(m_renderer.backBuffer(), 4 - y, 1 + x) & 0xff, static_cast<uint32_t>(y * 3 + x + 1));
    // (5, 1) is just right of the turned layer and (2, 1) just left of it.
    EXPECT_EQ(at(m_renderer.backBuffer(), 5, 1), 0u);
    EXPECT_EQ(at(m_renderer.backBuffer(), 2, 1), 0u);
}

TEST_F(CSoftwareRendererTest, ClipSelectsTheSourceRectangle)
{
    CSurface src;
    ASSERT_FALSE(src.create(4, 4, ISurface::FORMAT_X8R8G8B8));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            put(src, x, y, 0xff000000u | static_cast<uint32_t>(y * 4 + x));
    CLayerDrawState state;
    // The clip picks source pixels (1, 2) and (2, 2), values 9 and 10, and draws them from the
    // layer's origin.
    state.clip = TRectF(1, 2, 2, 1);
    m_renderer.drawLayer(src, nullptr, state);
    EXPECT_EQ(at(m_renderer.backBuffer(), 0, 0), 0xff000009u);
    EXPECT_EQ(at(m_renderer.backBuffer(), 1, 0), 0xff00000au);
    EXPECT_EQ(at(m_renderer.backBuffer(), 2, 0), 0u);
    EXPECT_EQ(at(m_renderer.backBuffer(), 0, 1), 0u);
}

// Glyph sprites clip a cell far down an atlas page: the rows drawn follow
// the placed rectangle, not where the clip sits in the source.
TEST_F(CSoftwareRendererTest, ClipFarInsideATallSourceIsDrawnWhereTheLayerIs)
{
    CSurface src;
    ASSERT_FALSE(src.create(4, 64, ISurface::FORMAT_X8R8G8B8));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 4; ++x)
            put(src, x, y, 0xff000000u | static_cast<uint32_t>(y));
    CLayerDrawState state;
    state.clip = TRectF(0, 40, 2, 2);
    state.world.translate(3, 1);
    m_renderer.drawLayer(src, nullptr, state);
    // Target (3, 1) shows source row 40, 0x28, and (4, 2) shows source row 41 at column 1, 0x29.
    EXPECT_EQ(at(m_renderer.backBuffer(), 3, 1), 0xff000028u);
    EXPECT_EQ(at(m_renderer.backBuffer(), 4, 2), 0xff000029u);
    // The clip is only 2 wide, so column 5 stays empty.
    EXPECT_EQ(at(m_renderer.backBuffer(), 5, 1), 0u);
}

TEST_F(CSoftwareRendererTest, ClearPendingCopiesOnceAndClearsTheRest)
{
    CSurface src, target;
    ASSERT_FALSE(src.create(2, 2));
    src.fill(0x80ff0000u);
    ASSERT_FALSE(target.create(4, 4));
    target.fill(0xff00ff00u);
    m_renderer.setRenderTarget(&target);
    // With a clear pending, the next draw writes the layer without blending and clears everything
    // outside it.
    m_renderer.setClearPending(1);
    CLayerDrawState state;
    state.layerMode = LAYER_MODE_ADD;
    state.alpha = 0.5f;
    m_renderer.drawLayer(src, nullptr, state);
    EXPECT_EQ(m_renderer.getClearPending(), 0);
    // 0x80 times 0.5 gives 0x40 as the alpha, and the colour is written unblended.
    EXPECT_EQ(at(target, 0, 0), 0x40ff0000u) << "layer colour, alpha 128 x 0.5";
    EXPECT_EQ(at(target, 3, 3), 0u) << "cleared outside the layer";
    m_renderer.drawLayer(src, nullptr, state); // blends now
    // The pending clear was used up, so the second draw blends onto the first.
    EXPECT_NE(at(target, 0, 0), 0x40ff0000u);
}

TEST_F(CSoftwareRendererTest, ColorKeySkipsTheKeyColour)
{
    CSurface src;
    ASSERT_FALSE(src.create(2, 1, ISurface::FORMAT_X8R8G8B8));
    // The fourth byte is 0 in both pixels; matching against the key uses only the low 24 bits,
    // 0xff00ff.
    put(src, 0, 0, 0x00ff00ffu);
    put(src, 1, 0, 0x00123456u);
    m_renderer.backBuffer().fill(0xff010203u);
    CLayerDrawState state;
    state.layerMode = LAYER_MODE_COLORKEY;
    state.colorKey = 0xff00ff;
    m_renderer.drawLayer(src, nullptr, state);
    EXPECT_EQ(at(m_renderer.backBuffer(), 0, 0), 0xff010203u);
    // other pixels are opaque and replace the target
    EXPECT_EQ(at(m_renderer.backBuffer(), 1, 0), 0xff123456u);
}

TEST_F(CSoftwareRendererTest, CaptureAndClear)
{
    m_renderer.backBuffer().fill(0xff445566u);
    CSurface shot;
    m_renderer.captureScreen(shot);
    EXPECT_EQ(shot.getFormat(), ISurface::FORMAT_X8R8G8B8);
    EXPECT_EQ(shot.getWidth(), 8);
    EXPECT_EQ(at(shot, 7, 7), 0xff445566u);
    m_renderer.clear();
    EXPECT_EQ(at(m_renderer.backBuffer(), 3, 3), 0u);
    // createLayer returns null here, while createSurface always hands back a surface.
    EXPECT_EQ(m_renderer.createLayer(), nullptr) << "no layer factory registered";
    EXPECT_NE(m_renderer.createSurface(), nullptr);
}

} // namespace
} // namespace velnora

namespace velnora {
namespace {

// Each state is broken in one way: NaN alpha, a singular matrix, a matrix whose inverse is too
// large, NaN in the matrix, and a clip far outside the source; none may touch the back buffer.
TEST(CSoftwareRendererEdgeTest, DegenerateStatesDrawNothing)
{
    CSoftwareRenderer renderer;
    ASSERT_FALSE(renderer.initialize(4, 4));
    renderer.backBuffer().fill(0xff010203u);
    CSurface src;
    ASSERT_FALSE(src.create(2, 2));
    src.fill(0xffffffffu);
    const float nan = std::nanf("");
    CLayerDrawState states[5];
    states[0].alpha = nan;
    states[1].world = CMatrix2D(0, 0, 0, 0, 0, 0); // singular
    states[2].world = CMatrix2D(1e-30f, 0, 0, 0, 1e-30f, 0); // inverse beyond fixed point
    states[3].world = CMatrix2D(1, 0, nan, 0, 1, 0);
    states[4].clip = TRectF(1e20f, 0, 2, 2);
    for (const CLayerDrawState& state : states)
        renderer.drawLayer(src, nullptr, state);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(renderer.backBuffer(), x, y), 0xff010203u);
    CSurface empty;
    // An empty source with default state must return without drawing.
    renderer.drawLayer(empty, nullptr, {});
    CSurface gray;
    ASSERT_FALSE(gray.create(4, 4, ISurface::FORMAT_A8));
    renderer.setRenderTarget(&gray); // 8-bit targets are not drawn into
    renderer.drawLayer(src, nullptr, {});
    EXPECT_EQ(gray.getPixel({ 0, 0 }), 0);
}

} // namespace
} // namespace velnora

#include "gfx/soft/layer_raster.h"

#include <random>

namespace velnora {
namespace {

// The packed sampler must equal the per-channel reference exactly for five rotations, a
// non-uniform scale and a fractional clip, in both 32-bit formats.
TEST(CLayerRasterTest, PackedSamplingMatchesPerChannelSampling)
{
    std::mt19937 random(7);
    for (int32_t format : { ISurface::FORMAT_X8R8G8B8, ISurface::FORMAT_A8R8G8B8 }) {
        CSurface src;
        ASSERT_FALSE(src.create(13, 9, format));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x)
                put(src, x, y, random());
        for (float degrees : { 0.0f, 7.5f, 33.0f, 90.0f, 200.0f }) {
            CLayerDrawState state;
            state.world = CMatrix2D::translation(20.3f, 11.7f);
            state.world.rotate(degrees);
            state.world.scale(2.37f, 1.61f);
            state.clip = TRectF(1.5f, 0.25f, 11.0f, 8.5f);
            soft::CLayerRaster fast, reference;
            reference.setReferenceSampling(true);
            // Both rasters use the same source, state and 48x40 target, so rowSpan from fast also
            // holds for reference.
            ASSERT_TRUE(fast.setup(src, nullptr, state, 48, 40));
            ASSERT_TRUE(reference.setup(src, nullptr, state, 48, 40));
            for (int32_t y = fast.top(); y < fast.bottom(); ++y) {
                int32_t x0, x1;
                fast.rowSpan(y, x0, x1);
                std::vector<soft::CPixel> a(48), b(48);
                fast.sampleRow(y, x0, x1, a.data());
                reference.sampleRow(y, x0, x1, b.data());
                ASSERT_EQ(a, b) << format << " " << degrees << " row " << y;
            }
        }
    }
}

} // namespace
} // namespace velnora
