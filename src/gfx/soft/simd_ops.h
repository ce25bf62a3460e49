#pragma once
// The vector operations of the blend and sampling kernels over 16-bit lanes,
// one body for both register widths: TSimd<128> is SSE2, TSimd<256> AVX2.
// Only the width the translation unit was built for may be instantiated (the
// AVX2 one in the file compiled with -mavx2). Internal linkage: a unit built
// for AVX2 must not lend its copies to the rest of the program.
#include <cstddef>
#include <cstdint>
#include <immintrin.h>

namespace velnora::soft::simd {

namespace {

template <int32_t BITS>
struct TRegister;
template <>
struct TRegister<128> {
    using V = __m128i;
};
template <>
struct TRegister<256> {
    using V = __m256i;
};

// The AVX2 intrinsic for the wide register, the SSE2 one otherwise; the other
// branch is discarded, so a unit never calls an instruction it was not built for.
#define VELNORA_SIMD_PICK(wide, narrow)                                                                               \
    if constexpr (kWide)                                                                                               \
        return wide;                                                                                                   \
    else                                                                                                               \
        return narrow

template <int32_t BITS>
struct TSimd {
    static_assert(BITS == 128 || BITS == 256);
    static constexpr bool kWide = BITS == 256;
    using V = typename TRegister<BITS>::V;
    // 32-bit pixels per register.
    static constexpr int32_t kPixels = BITS / 32;

    static V load(const void* p)
    {
        VELNORA_SIMD_PICK(_mm256_loadu_si256(static_cast<const V*>(p)), _mm_loadu_si128(static_cast<const V*>(p)));
    }
    static void store(void* p, V v)
    {
        if constexpr (kWide)
            _mm256_storeu_si256(static_cast<V*>(p), v);
        else
            _mm_storeu_si128(static_cast<V*>(p), v);
    }
    static V zero() { VELNORA_SIMD_PICK(_mm256_setzero_si256(), _mm_setzero_si128()); }
    static V set16(int16_t x) { VELNORA_SIMD_PICK(_mm256_set1_epi16(x), _mm_set1_epi16(x)); }
    static V set32(int32_t x) { VELNORA_SIMD_PICK(_mm256_set1_epi32(x), _mm_set1_epi32(x)); }
    // Bytes of the low or high half of each 128-bit lane widened to 16 bits.
    static V lo8(V v) { VELNORA_SIMD_PICK(_mm256_unpacklo_epi8(v, zero()), _mm_unpacklo_epi8(v, zero())); }
    static V hi8(V v) { VELNORA_SIMD_PICK(_mm256_unpackhi_epi8(v, zero()), _mm_unpackhi_epi8(v, zero())); }
    // The inverse of lo8 and hi8, saturating to 0..255.
    static V pack(V lo, V hi) { VELNORA_SIMD_PICK(_mm256_packus_epi16(lo, hi), _mm_packus_epi16(lo, hi)); }
    // Packs two registers of pixels in memory order (a before b), saturating.
    static V packOrdered(V a, V b)
    {
        VELNORA_SIMD_PICK(_mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xd8), _mm_packus_epi16(a, b));
    }
    // Per 128-bit lane, 32-bit elements 0, 2, 1, 3: pairs of pixels split apart.
    static V evenOdd32(V v) { VELNORA_SIMD_PICK(_mm256_shuffle_epi32(v, 0xd8), _mm_shuffle_epi32(v, 0xd8)); }
    static V add(V a, V b) { VELNORA_SIMD_PICK(_mm256_add_epi16(a, b), _mm_add_epi16(a, b)); }
    static V sub(V a, V b) { VELNORA_SIMD_PICK(_mm256_sub_epi16(a, b), _mm_sub_epi16(a, b)); }
    static V mullo(V a, V b) { VELNORA_SIMD_PICK(_mm256_mullo_epi16(a, b), _mm_mullo_epi16(a, b)); }
    static V mulhi(V a, V b) { VELNORA_SIMD_PICK(_mm256_mulhi_epi16(a, b), _mm_mulhi_epi16(a, b)); }
    static V srl(V a) { VELNORA_SIMD_PICK(_mm256_srli_epi16(a, 8), _mm_srli_epi16(a, 8)); }
    static V sll(V a) { VELNORA_SIMD_PICK(_mm256_slli_epi16(a, 8), _mm_slli_epi16(a, 8)); }
    static V sll7(V a) { VELNORA_SIMD_PICK(_mm256_slli_epi16(a, 7), _mm_slli_epi16(a, 7)); }
    static V eq16(V a, V b) { VELNORA_SIMD_PICK(_mm256_cmpeq_epi16(a, b), _mm_cmpeq_epi16(a, b)); }
    static V bor(V a, V b) { VELNORA_SIMD_PICK(_mm256_or_si256(a, b), _mm_or_si128(a, b)); }
    static V band(V a, V b) { VELNORA_SIMD_PICK(_mm256_and_si256(a, b), _mm_and_si128(a, b)); }
    static V bandnot(V a, V b) { VELNORA_SIMD_PICK(_mm256_andnot_si256(a, b), _mm_andnot_si128(a, b)); }
    static V eq32(V a, V b) { VELNORA_SIMD_PICK(_mm256_cmpeq_epi32(a, b), _mm_cmpeq_epi32(a, b)); }
    // Each pixel's alpha lane copied into its four lanes.
    static V alpha(V v)
    {
        VELNORA_SIMD_PICK(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xff), 0xff),
                          _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xff), 0xff));
    }
    // alpha(lo8(v)) and alpha(hi8(v)) from the pixels themselves: one byte
    // shuffle each where there is one (AVX2), two word shuffles otherwise.
    static V alphaLo8(V v)
    {
        if constexpr (kWide) {
            const V order = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1,
                                             3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
            return _mm256_shuffle_epi8(v, order);
        } else {
            return alpha(lo8(v));
        }
    }
    static V alphaHi8(V v)
    {
        if constexpr (kWide) {
            const V order = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1,
                                             11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
            return _mm256_shuffle_epi8(v, order);
        } else {
            return alpha(hi8(v));
        }
    }
    // Per byte: b where `mask` is set (all ones or zeros per element), a elsewhere.
    static V select(V mask, V a, V b)
    {
        VELNORA_SIMD_PICK(_mm256_blendv_epi8(a, b, mask), bor(band(mask, b), bandnot(mask, a)));
    }

    // kPixels / 2 pairs of pixels, 8 bytes each, from p[k] + offset.
    static V loadPairs(const uint8_t* const* p, size_t offset)
    {
        auto pair = [&](int32_t k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[k] + offset)); };
        const __m128i first = _mm_unpacklo_epi64(pair(0), pair(1));
        VELNORA_SIMD_PICK(
            _mm256_inserti128_si256(_mm256_castsi128_si256(first), _mm_unpacklo_epi64(pair(2), pair(3)), 1), first);
    }
    // kPixels / 2 16-bit values (from the low end of `packed`), each copied
    // into the four lanes of its pixel.
    static V spread16(uint64_t packed)
    {
        const __m128i x = _mm_cvtsi64_si128(static_cast<long long>(packed));
        VELNORA_SIMD_PICK(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(_mm256_cvtepu16_epi64(x), 0), 0),
                          _mm_unpacklo_epi32(_mm_unpacklo_epi16(x, x), _mm_unpacklo_epi16(x, x)));
    }
};

#undef VELNORA_SIMD_PICK

} // namespace

} // namespace velnora::soft::simd
