// The vector conversion against the integer formulas for every Y, Cb, Cr.
#include "video/yuv_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velnora::video {
namespace {

TEST(YuvConvert, EveryTripleMatchesTheIntegerFormulasWithHalfWidthChroma)
{
    // One row per (Cb, Cr): 512 pixels carry Y = 0..255 twice over, so each
    // chroma sample meets two luma values and every triple appears.
    constexpr int32_t width = 512 + 7; // a scalar tail too
    std::vector<uint8_t> y(width), cb((width + 1) / 2), cr((width + 1) / 2), alpha(width);
    for (int32_t x = 0; x < width; ++x) {
        y[x] = static_cast<uint8_t>(x < 512 ? (x % 2 ? 255 - x / 2 : x / 2) : x * 37);
        alpha[x] = static_cast<uint8_t>(x * 7);
    }
    std::vector<uint8_t> fast(4 * width);
    int64_t mismatches = 0;
    // The dispatching entry (AVX2 where there is one) and the 128-bit form.
    for (int32_t pass = 0; pass < 2; ++pass)
    for (int32_t blue = 0; blue < 256; ++blue) {
        for (int32_t red = 0; red < 256; ++red) {
            std::fill(cb.begin(), cb.end(), static_cast<uint8_t>(blue));
            std::fill(cr.begin(), cr.end(), static_cast<uint8_t>(red));
            (pass == 0 ? convertRow : convertRowSse2)(fast.data(), y.data(), cb.data(), cr.data(),
                                                      red % 2 ? alpha.data() : nullptr, width, 1);
            for (int32_t x = 0; x < width; ++x) {
                const CPixelBGRA p = convertPixel(y[x], blue, red, red % 2 ? alpha[x] : 255);
                const uint8_t* got = &fast[4 * x];
                if (got[0] != p.b || got[1] != p.g || got[2] != p.r || got[3] != p.a) {
                    if (++mismatches < 5)
                        ADD_FAILURE() << "pass " << pass << " Y " << int(y[x]) << " Cb " << blue << " Cr " << red;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(YuvConvert, FullWidthChromaAndTheScalarPathAgree)
{
    constexpr int32_t width = 256 + 3;
    std::vector<uint8_t> y(width), cb(width), cr(width);
    for (int32_t x = 0; x < width; ++x) {
        y[x] = static_cast<uint8_t>(x);
        cb[x] = static_cast<uint8_t>(x * 13 + 5);
        cr[x] = static_cast<uint8_t>(255 - x * 7);
    }
    std::vector<uint8_t> fast(4 * width), reference(4 * width);
    convertRow(fast.data(), y.data(), cb.data(), cr.data(), nullptr, width, 0);
    convertRowScalar(reference.data(), y.data(), cb.data(), cr.data(), nullptr, width, 0);
    EXPECT_EQ(fast, reference);
    // Half-width chroma that changes along the row, through every width
    // from 1 to 70 (vector steps of 32 and 16 and the tails).
    for (int32_t w = 1; w <= 70; ++w) {
        std::fill(fast.begin(), fast.end(), 0);
        std::fill(reference.begin(), reference.end(), 0);
        convertRow(fast.data(), y.data(), cb.data(), cr.data(), y.data(), w, 1);
        convertRowScalar(reference.data(), y.data(), cb.data(), cr.data(), y.data(), w, 1);
        EXPECT_EQ(fast, reference) << w;
    }
}

TEST(YuvConvert, KnownValues)
{
    struct CCase {
        int32_t y, cb, cr;
        uint8_t b, g, r;
    };
    // Grey stays grey (no 16..235 expansion); saturated chroma clamps.
    const CCase cases[] = {
        { 16, 128, 128, 16, 16, 16 },   { 235, 128, 128, 235, 235, 235 }, { 0, 0, 0, 0, 135, 0 },
        { 255, 255, 255, 255, 121, 255 }, { 76, 85, 255, 0, 0, 254 },     { 128, 128, 0, 128, 219, 0 },
    };
    for (const CCase& c : cases) {
        const CPixelBGRA p = convertPixel(c.y, c.cb, c.cr, 255);
        EXPECT_EQ(p.b, c.b) << c.y << " " << c.cb << " " << c.cr;
        EXPECT_EQ(p.g, c.g) << c.y << " " << c.cb << " " << c.cr;
        EXPECT_EQ(p.r, c.r) << c.y << " " << c.cb << " " << c.cr;
    }
}

} // namespace
} // namespace velnora::video
