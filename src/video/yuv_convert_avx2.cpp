// The AVX2 form of the 4:2:0 row conversion: the same split factors as the
// SSE2 form (yuv_convert.cpp), 32 pixels per step. The 256-bit unpacks work
// within each 128-bit half, which keeps chroma terms and luma aligned;
// only the final BGRA quads are put back in order across the halves.
#include "video/yuv_convert.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace velnora::video {

namespace {

// The 256-bit form of the SSE2 helper: each 32-bit lane gets (Cb * low factor + Cr * high factor +
// 32768) >> 16 for one chroma sample.
inline __m256i shiftedSum(__m256i pairs, __m256i factors)
{
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, factors), _mm256_set1_epi32(32768)), 16);
}

} // namespace

// Converts whole blocks of 32 pixels with half chroma and returns how many it did. A row under 32
// pixels returns 0 and writes nothing.
int32_t convertRowHalfChromaAvx2(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                 const uint8_t* alpha, int32_t width)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bias = _mm256_set1_epi16(128);
    const __m256i kr = _mm256_set1_epi32(static_cast<int32_t>(26345u << 16));
    const __m256i kg = _mm256_set1_epi32(static_cast<int32_t>((18734u << 16) | 0xA7E7u));
    const __m256i kb = _mm256_set1_epi32(static_cast<int32_t>(0xC5A2u));
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        // Sixteen chroma samples serve 32 pixels; cvtepu8 widens them in order across both halves,
        // with samples 0-7 low and 8-15 high.
        const int32_t c = x >> 1;
        const __m256i cb16 = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + c))), bias);
        const __m256i cr16 = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + c))), bias);
        // Within each half, lo holds the pairs for samples 0-3 | 8-11 and hi those for 4-7 |
        // 12-15, so the packs below come out as 0-7 | 8-15.
        const __m256i lo = _mm256_unpacklo_epi16(cb16, cr16);
        const __m256i hi = _mm256_unpackhi_epi16(cb16, cr16);
        // Sixteen terms each, in sample order.
        const __m256i tr = _mm256_add_epi16(cr16, _mm256_packs_epi32(shiftedSum(lo, kr), shiftedSum(hi, kr)));
        const __m256i tg = _mm256_sub_epi16(_mm256_packs_epi32(shiftedSum(lo, kg), shiftedSum(hi, kg)), cr16);
        const __m256i tb = _mm256_add_epi16(_mm256_add_epi16(cb16, cb16),
                                            _mm256_packs_epi32(shiftedSum(lo, kb), shiftedSum(hi, kb)));
        // Pixels 0-7 | 16-23 and 8-15 | 24-31, as the luma unpacks give them.
        const __m256i y8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
        const __m256i ylo = _mm256_unpacklo_epi8(y8, zero);
        const __m256i yhi = _mm256_unpackhi_epi8(y8, zero);
        // Unpacking a term vector with itself doubles each term within its half: the low unpack
        // gives pixels 0-7 | 16-23 and the high one 8-15 | 24-31. These are the same lanes as ylo
        // and yhi, and packus then clamps and leaves R, G and B in plain pixel order.
        const __m256i R = _mm256_packus_epi16(_mm256_add_epi16(ylo, _mm256_unpacklo_epi16(tr, tr)),
                                              _mm256_add_epi16(yhi, _mm256_unpackhi_epi16(tr, tr)));
        const __m256i G = _mm256_packus_epi16(_mm256_add_epi16(ylo, _mm256_unpacklo_epi16(tg, tg)),
                                              _mm256_add_epi16(yhi, _mm256_unpackhi_epi16(tg, tg)));
        const __m256i B = _mm256_packus_epi16(_mm256_add_epi16(ylo, _mm256_unpacklo_epi16(tb, tb)),
                                              _mm256_add_epi16(yhi, _mm256_unpackhi_epi16(tb, tb)));
        // A null alpha gives 255 in every byte.
        const __m256i A = alpha ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alpha + x))
                                : _mm256_set1_epi8(-1);
        const __m256i bgLo = _mm256_unpacklo_epi8(B, G);
        const __m256i bgHi = _mm256_unpackhi_epi8(B, G);
        const __m256i raLo = _mm256_unpacklo_epi8(R, A);
        const __m256i raHi = _mm256_unpackhi_epi8(R, A);
        const __m256i q0 = _mm256_unpacklo_epi16(bgLo, raLo); // 0-3 | 16-19
        const __m256i q1 = _mm256_unpackhi_epi16(bgLo, raLo); // 4-7 | 20-23
        const __m256i q2 = _mm256_unpacklo_epi16(bgHi, raHi); // 8-11 | 24-27
        const __m256i q3 = _mm256_unpackhi_epi16(bgHi, raHi); // 12-15 | 28-31
        __m256i* target = reinterpret_cast<__m256i*>(out + 4 * x);
        // Selector 0x20 joins the low halves and 0x31 the high halves, so the four stores write
        // pixels 0-7, 8-15, 16-23 and 24-31 in turn.
        _mm256_storeu_si256(target + 0, _mm256_permute2x128_si256(q0, q1, 0x20));
        _mm256_storeu_si256(target + 1, _mm256_permute2x128_si256(q2, q3, 0x20));
        _mm256_storeu_si256(target + 2, _mm256_permute2x128_si256(q0, q1, 0x31));
        _mm256_storeu_si256(target + 3, _mm256_permute2x128_si256(q2, q3, 0x31));
    }
    // A multiple of 32 and never more than width, so convertRow resumes at an even pixel.
    return x;
}

} // namespace velnora::video

#endif
