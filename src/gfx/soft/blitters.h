#pragma once
// Row blitters of the software renderer, one per target format, layer mode,
// source opacity and full or partial layer alpha. Each writes `count` pixels
// of `dst` from the sampled pixels `src` with the formulas of pixel_formulas.h.
#include <cstdint>

#include "gfx/soft/pixel_formulas.h"

namespace velnora::soft {

// `a` is the layer alpha 0..255.
using BlitRowFn = void (*)(CPixel* dst, const CPixel* src, int32_t count, int32_t a);

// Null for a target format that cannot be drawn into (8-bit) or an unknown mode.
BlitRowFn selectBlitter(int32_t targetFormat, int32_t layerMode, bool opaqueSource, bool fullAlpha);

// The first draw into a cleared target with alpha: the layer's colour with its
// alpha (mask and layer alpha included), what every mode gives over transparent black.
void copyOntoClearedAlpha(CPixel* dst, const CPixel* src, int32_t count, int32_t a);

} // namespace velnora::soft
