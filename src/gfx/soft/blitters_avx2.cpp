// The AVX2 build of the vector kernels; this file alone is compiled with
// -mavx2 and is only called after the processor was checked.
#include "gfx/soft/simd_kernels.h"

namespace velnora::soft::simd {

BlitRowFn avx2Blitter(int32_t layerMode, bool opaqueSource, bool fullAlpha)
{
    return blitterFor<TSimd<256>>(layerMode, opaqueSource, fullAlpha);
}

SampleRowFn avx2Sampler(bool opaqueSource)
{
    return samplerFor<TSimd<256>>(opaqueSource);
}

} // namespace velnora::soft::simd
