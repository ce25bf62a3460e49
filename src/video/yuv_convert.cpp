/*
 * Converts rows of planar YCbCr to interleaved BGRA using the widest path the build and processor
 * allow. convertRow hands half-chroma rows to the AVX2 routine when the processor has it and
 * passes what remains to the SSE2 routine. That routine leaves any tail shorter than sixteen
 * pixels to the per-pixel loop. Each stage receives pointers already advanced past the pixels
 * done, and the handovers fall on even pixels, where chroma indices stay whole.
 */
#include "video/yuv_convert.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velnora::video {

#if defined(__x86_64__) || defined(__i386__)
// yuv_convert_avx2.cpp, built with AVX2: the pixels it converted (a
// multiple of 32), the rest left to the caller.
int32_t convertRowHalfChromaAvx2(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                 const uint8_t* alpha, int32_t width);

// Asked once: the static local is initialised on the first call, thread-safely, and
// __builtin_cpu_init has to run before __builtin_cpu_supports is queried.
static bool hasAvx2()
{
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported;
}
#else
static bool hasAvx2()
{
    return false;
}
#endif

void convertRowScalar(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* alpha,
                      int32_t width, int32_t chromaShift)
{
    for (int32_t x = 0; x < width; ++x) {
        // With chromaShift 1, pixels 2k and 2k+1 share chroma sample k; with 0, each pixel has its
        // own.
        const int32_t c = x >> chromaShift;
        const CPixelBGRA pixel = convertPixel(y[x], cb[c], cr[c], alpha ? alpha[x] : 255);
        out[4 * x + 0] = pixel.b;
        out[4 * x + 1] = pixel.g;
        out[4 * x + 2] = pixel.r;
        out[4 * x + 3] = pixel.a;
    }
}

#if defined(__SSE2__)

namespace {

// The factors split so every multiplier fits a signed 16-bit lane of
// _mm_madd_epi16: 91881 = 65536 + 26345, -46802 = -65536 + 18734,
// 116130 = 2 * 65536 - 14942. The whole multiples of 65536 pass the shift
// unchanged, so (k c + 32768) >> 16 = m c + ((k' c + 32768) >> 16) exactly.
struct CChromaTerms {
    __m128i r, g, b; // eight 16-bit terms, one per chroma sample
};

// One 32-bit lane per chroma sample: madd multiplies the (Cb, Cr) pair by the factor pair and adds
// the products. Adding half and shifting arithmetically then rounds exactly as convertPixel does.
inline __m128i shiftedSum(__m128i pairs, __m128i factors)
{
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(pairs, factors), _mm_set1_epi32(32768));
    return _mm_srai_epi32(sum, 16);
}

inline CChromaTerms chromaTerms(__m128i cb8, __m128i cr8)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    // Eight bytes widened to 16-bit lanes and centred, so Cb and Cr lie in -128..127.
    const __m128i cb = _mm_sub_epi16(_mm_unpacklo_epi8(cb8, zero), bias);
    const __m128i cr = _mm_sub_epi16(_mm_unpacklo_epi8(cr8, zero), bias);
    const __m128i lo = _mm_unpacklo_epi16(cb, cr); // cb0 cr0 cb1 cr1 ...
    const __m128i hi = _mm_unpackhi_epi16(cb, cr);
    // Each 32-bit factor holds the Cb multiplier in its low half and the Cr multiplier in its high
    // half, matching the interleaved pairs; 0xA7E7 and 0xC5A2 read as signed 16-bit are -22553 and
    // -14942.
    const __m128i kr = _mm_set1_epi32(static_cast<int32_t>(26345u << 16));           // (0, 26345)
    const __m128i kg = _mm_set1_epi32(static_cast<int32_t>((18734u << 16) | 0xA7E7u)); // (-22553, 18734)
    const __m128i kb = _mm_set1_epi32(static_cast<int32_t>(0xC5A2u));                  // (-14942, 0)
    CChromaTerms terms;
    // The whole multiples of 65536 come back here: R adds Cr, G subtracts Cr, and B adds 2 Cb. For
    // Cr = 255, (26345 * 127 + 32768) >> 16 = 51, and 51 + 127 = 178, the same as (91881 * 127 +
    // 32768) >> 16. The shifted terms stay far inside 16 bits, so the pack never saturates.
    terms.r = _mm_add_epi16(cr, _mm_packs_epi32(shiftedSum(lo, kr), shiftedSum(hi, kr)));
    terms.g = _mm_sub_epi16(_mm_packs_epi32(shiftedSum(lo, kg), shiftedSum(hi, kg)), cr);
    terms.b = _mm_add_epi16(_mm_add_epi16(cb, cb), _mm_packs_epi32(shiftedSum(lo, kb), shiftedSum(hi, kb)));
    return terms;
}

