// The AVX2 build of the vector blend kernels; this file alone is compiled
// with -mavx2 and is only called after the processor was checked.
#include <immintrin.h>

#include "gfx/soft/simd_kernels.h"

namespace velnora::soft::simd {

namespace {

struct CAvx2 {
    using V = __m256i;
    static constexpr int32_t kPixels = 8;
    static V load(const void* p) { return _mm256_loadu_si256(static_cast<const V*>(p)); }
    static void store(void* p, V v) { _mm256_storeu_si256(static_cast<V*>(p), v); }
    static V zero() { return _mm256_setzero_si256(); }
    static V set16(int16_t x) { return _mm256_set1_epi16(x); }
    static V set32(int32_t x) { return _mm256_set1_epi32(x); }
    static V lo8(V v) { return _mm256_unpacklo_epi8(v, zero()); }
    static V hi8(V v) { return _mm256_unpackhi_epi8(v, zero()); }
    static V pack(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
    static V add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V mullo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    static V srl(V a) { return _mm256_srli_epi16(a, 8); }
    static V sll(V a) { return _mm256_slli_epi16(a, 8); }
    static V bor(V a, V b) { return _mm256_or_si256(a, b); }
    static V band(V a, V b) { return _mm256_and_si256(a, b); }
    static V bandnot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V eq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V alpha(V v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xff), 0xff); }
};

template <KIND K>
void rowAvx2(CPixel* dst, const CPixel* src, int32_t count, int32_t a, BlitRowFn tail)
{
    blendRow<CAvx2, K>(dst, src, count, a, tail);
}

} // namespace

void avx2Row(int32_t kind, CPixel* dst, const CPixel* src, int32_t count, int32_t a, BlitRowFn tail)
{
    switch (kind) {
    case KIND_NORMAL:
        return rowAvx2<KIND_NORMAL>(dst, src, count, a, tail);
    case KIND_NORMAL_FADED:
        return rowAvx2<KIND_NORMAL_FADED>(dst, src, count, a, tail);
    case KIND_ADD:
        return rowAvx2<KIND_ADD>(dst, src, count, a, tail);
    default:
        return rowAvx2<KIND_MULTIPLY>(dst, src, count, a, tail);
    }
}

} // namespace velnora::soft::simd
