#pragma once
// What a renderer needs, besides the surfaces, to draw one image layer: the
// world matrix, the effective alpha and the layer's drawing properties.
#include <cstdint>

#include "geometry/display_flags.h"
#include "geometry/layer_mode.h"
#include "geometry/matrix2d.h"
#include "geometry/rect.h"

namespace velnora {

struct CLayerDrawState {
    CMatrix2D world;
    float alpha = 1.0f;          // effective: own alpha times the parents'
    TRectF clip;                 // width or height 0: the whole surface
    int32_t layerMode = LAYER_MODE_NORMAL;
    bool negative = false;
    bool grayscale = false;
    uint32_t colorMultiply = 0;  // 0xRRGGBB, 0 = off
    uint32_t colorKey = 0;       // 0xRRGGBB, used in colour-key mode
    int32_t vague = -1;          // -1: plain mask
    int32_t step = 0;
    uint32_t changeFlags = 0;    // CHANGE_* pending for this draw

    bool hasClip() const { return clip.width > 0 && clip.height > 0; }
    uint32_t colorFilters() const
    {
        return (negative ? COLOR_FILTER_NEGATIVE : 0u) | (grayscale ? COLOR_FILTER_GRAYSCALE : 0u)
            | (colorMultiply != 0 ? COLOR_FILTER_MULTIPLY : 0u);
    }
    int32_t maskKind(bool hasMask) const
    {
        if (!hasMask)
            return MASK_NONE;
        return vague < 0 ? MASK_PLAIN : MASK_TRANSITION;
    }
};

} // namespace velnora