// Sixteen pixels: Y and A as bytes, each chroma term as two vectors of eight
// 16-bit lanes (one per pixel).
inline void storeSixteen(uint8_t* out, __m128i y8, __m128i a8, const __m128i (&r)[2], const __m128i (&g)[2],
                         const __m128i (&b)[2])
{
    const __m128i zero = _mm_setzero_si128();
    // Luma is widened to 16 bits, so Y plus a negative term can drop below zero before packus
    // clamps it to 0..255, as convertPixel's clamp does.
    const __m128i ylo = _mm_unpacklo_epi8(y8, zero);
    const __m128i yhi = _mm_unpackhi_epi8(y8, zero);
    const __m128i R = _mm_packus_epi16(_mm_add_epi16(ylo, r[0]), _mm_add_epi16(yhi, r[1]));
    const __m128i G = _mm_packus_epi16(_mm_add_epi16(ylo, g[0]), _mm_add_epi16(yhi, g[1]));
    const __m128i B = _mm_packus_epi16(_mm_add_epi16(ylo, b[0]), _mm_add_epi16(yhi, b[1]));
    // Byte interleaves followed by word interleaves build B G R A quads; the four stores get
    // pixels 0-3, 4-7, 8-11 and 12-15.
    const __m128i bgLo = _mm_unpacklo_epi8(B, G);
    const __m128i bgHi = _mm_unpackhi_epi8(B, G);
    const __m128i raLo = _mm_unpacklo_epi8(R, a8);
    const __m128i raHi = _mm_unpackhi_epi8(R, a8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 0), _mm_unpacklo_epi16(bgLo, raLo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(bgLo, raLo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi16(bgHi, raHi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi16(bgHi, raHi));
}

inline __m128i loadAlpha(const uint8_t* alpha, int32_t x)
{
    // A null alpha gives 0xFF in every byte, the opaque 255 of the scalar path.
    return alpha ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + x)) : _mm_set1_epi8(-1);
}

} // namespace

void convertRowSse2(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* alpha,
                    int32_t width, int32_t chromaShift)
{
    int32_t x = 0;
    if (chromaShift == 1) {
        // 16 pixels share 8 chroma samples.
        for (; x + 16 <= width; x += 16) {
            // Eight chroma bytes from c serve the sixteen pixels from x. Unpacking each term
            // vector with itself doubles every term, with the low unpack covering pixels 0-7 and
            // the high one 8-15.
            const int32_t c = x >> 1;
            const CChromaTerms t = chromaTerms(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + c)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + c)));
            const __m128i r[2] = { _mm_unpacklo_epi16(t.r, t.r), _mm_unpackhi_epi16(t.r, t.r) };
            const __m128i g[2] = { _mm_unpacklo_epi16(t.g, t.g), _mm_unpackhi_epi16(t.g, t.g) };
            const __m128i b[2] = { _mm_unpacklo_epi16(t.b, t.b), _mm_unpackhi_epi16(t.b, t.b) };
            storeSixteen(out + 4 * x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x)), loadAlpha(alpha, x),
                         r, g, b);
        }
    } else {
        for (; x + 16 <= width; x += 16) {
            // Full chroma: two groups of eight samples, one for each half of the sixteen pixels.
            const CChromaTerms t0 = chromaTerms(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x)),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x)));
            const CChromaTerms t1 = chromaTerms(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x + 8)),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x + 8)));
            const __m128i r[2] = { t0.r, t1.r };
            const __m128i g[2] = { t0.g, t1.g };
            const __m128i b[2] = { t0.b, t1.b };
            storeSixteen(out + 4 * x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x)), loadAlpha(alpha, x),
                         r, g, b);
        }
    }
    if (x < width) {
        // The tail: x is even here, so the chroma index stays aligned.
        convertRowScalar(out + 4 * x, y + x, cb + (x >> chromaShift), cr + (x >> chromaShift),
                         alpha ? alpha + x : nullptr, width - x, chromaShift);
    }
}

void convertRow(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* alpha,
                int32_t width, int32_t chromaShift)
{
    int32_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
    // AVX2 is tried only for half-chroma rows and returns a multiple of 32. That keeps x even, so
    // x >> 1 indexes the matching chroma sample; other rows start at 0.
    if (chromaShift == 1 && hasAvx2())
        x = convertRowHalfChromaAvx2(out, y, cb, cr, alpha, width);
#endif
    if (x < width)
        convertRowSse2(out + 4 * x, y + x, cb + (x >> chromaShift), cr + (x >> chromaShift),
                       alpha ? alpha + x : nullptr, width - x, chromaShift);
}

#else

void convertRowSse2(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* alpha,
                    int32_t width, int32_t chromaShift)
{
    convertRowScalar(out, y, cb, cr, alpha, width, chromaShift);
}

void convertRow(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* alpha,
                int32_t width, int32_t chromaShift)
{
    convertRowScalar(out, y, cb, cr, alpha, width, chromaShift);
}

#endif

} // namespace velnora::video
