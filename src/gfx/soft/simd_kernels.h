#pragma once
// The vector blend kernels, written once over a register type S (16-bit
// lanes, one pixel's B, G, R, A in four of them) and compiled per instruction
// set. Everything here has internal linkage: a translation unit built for
// AVX2 must not lend its copies to the rest of the program.
#include <cstdint>

#include "gfx/soft/blitters.h"

namespace velnora::soft::simd {

enum KIND { KIND_NORMAL, KIND_NORMAL_FADED, KIND_ADD, KIND_MULTIPLY };

namespace {

// (x * w) >> 8 with an arithmetic shift, x in -255..255, w in 0..255: the
// 32-bit product's bits 8..23, from its low and high halves.
template <class S>
inline typename S::V weighV(typename S::V x, typename S::V w)
{
    return S::bor(S::srl(S::mullo(x, w)), S::sll(S::mulhi(x, w)));
}

// Rounded x * y / 255 for 0..255 lanes.
template <class S>
inline typename S::V mul255V(typename S::V x, typename S::V y)
{
    const typename S::V t = S::add(S::mullo(x, y), S::set16(128));
    return S::srl(S::add(t, S::srl(t)));
}

// One half (two or four pixels) in 16-bit lanes.
template <class S, KIND K>
inline typename S::V blendHalf(typename S::V d, typename S::V s, typename S::V layerAlpha)
{
    const typename S::V a = S::alpha(s);
    if constexpr (K == KIND_NORMAL)
        return S::add(d, weighV<S>(S::sub(s, d), a));
    if constexpr (K == KIND_NORMAL_FADED)
        return S::add(d, weighV<S>(weighV<S>(S::sub(s, d), layerAlpha), a));
    if constexpr (K == KIND_ADD)
        return S::add(d, weighV<S>(s, a)); // the pack saturates at 255
    return S::add(d, weighV<S>(S::sub(mul255V<S>(d, s), d), a));
}

template <class S, KIND K>
inline void blendBlock(CPixel* dst, const CPixel* src, typename S::V layerAlpha)
{
    using V = typename S::V;
    const V d = S::load(dst), s = S::load(src);
    const V out = S::pack(blendHalf<S, K>(S::lo8(d), S::lo8(s), layerAlpha),
                          blendHalf<S, K>(S::hi8(d), S::hi8(s), layerAlpha));
    // Pixels with alpha 0 stay as they were, fourth byte included; the others become opaque.
    const V clear = S::eq32(S::band(s, S::set32(static_cast<int32_t>(0xff000000u))), S::zero());
    const V opaque = S::bor(out, S::set32(static_cast<int32_t>(0xff000000u)));
    S::store(dst, S::bor(S::band(clear, d), S::bandnot(clear, opaque)));
}

template <class S, KIND K>
inline void blendRow(CPixel* dst, const CPixel* src, int32_t count, int32_t a, BlitRowFn tail)
{
    const typename S::V layerAlpha = S::set16(static_cast<int16_t>(a));
    int32_t i = 0;
    for (; i + S::kPixels <= count; i += S::kPixels)
        blendBlock<S, K>(dst + i, src + i, layerAlpha);
    if (i < count)
        tail(dst + i, src + i, count - i, a);
}

} // namespace

} // namespace velnora::soft::simd
