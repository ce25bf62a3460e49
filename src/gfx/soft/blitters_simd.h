#pragma once
// Vector versions of the opaque-target blitters (every mode, opaque source or
// with alpha, full or partial layer alpha) and of the bilinear sampler of
// 32-bit sources. They give exactly the scalar results; the scalar path stays
// the reference and the tests compare the two on every byte pattern that matters.
#include <cstddef>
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

// A run of bilinear samples from a 32-bit source (B, G, R, A bytes): 16.16
// positions u, v of the first pixel and their steps per pixel. Every sample's
// four neighbours must lie inside the source: no index is clamped.
struct CBilinearRun {
    const uint8_t* base = nullptr;
    size_t pitch = 0;
    int64_t u = 0;
    int64_t v = 0;
    int64_t du = 0;
    int64_t dv = 0;
};

using SampleRowFn = void (*)(const CBilinearRun& run, int32_t count, CPixel* out);

// The vector sampler at that level, or null; an opaque source gets alpha 255.
SampleRowFn selectSimdSampler(SIMD_LEVEL level, bool opaqueSource);

} // namespace velnora::soft
