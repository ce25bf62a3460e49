/*
 * Runs each vector row blitter the processor supports, SSE2 and AVX2, against the scalar blitter
 * for modes 0 to 4, on identical copies of a target row, and requires byte-equal results. makeRow
 * puts every alpha with extreme and middle channel values first, then random pixels. Combinations
 * with no vector kernel are skipped, but with SSE2 present at least four must be checked. The last
 * checks pin down which requests get no vector kernel at all.
 */
#include "gfx/soft/blitters.h"
#include "gfx/soft/blitters_simd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace velnora::soft {
namespace {

// Rows that hold every alpha with colour pairs at the extremes and in between,
// then random pixels; odd lengths exercise the scalar tail.
std::vector<CPixel> makeRow(uint32_t seed, bool source)
{
    // 256 alphas times 6 levels gives 1536 structured pixels; with 4093 random ones the row holds
    // 5629 pixels, an odd count.
    std::vector<CPixel> row;
    const uint8_t levels[] = { 0, 1, 127, 128, 254, 255 };
    for (int a = 0; a < 256; ++a)
        for (uint8_t c : levels)
            row.push_back({ c, static_cast<uint8_t>(255 - c), static_cast<uint8_t>(source ? a : c),
                            static_cast<uint8_t>(source ? a : 255 - a) });
    // A fixed seed keeps the random pixels the same on every run, so a failing index can be
    // repeated.
    std::mt19937 random(seed);
    for (int i = 0; i < 4093; ++i) {
        const uint32_t v = random();
        row.push_back({ static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24) });
    }
    return row;
}

TEST(CSimdBlitterTest, VectorKernelsMatchTheScalarFormulas)
{
    const std::vector<CPixel> source = makeRow(1, true);
    const std::vector<CPixel> target = makeRow(2, false);
    int checked = 0;
    for (SIMD_LEVEL level : { SIMD_SSE2, SIMD_AVX2 }) {
        if (level > detectSimdLevel())
            continue;
        for (int32_t mode = 0; mode <= 4; ++mode)
            for (bool full : { true, false })
                for (int32_t a : { 255, 200, 128, 1, 0 }) {
                    // full asks for the kernel that assumes a constant alpha of 255, so it is
                    // paired only with a = 255 and the other alphas go to the general kernel.
                    if (full != (a == 255))
                        continue;
                    // The arguments follow selectBlitter's order with the SIMD level in front; a
                    // null result means no vector kernel for that combination, which this test
                    // tolerates.
                    const BlitRowFn vector = selectSimdBlitter(level, 1, mode, false, full);
                    if (!vector)
                        continue;
                    const BlitRowFn scalar = selectBlitter(1, mode, false, full);
                    // All 5629 pixels are compared even for lengths 3 and 13, so a kernel writing
                    // past length fails as well as one writing wrong values.
                    for (int32_t length : { static_cast<int32_t>(source.size()), 3, 13 }) {
                        std::vector<CPixel> want = target, got = target;
                        scalar(want.data(), source.data(), length, a);
                        vector(got.data(), source.data(), length, a);
                        for (size_t i = 0; i < want.size(); ++i)
                            ASSERT_EQ(got[i], want[i]) << "level " << level << " mode " << mode << " a " << a
                                                       << " pixel " << i << " length " << length;
                    }
                    ++checked;
                }
    }
    // Without SSE2 the loop checks nothing, so the minimum count is required only where vector
    // kernels can run.
    if (detectSimdLevel() >= SIMD_SSE2) {
        EXPECT_GE(checked, 4);
    }
    EXPECT_EQ(selectSimdBlitter(SIMD_SCALAR, 1, 0, false, true), nullptr);
    EXPECT_EQ(selectSimdBlitter(SIMD_SSE2, 2, 0, false, true), nullptr) << "targets with alpha stay scalar";
}

} // namespace
} // namespace velnora::soft
