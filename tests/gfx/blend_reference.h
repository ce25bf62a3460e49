/*
 * Builds expected pixels for renderer tests in two independent ways. refSource filters a texel in
 * integer steps, with mask, negative, grayscale and multiply applied in that order, and refBlend
 * combines the result with the target. gpuBlend runs the whole chain in doubles in one pass from
 * the raw texel. Each path has one branch for an opaque target (targetFormat 1) and a Porter-Duff
 * "over" branch for a target with alpha. Channels are ints in 0..255 in b, g, r, a order. The
 * colour key of mode 3 only sets source alpha, and the pixel then blends as mode 0.
 */
#pragma once
// An independent per-pixel reference for the software renderer, written
// straight from the formulas (integer form) and, separately, the GPU's
// floating-point form that every renderer must match within 8-bit precision.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velnora::test {

struct CRefPixel {
    int b = 0, g = 0, r = 0, a = 0;
};

struct CRefCase {
    int mode = 0;          // 0 normal, 1 add, 2 multiply, 3 colour key, 4 screen
    // Format 0 keeps only the texel's alpha and zeroes its colour, format 1 forces alpha to 255,
    // and format 2 uses the texel's alpha.
    int sourceFormat = 2;  // 0, 1 or 2
    int maskKind = 0;      // 0 none, 1 plain, 2 transition
    int vague = -1, step = 0;
    bool negative = false, grayscale = false;
    uint32_t colorMultiply = 0;
    uint32_t colorKey = 0;
    float alpha = 1.0f;
    int targetFormat = 1;
};

inline int refDiv255(int x) // rounded x / 255 for x >= 0
{
    // Example: 255·128 = 32640, and (32640 + 127) / 255 = 128.
    return (x + 127) / 255;
}

// Full coverage below step - vague, none from step + vague, and a ramp between. With vague 10,
// step 100 and m 100 the result is (110 - 100)·256 / 20 = 128. A vague of 0 or less gives a hard
// cut at step.
inline int refTransition(int m, int vague, int step)
{
    if (vague <= 0)
        return m < step ? 255 : 0;
    if (m <= step - vague)
        return 255;
    if (m >= step + vague)
        return 0;
    return (step + vague - m) * 256 / (2 * vague);
}

// The sampled and filtered source pixel (alpha includes the mask).
inline CRefPixel refSource(const CRefCase& c, CRefPixel texel, int mask)
{
    CRefPixel p = texel;
    if (c.sourceFormat == 0)
        p = { 0, 0, 0, texel.a };
    else if (c.mode == 3)
        p.a = ((p.r << 16) | (p.g << 8) | p.b) == static_cast<int>(c.colorKey) ? 0 : 255;
    else if (c.sourceFormat == 1)
        p.a = 255;
    if (c.maskKind == 1)
        p.a = refDiv255(p.a * mask);
    if (c.maskKind == 2)
        p.a = refDiv255(p.a * refTransition(mask, c.vague, c.step));
    if (c.negative)
        p = { 255 - p.b, 255 - p.g, 255 - p.r, p.a };
    if (c.grayscale) {
        // The weights add up to 256, so white stays 255.
        const int gray = (77 * p.r + 150 * p.g + 29 * p.b) / 256;
        p = { gray, gray, gray, p.a };
    }
    if (c.colorMultiply) {
        // colorMultiply is read as 0xRRGGBB, and 0 means no multiply.
        p.b = refDiv255(p.b * static_cast<int>(c.colorMultiply & 0xff));
        p.g = refDiv255(p.g * static_cast<int>((c.colorMultiply >> 8) & 0xff));
        p.r = refDiv255(p.r * static_cast<int>((c.colorMultiply >> 16) & 0xff));
    }
    return p;
}

inline int refModeValue(int mode, int d, int s)
{
    // Add saturates at 255, multiply is d·s/255, and screen is d + s - d·s/255.
    if (mode == 1)
        return std::min(255, d + s);
    if (mode == 2)
        return refDiv255(d * s);
    if (mode == 4)
        return d + s - refDiv255(d * s);
    return s;
}

// Floor division by 256 of a possibly negative value, as ">> 8" is.
inline int refShift8(int x)
{
    // -1 gives -1 here, where integer division would give 0.
    return static_cast<int>(std::floor(x / 256.0));
}

inline int refOpaqueChannel(const CRefCase& c, bool opaque, int a, int d, int s, int sa)
{
    const int mode = c.mode == 3 ? 0 : c.mode;
    // A fully transparent source pixel leaves the channel as it is, unless the source counts as
    // opaque.
    if (!opaque && sa == 0)
        return d;
    if (a == 255 && sa == 255)
        opaque = true; // an opaque pixel at full opacity replaces the target exactly
    if (mode == 1) {
        int add = s;
        // Add scales the source by the global alpha and then by the source alpha, each step a
        // shift by 8.
        if (a < 255)
            add = refShift8(add * a);
        if (!opaque)
            add = refShift8(add * sa);
        return std::min(255, d + add);
    }
    // Other modes move d toward the mode's result. Example for normal mode: d 100, s 200, a 255
    // and sa 128 give a delta of 100, then 12800 >> 8 = 50, so the result is 150.
    int delta = refModeValue(mode, d, s) - d;
    if (a < 255)
        delta = refShift8(delta * a);
    if (!opaque)
        delta = refShift8(delta * sa);
    return d + delta;
}

