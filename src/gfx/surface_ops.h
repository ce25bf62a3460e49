#pragma once
// Whole-surface operations shared by the stage, transitions and tools.
#include "geometry/rect.h"
#include "gfx/surface.h"

namespace velnora {

// Fills every row of `target` from the rows of `source`, repeating source rows
// from the top and, within a row, source pixels from the left (the last copy
// is cut short). Pixels are converted when the formats differ in size: 8-bit
// values become grey opaque pixels, 32-bit pixels their luminance.
void tileSurface(ISurface& target, const ISurface& source);

// Resamples `sourceRect` of `source` into the targetWidth x targetHeight area
// of `target` at `targetOrigin`. Shrinking by more than half goes through
// halved copies first; each step is bilinear in 16.16 fixed point with a unit
// of 65535 (the engine's screenshots depend on that exact unit). Source
// indices are clamped to the surface, so a rectangle reaching outside repeats
// the edge pixels. Both surfaces must have the same bytes per pixel; nothing
// happens otherwise or when either size is not positive.
void scaleSurface(int32_t targetWidth, int32_t targetHeight, const TRectF& sourceRect, TPointI targetOrigin,
                  const ISurface& source, ISurface& target);

// Colour-key mode for renderers that blend through alpha: every pixel whose
// 0xRRGGBB equals `rgb` gets alpha 0, every other alpha 255. 32-bit surfaces
// with alpha only; true when the surface cannot hold the result.
bool applyColorKey(ISurface& surface, uint32_t rgb);

} // namespace velnora
