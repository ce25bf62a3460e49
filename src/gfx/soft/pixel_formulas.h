#pragma once
// The software renderer's per-pixel formulas in 8-bit integer arithmetic.
// Every blitter, scalar or vector, must give exactly these results; the tests
// compare them pixel by pixel.
//
// Conventions:
//  - A blend towards a value with an 8-bit weight w is (x * w) >> 8 with an
//    arithmetic shift, so negative differences round down.
//  - A pixel of alpha 255 in a layer of full opacity weighs exactly one: it
//    replaces what is under it (the shift alone would keep 1/256 of that).
//  - A product of two 0..255 quantities that both stand for 0..1 (mask times
//    alpha, colour multiply, the multiply and screen products) is the rounded
//    x * y / 255, so that 255 is exactly one.
#include <algorithm>
#include <cstdint>

namespace velnora::soft {

// Pixel as bytes B, G, R, A.
struct CPixel {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    uint8_t a = 0;
    bool operator==(const CPixel&) const = default;
};
static_assert(sizeof(CPixel) == 4);

inline constexpr int32_t mul255(int32_t x, int32_t y)
{
    const int32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

inline constexpr int32_t weigh(int32_t x, int32_t w)
{
    return (x * w) >> 8;
}

// Alpha weight of the whole layer, floor(alpha * 255 + 0.5), clamped.
inline int32_t layerAlpha255(float alpha)
{
    const double a = static_cast<double>(alpha) * 255.0 + 0.5;
    if (!(a > 0.0)) // NaN included
        return 0;
    return a >= 255.0 ? 255 : static_cast<int32_t>(a);
}

// --- colour filters, in the order negative, grayscale, colour multiply ---

inline constexpr void applyNegative(CPixel& p)
{
    p.b = static_cast<uint8_t>(255 - p.b);
    p.g = static_cast<uint8_t>(255 - p.g);
    p.r = static_cast<uint8_t>(255 - p.r);
}

// 0.298912 r + 0.586611 g + 0.114478 b with weights summing to 256, so
// white stays white.
inline constexpr void applyGrayscale(CPixel& p)
{
    const auto gray = static_cast<uint8_t>((77 * p.r + 150 * p.g + 29 * p.b) >> 8);
    p.b = p.g = p.r = gray;
}

inline constexpr void applyColorMultiply(CPixel& p, uint32_t rgb)
{
    p.b = static_cast<uint8_t>(mul255(p.b, rgb & 0xff));
    p.g = static_cast<uint8_t>(mul255(p.g, (rgb >> 8) & 0xff));
    p.r = static_cast<uint8_t>(mul255(p.r, (rgb >> 16) & 0xff));
}

// --- the value each layer mode blends towards, per channel (src over dst) ---

inline constexpr int32_t modeTarget(int32_t mode, int32_t dst, int32_t src)
{
    switch (mode) {
    case 1: // add: the channel sum saturates
        return std::min(255, dst + src);
    case 2: // multiply
        return mul255(dst, src);
    case 4: // screen: 1 - (1 - dst)(1 - src)
        return dst + src - mul255(dst, src);
    default: // normal, colour key
        return src;
    }
}

// --- opaque targets (format 1): dst = dst + (target - dst) * t ---
// `s` is the pixel's alpha (mask included), `a` the layer alpha 0..255.

// Pixel alpha as the weight of a layer at full opacity: 255 counts as 256.
inline constexpr int32_t fullLayerWeight(int32_t s)
{
    return s + ((s + 1) >> 8);
}

// Source with alpha, a = 255.
inline constexpr int32_t blendOpaqueAlpha(int32_t mode, int32_t dst, int32_t src, int32_t s)
{
    const int32_t w = fullLayerWeight(s);
    if (mode == 1)
        return std::min(255, dst + weigh(src, w));
    return dst + weigh(modeTarget(mode, dst, src) - dst, w);
}

// Source with alpha, a < 255.
inline constexpr int32_t blendOpaqueAlphaFaded(int32_t mode, int32_t dst, int32_t src, int32_t s, int32_t a)
{
    if (mode == 1)
        return std::min(255, dst + weigh(weigh(src, a), s));
    return dst + weigh(weigh(modeTarget(mode, dst, src) - dst, a), s);
}

// Opaque source, a = 255.
inline constexpr int32_t blendOpaqueSolid(int32_t mode, int32_t dst, int32_t src)
{
    return modeTarget(mode, dst, src);
}

// Opaque source, a < 255.
inline constexpr int32_t blendOpaqueSolidFaded(int32_t mode, int32_t dst, int32_t src, int32_t a)
{
    if (mode == 1)
        return std::min(255, dst + weigh(src, a));
    return dst + weigh(modeTarget(mode, dst, src) - dst, a);
}

// --- targets with alpha (format 2), the back-family formulas ---
// With t the source alpha (mask and layer alpha included) and A the target's:
//   out.a = A (1 - t) + t
//   out.rgb = (X A t + dst A (1 - t) + src t (1 - A)) / out.a
// X is the mode's target value; out.a = 0 writes transparent black.
inline constexpr CPixel blendOntoAlpha(int32_t mode, CPixel dst, CPixel src, int32_t t)
{
    const int32_t A = dst.a;
    const int32_t outA = A + t - mul255(A, t);
    if (outA == 0)
        return {};
    const int32_t wx = A * t;
    const int32_t wd = A * (255 - t);
    const int32_t ws = t * (255 - A);
    const int32_t den = 255 * outA;
    auto channel = [&](int32_t d, int32_t s) {
        const int32_t num = modeTarget(mode, d, s) * wx + d * wd + s * ws;
        return static_cast<uint8_t>(std::min(255, (num + den / 2) / den));
    };
    return { channel(dst.b, src.b), channel(dst.g, src.g), channel(dst.r, src.r), static_cast<uint8_t>(outA) };
}

} // namespace velnora::soft