inline CRefPixel refBlend(const CRefCase& c, CRefPixel dst, CRefPixel src)
{
    // An alpha of 0.5 rounds to 128.
    const int a = static_cast<int>(std::floor(c.alpha * 255.0 + 0.5));
    // Only format 1 without a mask and without a colour key is opaque. Then the source alpha is
    // known to be 255 and is not applied.
    const bool opaque = c.sourceFormat == 1 && c.maskKind == 0 && c.mode != 3;
    if (c.targetFormat == 1) {
        return { refOpaqueChannel(c, opaque, a, dst.b, src.b, src.a),
                 refOpaqueChannel(c, opaque, a, dst.g, src.g, src.a),
                 refOpaqueChannel(c, opaque, a, dst.r, src.r, src.a), (!opaque && src.a == 0) ? dst.a : 255 };
    }
    const int mode = c.mode == 3 ? 0 : c.mode;
    // t is the effective source coverage: global alpha alone when opaque, otherwise source alpha
    // times global alpha.
    const int t = opaque ? a : a == 255 ? src.a : refDiv255(src.a * a);
    const int A = dst.a;
    // With A equal to 0, a zero t falls through, and outA = 0 returns an all-zero pixel.
    if (t == 0 && A != 0)
        return dst;
    const int outA = A + t - refDiv255(A * t);
    if (outA == 0)
        return {};
    auto ch = [&](int d, int s) {
        // The mode result counts where both pixels cover, the target where only it covers, and the
        // source where only it covers. The sum is then divided by 255·outA with rounding.
        const int num = refModeValue(mode, d, s) * A * t + d * A * (255 - t) + s * t * (255 - A);
        return std::min(255, (num + 255 * outA / 2) / (255 * outA));
    };
    return { ch(dst.b, src.b), ch(dst.g, src.g), ch(dst.r, src.r), outA };
}

// The GPU form on 0..1 values: the result every renderer approximates.
inline CRefPixel gpuBlend(const CRefCase& c, CRefPixel dst, CRefPixel texel, int mask)
{
    auto n = [](int v) { return v / 255.0; };
    double fr = n(texel.r), fg = n(texel.g), fb = n(texel.b), fa = n(texel.a);
    if (c.sourceFormat == 0)
        fr = fg = fb = 0;
    else if (c.mode == 3)
        fa = ((texel.r << 16) | (texel.g << 8) | texel.b) == static_cast<int>(c.colorKey) ? 0 : 1;
    else if (c.sourceFormat == 1)
        fa = 1;
    if (c.maskKind == 1)
        fa *= n(mask);
    if (c.maskKind == 2)
        fa *= c.vague == 0 ? (mask < c.step ? 1.0 : 0.0)
                           : std::clamp((c.step + c.vague - mask) / (2.0 * c.vague), 0.0, 1.0);
    fa *= c.alpha;
    if (c.negative)
        fr = 1 - fr, fg = 1 - fg, fb = 1 - fb;
    if (c.grayscale)
        fr = fg = fb = 0.298912 * fr + 0.586611 * fg + 0.114478 * fb;
    if (c.colorMultiply) {
        fr *= n((c.colorMultiply >> 16) & 0xff), fg *= n((c.colorMultiply >> 8) & 0xff);
        fb *= n(c.colorMultiply & 0xff);
    }
    const int mode = c.mode == 3 ? 0 : c.mode;
    auto X = [&](double d, double s) {
        return mode == 1 ? std::min(1.0, d + s) : mode == 2 ? d * s : mode == 4 ? 1 - (1 - d) * (1 - s) : s;
    };
    auto out = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    if (c.targetFormat == 1) {
        auto ch = [&](double d, double s) {
            if (mode == 1)
                return d + s * fa;
            return d + (X(d, s) - d) * fa;
        };
        return { out(ch(n(dst.b), fb)), out(ch(n(dst.g), fg)), out(ch(n(dst.r), fr)), 255 };
    }
    const double A = n(dst.a);
    // ra is the "over" alpha, the same quantity as outA in refBlend.
    const double ra = A * (1 - fa) + fa;
    if (ra <= 0)
        return {};
    auto ch = [&](double d, double s) { return (X(d, s) * A * fa + d * A * (1 - fa) + s * fa * (1 - A)) / ra; };
    return { out(ch(n(dst.b), fb)), out(ch(n(dst.g), fg)), out(ch(n(dst.r), fr)), out(ra) };
}

} // namespace velnora::test
