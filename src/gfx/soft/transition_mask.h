#pragma once
// Rule-transition mask: turns a rule image and the transition's (vague, step)
// into per-pixel alpha, the GPU's saturate formula on the 0..255 scale.
#include <cstdint>

#include "gfx/surface.h"

namespace velnora::soft {

// The alpha of rule value m: 255 when m <= step - vague, 0 when
// m >= step + vague, else floor((step + vague - m) * 256 / (2 * vague)).
// vague 0 is a hard edge: 255 where m < step, else 0, so that nothing shows
// at step 0 and everything at step 256.
uint8_t transitionAlpha(int32_t m, int32_t vague, int32_t step);

// Re-creates `out` as an 8-bit surface of the mask's size holding the alpha of
// every rule value. True on failure (mask not 8-bit, allocation).
[[nodiscard]] bool buildTransitionMask(const ISurface& mask, int32_t vague, int32_t step, ISurface& out);

} // namespace velnora::soft
