#pragma once
// The vector kernels of the software renderer, written once over a register
// type S (simd_ops.h) and compiled per instruction set: the opaque-target
// blitters of every mode and the bilinear sampler of 32-bit sources. They give
// exactly the scalar results (pixel_formulas.h, layer_raster.cpp).
#include <cstdint>
#include <cstring>

#include "geometry/layer_mode.h"
#include "gfx/soft/blitters_simd.h"
#include "gfx/soft/simd_ops.h"

namespace velnora::soft::simd {

namespace {

constexpr int32_t kOpaqueAlpha = static_cast<int32_t>(0xff000000u);

// (x * w) >> 8 with an arithmetic shift, x in -255..255, w in 0..256:
// (x * 128) (w * 2) fits the signed 16-bit high product, which floors.
template <class S>
inline typename S::V weighV(typename S::V x, typename S::V w)
{
    return S::mulhi(S::sll7(x), S::add(w, w));
}

// Rounded x * y / 255 for 0..255 lanes.
template <class S>
inline typename S::V mul255V(typename S::V x, typename S::V y)
{
    const typename S::V t = S::add(S::mullo(x, y), S::set16(128));
    return S::srl(S::add(t, S::srl(t)));
}

// One half of a block in 16-bit lanes: dst + W(delta), where delta is the
// mode's target minus dst (add: the source itself, the pack saturates) and W
// the weight: per-pixel alpha, the layer alpha, both, or none for an opaque
// source at full alpha.
template <class S, int32_t MODE, bool SOLID, bool FULL>
inline typename S::V blendHalf(typename S::V d, typename S::V s, typename S::V sourceAlpha, typename S::V layerAlpha)
{
    using V = typename S::V;
    V delta;
    if constexpr (MODE == LAYER_MODE_ADD)
        delta = s;
    else if constexpr (MODE == LAYER_MODE_MULTIPLY)
        delta = S::sub(mul255V<S>(d, s), d);
    else if constexpr (MODE == LAYER_MODE_SCREEN)
        delta = S::sub(s, mul255V<S>(d, s));
    else
        delta = S::sub(s, d);
    if constexpr (!FULL)
        delta = weighV<S>(delta, layerAlpha);
    if constexpr (!SOLID && FULL) {
        // Alpha 255 weighs 256: an opaque pixel replaces the target exactly.
        const V w = sourceAlpha;
        delta = weighV<S>(delta, S::sub(w, S::eq16(w, S::set16(255))));
    } else if constexpr (!SOLID) {
        delta = weighV<S>(delta, sourceAlpha);
    }
    return S::add(d, delta);
}

template <class S, int32_t MODE, bool SOLID, bool FULL>
inline void blendBlock(CPixel* dst, const CPixel* src, typename S::V layerAlpha)
{
    using V = typename S::V;
    const V s = S::load(src);
    const V opaque = S::set32(kOpaqueAlpha);
    if constexpr (SOLID && FULL && MODE == LAYER_MODE_NORMAL) {
        S::store(dst, S::bor(s, opaque)); // a copy
        return;
    }
    const V d = S::load(dst);
    const V alphaLo = SOLID ? S::zero() : S::alphaLo8(s), alphaHi = SOLID ? S::zero() : S::alphaHi8(s);
    const V out = S::bor(S::pack(blendHalf<S, MODE, SOLID, FULL>(S::lo8(d), S::lo8(s), alphaLo, layerAlpha),
                                 blendHalf<S, MODE, SOLID, FULL>(S::hi8(d), S::hi8(s), alphaHi, layerAlpha)),
                         opaque);
    if constexpr (SOLID) {
        S::store(dst, out);
    } else {
        // Pixels with alpha 0 stay as they were, fourth byte included.
        const V clear = S::eq32(S::band(s, opaque), S::zero());
        S::store(dst, S::select(clear, out, d));
    }
}

// Blitter for an opaque target (format 1); SOLID: the source's alpha is not read.
template <class S, int32_t MODE, bool SOLID, bool FULL>
void blendRow(CPixel* dst, const CPixel* src, int32_t count, int32_t a)
{
    const typename S::V layerAlpha = S::set16(static_cast<int16_t>(a));
    int32_t i = 0;
    for (; i + S::kPixels <= count; i += S::kPixels)
        blendBlock<S, MODE, SOLID, FULL>(dst + i, src + i, layerAlpha);
    if (i == count)
        return;
    // The last few pixels through one block on copies, so every pixel takes the same formulas.
    CPixel d[S::kPixels] = {}, s[S::kPixels] = {};
    const size_t bytes = static_cast<size_t>(count - i) * sizeof(CPixel);
    std::memcpy(d, dst + i, bytes);
    std::memcpy(s, src + i, bytes);
    blendBlock<S, MODE, SOLID, FULL>(d, s, layerAlpha);
    std::memcpy(dst + i, d, bytes);
}

template <class S, int32_t MODE>
BlitRowFn blitterOfMode(bool solid, bool full)
{
    if (solid)
        return full ? blendRow<S, MODE, true, true> : blendRow<S, MODE, true, false>;
    return full ? blendRow<S, MODE, false, true> : blendRow<S, MODE, false, false>;
}

template <class S>
BlitRowFn blitterFor(int32_t layerMode, bool solid, bool full)
{
    switch (layerMode) {
    case LAYER_MODE_NORMAL:
    case LAYER_MODE_COLORKEY:
        return blitterOfMode<S, LAYER_MODE_NORMAL>(solid, full);
    case LAYER_MODE_ADD:
        return blitterOfMode<S, LAYER_MODE_ADD>(solid, full);
    case LAYER_MODE_MULTIPLY:
        return blitterOfMode<S, LAYER_MODE_MULTIPLY>(solid, full);
    case LAYER_MODE_SCREEN:
        return blitterOfMode<S, LAYER_MODE_SCREEN>(solid, full);
    default:
        return nullptr;
    }
}

// --- bilinear sampling of 32-bit sources, away from the edges ---
//
// Per pixel the four neighbours p00, p10 (row iy) and p01, p11 (row iy + 1)
// and the 8-bit fractions fx, fy give
//   top = p00 (256 - fx) + p10 fx,  bottom = p01 (256 - fx) + p11 fx  (<= 65280)
//   out = (top (256 - fy) + bottom fy) >> 16.
// The vertical step needs 24 bits; with top = 256 th + tl (and bottom alike)
//   out = (H + (L >> 8)) >> 8,  H = th (256 - fy) + bh fy,  L = tl (256 - fy) + bl fy,
// where H + (L >> 8) <= 65535, so every step stays in 16-bit lanes.

constexpr int64_t kHalfPixel = 32768;

// Where the samples of one block come from: the address of each pixel's pair
// (p00, p10), and per half block the fractions fx and fy packed 16 bits each.
template <int32_t N>
struct TSampleBlock {
    const uint8_t* pairs[N];
    uint64_t fx[2];
    uint64_t fy[2];
};

// `count` (at most N) positions from u, v, relative to the first pixel centre;
// the rest of the block repeats the first pixel with weight 0.
template <int32_t N>
inline void locate(TSampleBlock<N>& block, const uint8_t* base, size_t pitch, int64_t& u, int64_t& v, int64_t du,
                   int64_t dv, int32_t count)
{
    constexpr int32_t half = N / 2;
    for (int32_t h = 0; h < 2; ++h) {
        uint64_t fx = 0, fy = 0; // in registers: no store and reload per pixel
#pragma GCC unroll 8
        for (int32_t k = 0; k < half; ++k) {
            const int32_t j = h * half + k;
            if (j >= count) {
                block.pairs[j] = block.pairs[0];
                continue;
            }
            block.pairs[j] = base + static_cast<size_t>(v >> 16) * pitch + static_cast<size_t>(u >> 16) * 4;
            fx |= static_cast<uint64_t>((u >> 8) & 255) << (16 * k);
            fy |= static_cast<uint64_t>((v >> 8) & 255) << (16 * k);
            u += du;
            v += dv;
        }
        block.fx[h] = fx;
        block.fy[h] = fy;
    }
}

// wx1 and wy1 hold each pixel's fx and fy in its four lanes.
template <class S>
inline typename S::V bilinearHalfWeighed(const uint8_t* const* pairs, size_t pitch, typename S::V wx1,
                                         typename S::V wy1)
{
    using V = typename S::V;
    const V full = S::set16(256), low = S::set16(255);
    const V t = S::evenOdd32(S::loadPairs(pairs, 0)), b = S::evenOdd32(S::loadPairs(pairs, pitch));
    const V wx0 = S::sub(full, wx1), wy0 = S::sub(full, wy1);
    const V upper = S::add(S::mullo(S::lo8(t), wx0), S::mullo(S::hi8(t), wx1));
    const V lower = S::add(S::mullo(S::lo8(b), wx0), S::mullo(S::hi8(b), wx1));
    const V high = S::add(S::mullo(S::srl(upper), wy0), S::mullo(S::srl(lower), wy1));
    const V rest = S::add(S::mullo(S::band(upper, low), wy0), S::mullo(S::band(lower, low), wy1));
    return S::srl(S::add(high, S::srl(rest)));
}

template <class S>
inline typename S::V bilinearHalf(const uint8_t* const* pairs, size_t pitch, uint64_t fx, uint64_t fy)
{
    return bilinearHalfWeighed<S>(pairs, pitch, S::spread16(fx), S::spread16(fy));
}

template <class S, bool OPAQUE>
inline typename S::V bilinearBlock(const TSampleBlock<S::kPixels>& block, size_t pitch)
{
    constexpr int32_t half = S::kPixels / 2;
    const typename S::V pixels = S::packOrdered(bilinearHalf<S>(block.pairs, pitch, block.fx[0], block.fy[0]),
                                                bilinearHalf<S>(block.pairs + half, pitch, block.fx[1], block.fy[1]));
    return OPAQUE ? S::bor(pixels, S::set32(kOpaqueAlpha)) : pixels;
}

// A whole block of eight bilinear samples with AVX2, the positions, addresses
// and weights of the eight pixels worked out in 32-bit lanes instead of one
// pixel at a time. Every position of a full block lies inside the source,
// below 2^30 in 16.16, so 32-bit lanes hold u + k du exactly; `steps` holds
// k du and k dv for k = 0..7. Each pixel's pair p00, p10 is interleaved byte
// by byte, so that one multiply-add of 16-bit lanes gives the horizontal step
// p00 (256 - fx) + p10 fx of a channel in a 32-bit lane, where the vertical
// step (top (256 - fy) + bottom fy) >> 16 fits as well: the scalar formula itself.
template <class S, bool OPAQUE>
inline __m256i bilinearWideBlock(const uint8_t* base, size_t pitch, int64_t u, int64_t v, __m256i stepsU,
                                 __m256i stepsV)
{
    const __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(u)), stepsU);
    const __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(v)), stepsV);
    const __m256i offsets = _mm256_add_epi32(
        _mm256_mullo_epi32(_mm256_srli_epi32(vv, 16), _mm256_set1_epi32(static_cast<int32_t>(pitch))),
        _mm256_slli_epi32(_mm256_srli_epi32(uu, 16), 2));
    alignas(32) uint32_t offset[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(offset), offsets);
    const uint8_t* pairs[8];
    for (int32_t j = 0; j < 8; ++j)
        pairs[j] = base + offset[j];
    const __m256i byte = _mm256_set1_epi32(255), full = _mm256_set1_epi32(256);
    const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(uu, 8), byte);
    const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(vv, 8), byte);
    // (256 - fx, fx) as the two 16-bit halves of each pixel's 32-bit lane
    const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(full, fx), _mm256_slli_epi32(fx, 16));
    const __m256i wy0 = _mm256_sub_epi32(full, fy);
    const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2,
                                                6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    __m256i halves[2];
    for (int32_t h = 0; h < 2; ++h) {
        // per 128-bit lane two pixels: the low lane k and k + 1, the high lane k + 2 and k + 3
        const __m256i t = _mm256_shuffle_epi8(S::loadPairs(pairs + 4 * h, 0), interleave);
        const __m256i b = _mm256_shuffle_epi8(S::loadPairs(pairs + 4 * h, pitch), interleave);
        const int32_t k = 4 * h;
        const __m256i first = _mm256_setr_epi32(k, k, k, k, k + 2, k + 2, k + 2, k + 2);
        const __m256i second = _mm256_setr_epi32(k + 1, k + 1, k + 1, k + 1, k + 3, k + 3, k + 3, k + 3);
        const auto pixel = [&](__m256i top, __m256i bottom, __m256i order) {
            const __m256i w = _mm256_permutevar8x32_epi32(wx, order);
            const __m256i upper = _mm256_madd_epi16(top, w), lower = _mm256_madd_epi16(bottom, w);
            return _mm256_srli_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(upper, _mm256_permutevar8x32_epi32(wy0, order)),
                                 _mm256_mullo_epi32(lower, _mm256_permutevar8x32_epi32(fy, order))),
                16);
        };
        halves[h] = _mm256_packus_epi32(pixel(S::lo8(t), S::lo8(b), first), pixel(S::hi8(t), S::hi8(b), second));
    }
    const __m256i pixels = S::packOrdered(halves[0], halves[1]);
    return OPAQUE ? S::bor(pixels, S::set32(kOpaqueAlpha)) : pixels;
}

