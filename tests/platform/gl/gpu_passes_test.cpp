// The pass table and the quad of a layer, without a GL context.
#include <limits>
#include <set>

#include "geometry/layer_mode.h"
#include "gfx/surface.h"
#include "platform/gl/gpu_layer.h"
#include "platform/gl/gpu_passes.h"

#include <gtest/gtest.h>

namespace velnora::gpu {
namespace {

// passKey and passIndex must undo each other for every index below kPassCount, and a duplicate
// name would leave the set smaller than kPassCount.
TEST(GpuPassesTest, NumberingAndNamesCoverEveryCombinationOnce)
{
    std::set<std::string> names;
    for (int32_t i = 0; i < kPassCount; ++i) {
        EXPECT_EQ(passIndex(passKey(i)), i);
        names.insert(passName(i));
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kPassCount));
    // The next test's passes imply blocks of 24 per family, in which mask adds 8 per step,
    // negative 4, grayscale 2 and multiply 1: 166 = 144 + 2 × 8 + 4 + 2, inside the block whose
    // name carries blend 7.
    EXPECT_EQ(passName(166), "blend_7_mask_2_nega_1_gray_1_multiply_0");
    EXPECT_EQ(passName(0), "blend_0_mask_0_nega_0_gray_0_multiply_0");
    EXPECT_EQ(passIndex({ 1, 0, false, false, false }), -1) << "blend 1 is not in the table";
    EXPECT_EQ(passIndex({ 0, 3, false, false, false }), -1);
    // Each pass's switches reach its shader.
    const std::string source = fragmentShaderSource(166);
    // Matching each define with its newline keeps a value such as 70 from passing for 7.
    for (const char* line : { "#define BLEND 7\n", "#define MASK 2\n", "#define NEGA 1\n", "#define GRAY 1\n",
                              "#define MULTIPLY 0\n" })
        EXPECT_NE(source.find(line), std::string::npos) << line;
}

TEST(GpuPassesTest, FamilyBasesAndBlendFactors)
{
    const uint32_t all = COLOR_FILTER_NEGATIVE | COLOR_FILTER_GRAYSCALE | COLOR_FILTER_MULTIPLY;
    const struct {
        int32_t mode, mask;
        uint32_t filters;
        bool back;
        int32_t pass;
        BLEND_FACTOR source, destination;
    } cases[] = {
        { LAYER_MODE_NORMAL, MASK_NONE, 0, false, 0, BLEND_ONE, BLEND_ONE_MINUS_SRC_ALPHA },
        { LAYER_MODE_COLORKEY, MASK_PLAIN, 0, false, 8, BLEND_ONE, BLEND_ONE_MINUS_SRC_ALPHA },
        { LAYER_MODE_ADD, MASK_TRANSITION, COLOR_FILTER_MULTIPLY, false, 17, BLEND_ONE, BLEND_ONE },
        { LAYER_MODE_SCREEN, MASK_NONE, COLOR_FILTER_GRAYSCALE, false, 26, BLEND_ONE, BLEND_ONE_MINUS_SRC_COLOR },
        { LAYER_MODE_MULTIPLY, MASK_NONE, COLOR_FILTER_NEGATIVE, false, 52, BLEND_ZERO, BLEND_SRC_COLOR },
        { LAYER_MODE_NORMAL, MASK_NONE, 0, true, 72 },
        { LAYER_MODE_COLORKEY, MASK_NONE, 0, true, 72 },
        { LAYER_MODE_ADD, MASK_PLAIN, 0, true, 104 },
        { LAYER_MODE_SCREEN, MASK_NONE, 0, true, 120 },
        { LAYER_MODE_MULTIPLY, MASK_TRANSITION, all, true, 167 },
    };
    // Bases read off the table: in front, normal, colour key and add share 0, screen is 24 and
    // multiply 48; with back set, normal and colour key share 72, add 96, screen 120 and multiply
    // 144, so the last case is 144 + 16 + 7 = 167.
    for (const auto& c : cases) {
        const CPassChoice choice = choosePass(c.mode, c.mask, c.filters, c.back);
        EXPECT_EQ(choice.pass, c.pass) << "mode " << c.mode;
        EXPECT_EQ(choice.backFamily, c.back);
        // Back cases leave the factors zero in the table, so only front passes compare them: add
        // sums with one and one, and multiply gives source × destination with zero and source
        // colour.
        if (!c.back) {
            EXPECT_EQ(choice.source, c.source) << "mode " << c.mode;
            EXPECT_EQ(choice.destination, c.destination) << "mode " << c.mode;
        }
    }
}

TEST(GpuLayerTest, QuadCoversTheSourceRectangleWithAPixelToSpare)
{
    CLayerDrawState state;
    state.world = CMatrix2D::translation(10.0f, 20.0f);
    state.world.scale(2.0f, 4.0f);
    // The clip is left 3, top 5, width 8, height 6, so the source rectangle ends at 11 on both
    // axes.
    state.clip = TRectF(3.0f, 5.0f, 8.0f, 6.0f);
    state.colorMultiply = 0xff8000;
    state.alpha = 0.6f;
    const auto layer = CGpuLayer::build(100, 50, ISurface::FORMAT_A8R8G8B8, false, state, false);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->sourceRect().left, 3.0f);
    EXPECT_EQ(layer->sourceRect().right, 11.0f);
    EXPECT_EQ(layer->sourceRect().bottom, 11.0f);
    // Scaled 2 x 4: one target pixel is half a source pixel across, a quarter down.
    const auto& v = layer->vertices();
    // Source x runs from 3 − 0.5 to 11 + 0.5 and source y from 5 − 0.25 to 11 + 0.25, and 27 − 9 =
    // 18 target pixels cover those 9 source columns.
    EXPECT_FLOAT_EQ(v[0].x, 9.0f);
    EXPECT_FLOAT_EQ(v[0].y, 19.0f);
    EXPECT_FLOAT_EQ(v[0].sourceX, 2.5f);
    EXPECT_FLOAT_EQ(v[0].sourceY, 4.75f);
    EXPECT_FLOAT_EQ(v[2].x, 27.0f);
    EXPECT_FLOAT_EQ(v[2].y, 45.0f);
    EXPECT_FLOAT_EQ(v[2].sourceX, 11.5f);
    EXPECT_FLOAT_EQ(v[2].sourceY, 11.25f);
    // Pass 1 is the normal front block plus the multiply step of 1.
    EXPECT_EQ(layer->pass().pass, 1);
    // 0.6 × 255 = 153, so alpha is held in whole 255ths.
    EXPECT_FLOAT_EQ(layer->alpha(), 153.0f / 255.0f) << "the software renderer's 8-bit alpha";
    // Element 0 comes from the 0xff byte of 0xff8000, and element 2 from its 0x00 byte.
    EXPECT_FLOAT_EQ(layer->colorMultiply()[0], 1.0f);
    EXPECT_FLOAT_EQ(layer->colorMultiply()[2], 0.0f);
}

