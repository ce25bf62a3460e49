/*
 * Builds row blitters for the software renderer as templates over layer mode, source opacity and
 * layer alpha, and selectBlitter picks one at run time. Format 1 targets get loops that always
 * write alpha 255. Format 2 targets get loops that blend through blendOntoAlpha with a combined
 * source alpha. COLORKEY maps to NORMAL's loops, so a key must already be expressed as source
 * alpha when rows arrive here.
 */
#include "gfx/soft/blitters.h"

#include <array>

#include "geometry/layer_mode.h"

namespace velnora::soft {

namespace {

// Keeps only the low 8 bits of v.
inline uint8_t u8(int32_t v)
{
    return static_cast<uint8_t>(v);
}

template <int32_t MODE>
void opaqueTargetSolidFull(CPixel* dst, const CPixel* src, int32_t count, int32_t)
{
    for (int32_t i = 0; i < count; ++i) {
        CPixel& d = dst[i];
        const CPixel s = src[i];
        // NORMAL at full layer alpha from an opaque source replaces the pixel outright; every
        // other mode combines each channel with the destination.
        if constexpr (MODE == LAYER_MODE_NORMAL) {
            d = { s.b, s.g, s.r, 255 };
        } else {
            d = { u8(blendOpaqueSolid(MODE, d.b, s.b)), u8(blendOpaqueSolid(MODE, d.g, s.g)),
                  u8(blendOpaqueSolid(MODE, d.r, s.r)), 255 };
        }
    }
}

template <int32_t MODE>
void opaqueTargetSolidFaded(CPixel* dst, const CPixel* src, int32_t count, int32_t a)
{
    for (int32_t i = 0; i < count; ++i) {
        CPixel& d = dst[i];
        const CPixel s = src[i];
        d = { u8(blendOpaqueSolidFaded(MODE, d.b, s.b, a)), u8(blendOpaqueSolidFaded(MODE, d.g, s.g, a)),
              u8(blendOpaqueSolidFaded(MODE, d.r, s.r, a)), 255 };
    }
}

template <int32_t MODE>
void opaqueTargetAlphaFull(CPixel* dst, const CPixel* src, int32_t count, int32_t)
{
    for (int32_t i = 0; i < count; ++i) {
        const CPixel s = src[i];
        // Zero source alpha leaves an opaque target unchanged, so the write is skipped.
        if (s.a == 0)
            continue;
        CPixel& d = dst[i];
        d = { u8(blendOpaqueAlpha(MODE, d.b, s.b, s.a)), u8(blendOpaqueAlpha(MODE, d.g, s.g, s.a)),
              u8(blendOpaqueAlpha(MODE, d.r, s.r, s.a)), 255 };
    }
}

template <int32_t MODE>
void opaqueTargetAlphaFaded(CPixel* dst, const CPixel* src, int32_t count, int32_t a)
{
    for (int32_t i = 0; i < count; ++i) {
        const CPixel s = src[i];
        if (s.a == 0)
            continue;
        CPixel& d = dst[i];
        d = { u8(blendOpaqueAlphaFaded(MODE, d.b, s.b, s.a, a)), u8(blendOpaqueAlphaFaded(MODE, d.g, s.g, s.a, a)),
              u8(blendOpaqueAlphaFaded(MODE, d.r, s.r, s.a, a)), 255 };
    }
}

// Total source alpha for the back-family formulas.
template <bool OPAQUE_SOURCE, bool FULL_ALPHA>
inline int32_t totalAlpha(const CPixel& s, int32_t a)
{
    // An opaque source contributes only the layer alpha; at full layer alpha only the pixel's own
    // alpha counts; otherwise the two are multiplied.
    if constexpr (OPAQUE_SOURCE)
        return a;
    else if constexpr (FULL_ALPHA)
        return s.a;
    else
        return mul255(s.a, a);
}

template <int32_t MODE, bool OPAQUE_SOURCE, bool FULL_ALPHA>
void alphaTarget(CPixel* dst, const CPixel* src, int32_t count, int32_t a)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t t = totalAlpha<OPAQUE_SOURCE, FULL_ALPHA>(src[i], a);
        if (t == 0 && dst[i].a != 0)
            continue; // the formulas give the target back unchanged
        dst[i] = blendOntoAlpha(MODE, dst[i], src[i], t);
    }
}

template <int32_t MODE>
BlitRowFn opaqueTarget(bool opaqueSource, bool fullAlpha)
{
    // The full variants leave the layer alpha out of the formula, and the faded variants pass it
    // in.
    if (opaqueSource)
        return fullAlpha ? opaqueTargetSolidFull<MODE> : opaqueTargetSolidFaded<MODE>;
    return fullAlpha ? opaqueTargetAlphaFull<MODE> : opaqueTargetAlphaFaded<MODE>;
}

template <int32_t MODE>
BlitRowFn alphaTarget(bool opaqueSource, bool fullAlpha)
{
    if (opaqueSource)
        return alphaTarget<MODE, true, false>; // t = a, 255 included
    return fullAlpha ? alphaTarget<MODE, false, true> : alphaTarget<MODE, false, false>;
}

} // namespace

BlitRowFn selectBlitter(int32_t targetFormat, int32_t layerMode, bool opaqueSource, bool fullAlpha)
{
    // Formats other than 1 and 2 give null, so callers must check the result before calling it.
    if (targetFormat != 1 && targetFormat != 2)
        return nullptr;
    const bool opaque = targetFormat == 1;
    switch (layerMode) {
    case LAYER_MODE_NORMAL:
    case LAYER_MODE_COLORKEY:
        return opaque ? opaqueTarget<LAYER_MODE_NORMAL>(opaqueSource, fullAlpha)
                      : alphaTarget<LAYER_MODE_NORMAL>(opaqueSource, fullAlpha);
    case LAYER_MODE_ADD:
        return opaque ? opaqueTarget<LAYER_MODE_ADD>(opaqueSource, fullAlpha)
                      : alphaTarget<LAYER_MODE_ADD>(opaqueSource, fullAlpha);
    case LAYER_MODE_MULTIPLY:
        return opaque ? opaqueTarget<LAYER_MODE_MULTIPLY>(opaqueSource, fullAlpha)
                      : alphaTarget<LAYER_MODE_MULTIPLY>(opaqueSource, fullAlpha);
    case LAYER_MODE_SCREEN:
        return opaque ? opaqueTarget<LAYER_MODE_SCREEN>(opaqueSource, fullAlpha)
                      : alphaTarget<LAYER_MODE_SCREEN>(opaqueSource, fullAlpha);
    default:
        return nullptr;
    }
}

void copyOntoClearedAlpha(CPixel* dst, const CPixel* src, int32_t count, int32_t a)
{
    for (int32_t i = 0; i < count; ++i) {
        // Layer alpha 255 passes the source alpha through untouched; any lower value scales it.
        const int32_t t = a == 255 ? src[i].a : mul255(src[i].a, a);
        // A zero result writes all-zero transparent black rather than colour with zero alpha.
        dst[i] = t == 0 ? CPixel{} : CPixel{ src[i].b, src[i].g, src[i].r, u8(t) };
    }
}

} // namespace velnora::soft
