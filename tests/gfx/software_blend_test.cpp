/*
 * Draws a 4x4 source onto a 4x4 target through CSoftwareRenderer for every mix of mode, source
 * format, mask kind, filter, opacity and target format, 5 x 3 x 5 x 6 x 3 x 2 = 2700 cases. Each
 * pixel must equal test::refBlend's integer result exactly and be within 3 of test::gpuBlend. The
 * fixed texel, target and mask tables put extreme and middle values at each of the 16 positions.
 * The test returns at the first case with a failure, so one fault does not flood the output.
 */
#include "blend_reference.h"

#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"
#include "gfx/soft/transition_mask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace velnora {
namespace {

using test::CRefCase;
using test::CRefPixel;

constexpr int kSize = 4;

// Texels covering the corners of the formulas: clear, opaque, half, faint; black, white, mid colours.
const uint32_t kTexels[kSize * kSize] = {
    0x00000000, 0xffffffff, 0xff000000, 0x80ff8040, 0x01ffffff, 0xfe102030, 0x7f7f7f7f, 0xff336699,
    0x40ffffff, 0xc0804020, 0xff00ff00, 0x20000000, 0xff123456, 0x80808080, 0xffc0c0c0, 0x10ff0000,
};
// Target pixels span transparent, opaque, nearly transparent and mid alphas, so both target
// formats meet every weight.
const uint32_t kTargets[kSize * kSize] = {
    0xff000000, 0xff000000, 0xffffffff, 0x00000000, 0x64808080, 0xffabcdef, 0x00ffffff, 0x80204060,
    0xff7f7f7f, 0x01010101, 0xfefe0000, 0xff00ff00, 0x40102030, 0xff808080, 0xc0c0c0c0, 0x00123456,
};
// The mask is copied with one memcpy into row 0, so its rows must lie back to back, four bytes
// apart.
const uint8_t kMask[kSize * kSize] = { 0, 255, 128, 1, 254, 64, 200, 32, 100, 140, 255, 0, 77, 178, 20, 230 };

// CRefPixel holds b, g, r, a in that order, taken from the low byte upward.
CRefPixel toRef(uint32_t v)
{
    return { static_cast<int>(v & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>((v >> 16) & 0xff),
             static_cast<int>(v >> 24) };
}

void fillSurface(CSurface& s, int format, const uint32_t* values)
{
    ASSERT_FALSE(s.create(kSize, kSize, format));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint32_t v = values[y * kSize + x];
            // Format 0 stores one byte per pixel, and only the top byte of the table value is
            // written there.
            if (format == 0)
                s.getRow(y)[x] = static_cast<uint8_t>(v >> 24);
            else
                std::memcpy(s.getRow(y) + x * 4, &v, 4);
        }
}

CRefPixel readPixel(const ISurface& s, int x, int y)
{
    return toRef(static_cast<uint32_t>(s.getPixel({ x, y })));
}

std::string describe(const CRefCase& c)
{
    // Alpha is printed as a truncated percentage so the case list stays integers.
    return testing::PrintToString(std::vector<int>{ c.mode, c.sourceFormat, c.maskKind, c.vague, c.step,
                                                    c.negative, c.grayscale, static_cast<int>(c.colorMultiply),
                                                    static_cast<int>(c.alpha * 100), c.targetFormat });
}

void expectNear(CRefPixel got, CRefPixel want, int tolerance, const std::string& where)
{
    EXPECT_NEAR(got.a, want.a, tolerance) << where;
    // When both alphas are below 16, the colour channels are not checked at all.
    if (want.a < 16 && got.a < 16)
        return; // colour of a nearly transparent result is not defined to 8 bits
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
}

class CSoftwareBlendTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_renderer.initialize(kSize, kSize)); }

    // Draws the 4x4 source onto the 4x4 target one for one and checks every
    // pixel against the integer reference exactly and the GPU form roughly.
    void check(const CRefCase& c)
    {
        CSurface source, mask, target;
        fillSurface(source, c.sourceFormat, kTexels);
        ASSERT_FALSE(mask.create(kSize, kSize, ISurface::FORMAT_A8));
        std::memcpy(mask.getRow(0), kMask, sizeof kMask);
        fillSurface(target, c.targetFormat, kTargets);

        CLayerDrawState state;
        state.layerMode = c.mode;
        state.alpha = c.alpha;
        state.negative = c.negative;
        state.grayscale = c.grayscale;
        state.colorMultiply = c.colorMultiply;
        state.colorKey = c.colorKey;
        // Only mask kind 2 gets a vague value; the other kinds pass -1.
        state.vague = c.maskKind == 2 ? c.vague : -1;
        state.step = c.step;
        m_renderer.setRenderTarget(&target);
        // Kinds 1 and 2 both pass the mask; kind 0 passes none.
        m_renderer.drawLayer(source, c.maskKind ? &mask : nullptr, state);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const int i = y * kSize + x;
                const CRefPixel dst = toRef(kTargets[i]);
                // An 8-bit source keeps only its alpha, so the reference sees zero colour
                // channels.
                const CRefPixel texel = toRef(c.sourceFormat == 0 ? (kTexels[i] & 0xff000000u) : kTexels[i]);
                const CRefPixel want = test::refBlend(c, dst, test::refSource(c, texel, kMask[i]));
                const CRefPixel got = readPixel(target, x, y);
                const std::string where = describe(c) + " at " + std::to_string(i);
                EXPECT_EQ(got.b, want.b) << where;
                EXPECT_EQ(got.g, want.g) << where;
                EXPECT_EQ(got.r, want.r) << where;
                // Alpha is checked exactly only for target format 2 or when the reference result
                // is opaque.
                if (c.targetFormat == 2 || want.a == 255) {
                    EXPECT_EQ(got.a, want.a) << where;
                }
                // A format 1 target may only end with alpha 255 or with the alpha it had.
                if (c.targetFormat == 1 && got.a != 255 && got.a != dst.a) {
                    ADD_FAILURE() << "opaque target alpha byte " << got.a << " " << where;
                }
                const CRefPixel gpu = test::gpuBlend(c, dst, texel, kMask[i]);
                // For format 1 the GPU form's alpha is replaced by the drawn one, so only colours
                // are compared roughly there.
                expectNear(got, c.targetFormat == 1 ? CRefPixel{ gpu.b, gpu.g, gpu.r, got.a } : gpu, 3,
                           where + " (GPU form)");
            }
        // Detaching before return leaves the renderer with no target that points at the local
        // surface about to go out of scope.
        m_renderer.setRenderTarget(nullptr);
    }

    CSoftwareRenderer m_renderer;
};

