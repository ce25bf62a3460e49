#include "gfx/soft/blitters_simd.h"

#include "display/core/layer_mode.h"

#if defined(__x86_64__) || defined(__i386__)
#define VELNORA_X86 1
#include <immintrin.h>

#include "gfx/soft/simd_kernels.h"
#endif

namespace velnora::soft {

#ifdef VELNORA_X86

namespace simd {
// blitters_avx2.cpp
void avx2Row(int32_t kind, CPixel* dst, const CPixel* src, int32_t count, int32_t a, BlitRowFn tail);
}

namespace {

using namespace simd;

// SSE2, which every x86-64 processor has.
struct CSse2 {
    using V = __m128i;
    static constexpr int32_t kPixels = 4;
    static V load(const void* p) { return _mm_loadu_si128(static_cast<const V*>(p)); }
    static void store(void* p, V v) { _mm_storeu_si128(static_cast<V*>(p), v); }
    static V zero() { return _mm_setzero_si128(); }
    static V set16(int16_t x) { return _mm_set1_epi16(x); }
    static V set32(int32_t x) { return _mm_set1_epi32(x); }
    static V lo8(V v) { return _mm_unpacklo_epi8(v, zero()); }
    static V hi8(V v) { return _mm_unpackhi_epi8(v, zero()); }
    static V pack(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    static V add(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm_sub_epi16(a, b); }
    static V mullo(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V srl(V a) { return _mm_srli_epi16(a, 8); }
    static V sll(V a) { return _mm_slli_epi16(a, 8); }
    static V bor(V a, V b) { return _mm_or_si128(a, b); }
    static V band(V a, V b) { return _mm_and_si128(a, b); }
    static V bandnot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V eq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V alpha(V v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xff), 0xff); }
};

template <KIND K>
BlitRowFn scalarTail()
{
    switch (K) {
    case KIND_NORMAL:
        return selectBlitter(1, LAYER_MODE_NORMAL, false, true);
    case KIND_NORMAL_FADED:
        return selectBlitter(1, LAYER_MODE_NORMAL, false, false);
    case KIND_ADD:
        return selectBlitter(1, LAYER_MODE_ADD, false, true);
    default:
        return selectBlitter(1, LAYER_MODE_MULTIPLY, false, true);
    }
}

template <KIND K>
void rowSse2(CPixel* dst, const CPixel* src, int32_t count, int32_t a)
{
    blendRow<CSse2, K>(dst, src, count, a, scalarTail<K>());
}

template <KIND K>
void rowAvx2(CPixel* dst, const CPixel* src, int32_t count, int32_t a)
{
    avx2Row(K, dst, src, count, a, scalarTail<K>());
}

template <KIND K>
BlitRowFn pick(SIMD_LEVEL level)
{
    return level >= SIMD_AVX2 ? rowAvx2<K> : rowSse2<K>;
}

} // namespace

SIMD_LEVEL detectSimdLevel()
{
    static const SIMD_LEVEL level = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? SIMD_AVX2 : SIMD_SSE2;
    }();
    return level;
}

BlitRowFn selectSimdBlitter(SIMD_LEVEL level, int32_t targetFormat, int32_t layerMode, bool opaqueSource,
                            bool fullAlpha)
{
    if (level == SIMD_SCALAR || level > detectSimdLevel() || targetFormat != 1 || opaqueSource)
        return nullptr;
    switch (layerMode) {
    case LAYER_MODE_NORMAL:
    case LAYER_MODE_COLORKEY:
        return fullAlpha ? pick<KIND_NORMAL>(level) : pick<KIND_NORMAL_FADED>(level);
    case LAYER_MODE_ADD:
        return fullAlpha ? pick<KIND_ADD>(level) : nullptr;
    case LAYER_MODE_MULTIPLY:
        return fullAlpha ? pick<KIND_MULTIPLY>(level) : nullptr;
    default:
        return nullptr;
    }
}

#else

SIMD_LEVEL detectSimdLevel()
{
    return SIMD_SCALAR;
}

BlitRowFn selectSimdBlitter(SIMD_LEVEL, int32_t, int32_t, bool, bool)
{
    return nullptr;
}

#endif

} // namespace velnora::soft