// build returns nothing for a zero scale, which makes the matrix singular, for a non-finite
// translation, and for a zero width.
TEST(GpuLayerTest, NothingToDraw)
{
    CLayerDrawState singular;
    singular.world.scale(0.0f, 1.0f);
    CLayerDrawState infinite;
    infinite.world.tx = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(CGpuLayer::build(10, 10, 2, false, singular, false));
    EXPECT_FALSE(CGpuLayer::build(10, 10, 2, false, infinite, false));
    EXPECT_FALSE(CGpuLayer::build(0, 10, 2, false, CLayerDrawState(), false));
}

TEST(GpuLayerTest, OnlyAnOpaqueFormatWithoutMaskOrKeyIsOpaque)
{
    CLayerDrawState keyed;
    keyed.layerMode = LAYER_MODE_COLORKEY;
    EXPECT_TRUE(CGpuLayer::build(4, 4, ISurface::FORMAT_X8R8G8B8, false, CLayerDrawState(), false)->opaqueSource());
    EXPECT_FALSE(CGpuLayer::build(4, 4, ISurface::FORMAT_X8R8G8B8, true, CLayerDrawState(), false)->opaqueSource());
    EXPECT_FALSE(CGpuLayer::build(4, 4, ISurface::FORMAT_X8R8G8B8, false, keyed, false)->opaqueSource());
    EXPECT_FALSE(CGpuLayer::build(4, 4, ISurface::FORMAT_A8R8G8B8, false, CLayerDrawState(), false)->opaqueSource());
}

} // namespace
} // namespace velnora::gpu