TEST_F(CSoftwareBlendTest, EveryModeMaskFilterAlphaAndTarget)
{
    struct CFilter {
        bool negative, grayscale;
        uint32_t multiply;
    };
    const CFilter filters[] = { { false, false, 0 },        { true, false, 0 },       { false, true, 0 },
                                { false, false, 0xffffff }, { false, false, 0x80ff20 }, { true, true, 0x4080c0 } };
    struct CMaskCase {
        int kind, vague, step;
    };
    // Kind 0 draws without a mask, kind 1 with the plain mask, and kind 2 with vague and step
    // settings whose step runs from 100 to 300.
    const CMaskCase masks[] = { { 0, -1, 0 }, { 1, -1, 0 }, { 2, 0, 128 }, { 2, 40, 100 }, { 2, 255, 300 } };
    for (int mode = 0; mode <= 4; ++mode)
        for (int sourceFormat = 0; sourceFormat <= 2; ++sourceFormat)
            for (const CMaskCase& m : masks)
                for (const CFilter& f : filters)
                    for (float alpha : { 1.0f, 0.6f, 0.0f })
                        for (int targetFormat : { 1, 2 }) {
                            CRefCase c;
                            c.mode = mode;
                            c.sourceFormat = sourceFormat;
                            c.maskKind = m.kind;
                            c.vague = m.vague;
                            c.step = m.step;
                            c.negative = f.negative;
                            c.grayscale = f.grayscale;
                            c.colorMultiply = f.multiply;
                            c.colorKey = 0x336699;
                            c.alpha = alpha;
                            c.targetFormat = targetFormat;
                            check(c);
                            // HasFailure also sees failures from earlier cases, so the loop stops
                            // at the first bad combination.
                            if (HasFailure())
                                return;
                        }
}

} // namespace
} // namespace velnora
