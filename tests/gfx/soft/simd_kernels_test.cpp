// The vector kernels against the scalar reference: every opaque-target
// blitter and the bilinear sampler, at each level this processor has.
#include "gfx/memory_surface.h"
#include "gfx/soft/blitters.h"
#include "gfx/soft/blitters_simd.h"
#include "gfx/soft/layer_raster.h"
#include "gfx/soft/software_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace velnora::soft {
namespace {

// Lists SSE2 and AVX2 up to the detected level; on a scalar-only processor it is empty and the
// loops over it run zero times.
std::vector<SIMD_LEVEL> vectorLevels()
{
    std::vector<SIMD_LEVEL> levels;
    for (SIMD_LEVEL level : { SIMD_SSE2, SIMD_AVX2 })
        if (level <= detectSimdLevel())
            levels.push_back(level);
    return levels;
}

// source and target are filled in step, so index i of one is always paired with index i of the
// other.
struct CRows {
    std::vector<CPixel> source;
    std::vector<CPixel> target;
};

// Each source alpha meets every pair of channel values at the extremes and in
// between, then random pixels follow; the length is not a multiple of any block.
CRows makeRows(uint32_t seed)
{
    // 256 alphas times 6 by 6 channel pairs gives 9216 structured pixels, plus 4093 random ones
    // for 13309 in all; the target swaps the roles of s and d and carries alpha 255 - a.
    const uint8_t levels[] = { 0, 1, 127, 128, 254, 255 };
    CRows rows;
    for (int a = 0; a < 256; ++a)
        for (uint8_t s : levels)
            for (uint8_t d : levels) {
                rows.source.push_back({ s, static_cast<uint8_t>(255 - s), d, static_cast<uint8_t>(a) });
                rows.target.push_back({ d, static_cast<uint8_t>(255 - d), s, static_cast<uint8_t>(255 - a) });
            }
    std::mt19937 random(seed);
    // Splits one 32-bit draw into four bytes, the lowest byte going to the first member.
    auto pixel = [&random] {
        const uint32_t v = random();
        return CPixel{ static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                       static_cast<uint8_t>(v >> 24) };
    };
    for (int i = 0; i < 4093; ++i) {
        rows.source.push_back(pixel());
        rows.target.push_back(pixel());
    }
    return rows;
}

// Unlike the earlier blitter test, this one asserts a vector kernel exists for every mode and for
// both opaque and non-opaque sources, so a missing kernel fails instead of being skipped.
TEST(CSimdKernelTest, EveryOpaqueTargetBlitterMatchesTheScalarOne)
{
    const CRows rows = makeRows(3);
    const std::vector<CPixel>& source = rows.source;
    const std::vector<CPixel>& target = rows.target;
    for (SIMD_LEVEL level : vectorLevels())
        for (int32_t mode = 0; mode <= 4; ++mode)
            for (bool opaqueSource : { false, true })
                for (int32_t a : { 255, 254, 200, 128, 1, 0 }) {
                    // 254 sits just below full, so a kernel that treats near-opaque alpha as
                    // opaque is caught.
                    const bool full = a == 255;
                    const BlitRowFn vector = selectSimdBlitter(level, 1, mode, opaqueSource, full);
                    const BlitRowFn scalar = selectBlitter(1, mode, opaqueSource, full);
                    ASSERT_NE(vector, nullptr) << "level " << level << " mode " << mode;
                    // whole rows, and lengths that end inside the first block
                    for (int32_t length : { static_cast<int32_t>(source.size()), 1, 3, 7, 13 }) {
                        std::vector<CPixel> want = target, got = target;
                        scalar(want.data(), source.data(), length, a);
                        vector(got.data(), source.data(), length, a);
                        for (size_t i = 0; i < want.size(); ++i)
                            ASSERT_EQ(got[i], want[i]) << "level " << level << " mode " << mode << " opaque "
                                                       << opaqueSource << " a " << a << " length " << length
                                                       << " pixel " << i;
                    }
                }
    EXPECT_EQ(selectSimdBlitter(SIMD_SCALAR, 1, 0, false, true), nullptr);
    EXPECT_EQ(selectSimdBlitter(SIMD_SSE2, 2, 0, false, true), nullptr) << "targets with alpha stay scalar";
    // Modes run 0 to 4, so 5 must yield no kernel.
    EXPECT_EQ(selectSimdBlitter(SIMD_SSE2, 1, 5, false, true), nullptr) << "unknown mode";
}

// Writes v's bytes in memory order into pixel x of row y; it assumes four bytes per pixel.
void put(ISurface& s, int x, int y, uint32_t v)
{
    std::memcpy(s.getRow(y) + x * 4, &v, 4);
}

// Sampled rows at each vector level equal the per-channel reference, over
// placements whose rows start, end or stay at the source's edges, where the
// sampler must hand the clamped pixels to the scalar path.
TEST(CSimdKernelTest, VectorSamplingMatchesTheReference)
{
    // width and height size the source; degrees, sx, sy, tx and ty build its world matrix.
    struct CPlacement {
        const char* what;
        int32_t width, height;
        float degrees, sx, sy, tx, ty;
    };
    const CPlacement placements[] = {
        { "enlarged, rows cross both edges", 13, 9, 0.0f, 2.37f, 1.61f, 3.3f, 1.7f },
        { "reduced", 61, 37, 0.0f, 0.41f, 0.53f, 0.2f, 0.9f },
        { "rotated a little", 40, 30, 7.5f, 1.25f, 1.25f, 20.3f, 3.7f },
        { "rotated steeply", 40, 30, 63.0f, 1.1f, 0.9f, 40.0f, -5.0f },
        { "quarter turn: no step across the source", 17, 11, 90.0f, 1.5f, 1.5f, 30.0f, 2.0f },
        { "half turn: negative steps", 23, 19, 180.0f, 1.3f, 1.7f, 45.0f, 40.0f },
        { "one column", 1, 20, 5.0f, 9.0f, 1.5f, 10.0f, 0.0f },
        { "one row", 20, 1, 5.0f, 1.5f, 9.0f, 0.0f, 10.0f },
        { "two by two", 2, 2, 30.0f, 11.0f, 11.0f, 20.0f, 1.0f },
    };
    std::mt19937 random(11);
    // Both 32-bit formats run, so sampling with and without a real alpha byte is compared.
    for (int32_t format : { ISurface::FORMAT_X8R8G8B8, ISurface::FORMAT_A8R8G8B8 })
        for (const CPlacement& p : placements) {
            CSurface src;
            ASSERT_FALSE(src.create(p.width, p.height, format));
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    put(src, x, y, random());
            CLayerDrawState state;
            // The matrix starts as the translation and is then rotated and scaled in place, the
            // same order for every placement.
            state.world = CMatrix2D::translation(p.tx, p.ty);
            state.world.rotate(p.degrees);
            state.world.scale(p.sx, p.sy);
            CLayerRaster reference;
            reference.setReferenceSampling(true);
            // The target is 64x48, and setup must find something to draw for each placement.
            ASSERT_TRUE(reference.setup(src, nullptr, state, 64, 48)) << p.what;
            for (SIMD_LEVEL level : vectorLevels()) {
                CLayerRaster fast;
                fast.setSimdLevel(level);
                ASSERT_TRUE(fast.setup(src, nullptr, state, 64, 48));
                // rowSpan gives the covered columns of row y; the fast and reference rasters
                // sample the same span so their rows can be compared pixel for pixel.
                for (int32_t y = fast.top(); y < fast.bottom(); ++y) {
                    int32_t x0, x1;
                    fast.rowSpan(y, x0, x1);
                    // Buffers are as wide as the target, so any span fits; pixels outside [x0, x1)
                    // stay default-constructed in both and still compare equal.
                    std::vector<CPixel> a(64), b(64);
                    fast.sampleRow(y, x0, x1, a.data());
                    reference.sampleRow(y, x0, x1, b.data());
                    ASSERT_EQ(a, b) << p.what << ", format " << format << ", level " << level << ", row " << y;
                }
            }
        }
    EXPECT_EQ(selectSimdSampler(SIMD_SCALAR, false), nullptr);
}

// directRow should return a pointer straight into the source only for a 32-bit source moved by
// whole pixels, with no mask, colour key, negative or colour multiply; every other case must
// return null.
TEST(CLayerRasterDirectRowTest, OnlyWholePixelTranslationsWithoutEffectsAreReadInPlace)
{
    CSurface argb, x8, a8, mask;
    ASSERT_FALSE(argb.create(8, 4, ISurface::FORMAT_A8R8G8B8));
    ASSERT_FALSE(x8.create(8, 4, ISurface::FORMAT_X8R8G8B8));
    ASSERT_FALSE(a8.create(8, 4, ISurface::FORMAT_A8));
    ASSERT_FALSE(mask.create(8, 4, ISurface::FORMAT_A8));
    CLayerDrawState moved;
    moved.world = CMatrix2D::translation(-2.0f, 1.0f);
    CLayerDrawState half = moved;
    // Half a pixel off means each output pixel mixes two source pixels, so it cannot be read in
    // place.
    half.world = CMatrix2D::translation(-2.5f, 1.0f);
    CLayerDrawState keyed = moved, negative = moved, tinted = moved;
    keyed.layerMode = LAYER_MODE_COLORKEY;
    negative.negative = true;
    // Any non-zero colourMultiply counts as an effect; 0 turns it off.
    tinted.colorMultiply = 0x808080;
    struct {
        const char* what;
        const ISurface* surface;
        const ISurface* mask;
        const CLayerDrawState* state;
        bool direct;
    } cases[] = {
        { "32-bit with alpha", &argb, nullptr, &moved, true },
        { "opaque", &x8, nullptr, &moved, true },
        { "half-pixel offset", &argb, nullptr, &half, false },
        { "8-bit source", &a8, nullptr, &moved, false },
        { "mask", &argb, &mask, &moved, false },
        { "colour key", &argb, nullptr, &keyed, false },
        { "negative", &argb, nullptr, &negative, false },
        { "colour multiply", &argb, nullptr, &tinted, false },
    };
    for (const auto& c : cases) {
        CLayerRaster raster;
        ASSERT_TRUE(raster.setup(*c.surface, c.mask, *c.state, 16, 16)) << c.what;
        int32_t x0, x1;
        raster.rowSpan(2, x0, x1);
        // Columns left of 0 are outside the 16x16 target, so the span starts at 0 in every case.
        ASSERT_EQ(x0, 0) << c.what;
        ASSERT_GT(x1, x0) << c.what;
        const CPixel* row = raster.directRow(2, x0, x1);
        if (c.direct)
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(row), c.surface->getRow(1) + 2 * 4) << c.what;
        else
            EXPECT_EQ(row, nullptr) << c.what;
    }
}

