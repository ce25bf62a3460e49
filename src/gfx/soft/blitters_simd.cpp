/*
 * Picks vector blitters and bilinear samplers by SIMD level at run time on x86. The AVX2 code is
 * reached only through functions defined in a separately compiled file. Other architectures report
 * SIMD_SCALAR and get null from both selectors, which leaves callers on the scalar path.
 */
#include "gfx/soft/blitters_simd.h"

#if defined(__x86_64__) || defined(__i386__)
#define VELNORA_X86 1
#include "gfx/soft/simd_kernels.h"
#endif

namespace velnora::soft {

#ifdef VELNORA_X86

namespace simd {
// blitters_avx2.cpp
BlitRowFn avx2Blitter(int32_t layerMode, bool opaqueSource, bool fullAlpha);
SampleRowFn avx2Sampler(bool opaqueSource);
} // namespace simd

SIMD_LEVEL detectSimdLevel()
{
    // The function-local static runs the processor check once, thread-safely, on the first call.
    static const SIMD_LEVEL level = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? SIMD_AVX2 : SIMD_SSE2;
    }();
    return level;
}

BlitRowFn selectSimdBlitter(SIMD_LEVEL level, int32_t targetFormat, int32_t layerMode, bool opaqueSource,
                            bool fullAlpha)
{
    // Asking for more than the processor offers, or for any target format but 1, gives null.
    if (level == SIMD_SCALAR || level > detectSimdLevel() || targetFormat != 1)
        return nullptr;
    // SSE2 is in every x86-64 processor.
    return level >= SIMD_AVX2 ? simd::avx2Blitter(layerMode, opaqueSource, fullAlpha)
                              : simd::blitterFor<simd::TSimd<128>>(layerMode, opaqueSource, fullAlpha);
}

SampleRowFn selectSimdSampler(SIMD_LEVEL level, bool opaqueSource)
{
    if (level == SIMD_SCALAR || level > detectSimdLevel())
        return nullptr;
    return level >= SIMD_AVX2 ? simd::avx2Sampler(opaqueSource) : simd::samplerFor<simd::TSimd<128>>(opaqueSource);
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

SampleRowFn selectSimdSampler(SIMD_LEVEL, bool)
{
    return nullptr;
}

#endif

} // namespace velnora::soft