template <class S, bool OPAQUE>
void bilinearRow(const CBilinearRun& run, int32_t count, CPixel* out)
{
    constexpr int32_t n = S::kPixels;
    // Locals, so that the byte reads of the source cannot be taken to change them.
    const uint8_t* const base = run.base;
    const size_t pitch = run.pitch;
    const int64_t du = run.du, dv = run.dv;
    int64_t u = run.u - kHalfPixel, v = run.v - kHalfPixel;
    TSampleBlock<n> block {}; // zeroed once a row: GCC at -O3 cannot see every lane is written before it is read
    int32_t i = 0;
    if constexpr (S::kWide) {
        const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i stepsU = _mm256_mullo_epi32(k, _mm256_set1_epi32(static_cast<int32_t>(du)));
        const __m256i stepsV = _mm256_mullo_epi32(k, _mm256_set1_epi32(static_cast<int32_t>(dv)));
        for (; i + n <= count; i += n, u += n * du, v += n * dv)
            S::store(out + i, bilinearWideBlock<S, OPAQUE>(base, pitch, u, v, stepsU, stepsV));
    }
    for (; i + n <= count; i += n) {
        locate<n>(block, base, pitch, u, v, du, dv, n);
        S::store(out + i, bilinearBlock<S, OPAQUE>(block, pitch));
    }
    if (i == count)
        return;
    locate<n>(block, base, pitch, u, v, du, dv, count - i);
    CPixel rest[n];
    S::store(rest, bilinearBlock<S, OPAQUE>(block, pitch));
    std::memcpy(out + i, rest, static_cast<size_t>(count - i) * sizeof(CPixel));
}

template <class S>
SampleRowFn samplerFor(bool opaqueSource)
{
    return opaqueSource ? bilinearRow<S, true> : bilinearRow<S, false>;
}

} // namespace

} // namespace velnora::soft::simd
