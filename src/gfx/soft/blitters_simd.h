#pragma once
// Vector versions of the busiest opaque-target blitters (normal and multiply
// with per-pixel alpha, normal with layer alpha, add). They give exactly the
// scalar results; the scalar path stays the reference and the tests compare
// the two on every byte pattern that matters.
#include <cstdint>

#include "gfx/soft/blitters.h"

namespace velnora::soft {

enum SIMD_LEVEL : int32_t {
    SIMD_SCALAR = 0,
    SIMD_SSE2 = 1,
    SIMD_AVX2 = 2,
};

// What this processor offers, checked once.
SIMD_LEVEL detectSimdLevel();

// A vector blitter for the combination, or null when there is none at that level.
BlitRowFn selectSimdBlitter(SIMD_LEVEL level, int32_t targetFormat, int32_t layerMode, bool opaqueSource,
                            bool fullAlpha);

} // namespace velnora::soft