// An opaque source read in place brings its fourth byte along: every blitter
// must ignore it, into both target formats, at every level.
TEST(CSoftwareRendererDirectTest, OpaqueSourceIgnoresItsFourthByte)
{
    // Both surfaces hold the same random colours; clean forces the fourth byte to 0xff, garbage
    // keeps random ones.
    CSurface garbage, clean;
    ASSERT_FALSE(garbage.create(21, 3, ISurface::FORMAT_X8R8G8B8));
    ASSERT_FALSE(clean.create(21, 3, ISurface::FORMAT_X8R8G8B8));
    std::mt19937 random(5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 21; ++x) {
            const uint32_t v = random();
            put(garbage, x, y, v);
            put(clean, x, y, v | 0xff000000u);
        }
    for (int32_t targetFormat : { ISurface::FORMAT_X8R8G8B8, ISurface::FORMAT_A8R8G8B8 })
        for (SIMD_LEVEL level : { SIMD_SCALAR, SIMD_SSE2, SIMD_AVX2 })
            for (int32_t mode = 0; mode <= 4; ++mode)
                for (float alpha : { 1.0f, 0.6f }) {
                    if (level > detectSimdLevel())
                        continue;
                    CSoftwareRenderer renderer;
                    ASSERT_FALSE(renderer.initialize(24, 4));
                    renderer.setSimdLevel(level);
                    CLayerDrawState state;
                    state.layerMode = mode;
                    state.alpha = alpha;
                    // A whole-pixel translation with no mask or effects selects in-place reading,
                    // per the directRow test above.
                    state.world = CMatrix2D::translation(2.0f, 1.0f);
                    CSurface want, got;
                    // Both targets start from the same fill, so any byte difference afterwards
                    // comes from the source's fourth byte.
                    for (CSurface* target : { &want, &got }) {
                        ASSERT_FALSE(target->create(24, 4, targetFormat));
                        target->fill(0x80336699u);
                        renderer.setRenderTarget(target);
                        renderer.drawLayer(target == &want ? clean : garbage, nullptr, state);
                    }
                    for (int y = 0; y < 4; ++y)
                        ASSERT_EQ(std::memcmp(want.getRow(y), got.getRow(y), 24 * 4), 0)
                            << "format " << targetFormat << " level " << level << " mode " << mode << " alpha "
                            << alpha << " row " << y;
                }
}

} // namespace
} // namespace velnora::soft
