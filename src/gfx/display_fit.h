#pragma once
// How the game picture (the screen size) is placed in the output: scale and
// offsets of the view matrix, the mouse mapping back into picture
// coordinates, and the side areas that fill the margins.
#include <cstdint>

#include "geometry/matrix2d.h"
#include "gfx/surface.h"

namespace velnora {

struct CDisplayFit {
    float scale = 1.0f;
    float offsetX = 0.0f; // e
    float offsetY = 0.0f; // d
    float mouseScale = 1.0f;
    CMatrix2D view;       // a picture point p is drawn at scale * p + offset
    bool sidesVisible = false;
    bool verticalFit = false; // margins above and below, else left and right
    int32_t sideWidth = 0;
    int32_t sideHeight = 0;
    int32_t secondSideLeft = 0; // the first side layer stays at (0, 0)
    int32_t secondSideTop = 0;

    // cw, ch: output size; gw, gh: screen size.
    static CDisplayFit compute(int32_t cw, int32_t ch, int32_t gw, int32_t gh, bool sideCut);

    // Re-creates `side` as the opaque black side surface with the side picture
    // (when any) tiled from its top-left corner. True on failure or when no
    // side area is shown.
    bool buildSideSurface(ISurface& side, const ISurface* sidePicture) const;
};

} // namespace velnora
