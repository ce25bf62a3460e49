#pragma once
// Whole-surface operations shared by the stage, transitions and tools.
#include "gfx/surface.h"

namespace velnora {

// Fills every row of `target` from the rows of `source`, repeating source rows
// from the top and, within a row, source pixels from the left (the last copy
// is cut short). Pixels are converted when the formats differ in size: 8-bit
// values become grey opaque pixels, 32-bit pixels their luminance.
void tileSurface(ISurface& target, const ISurface& source);

// Colour-key mode for renderers that blend through alpha: every pixel whose
// 0xRRGGBB equals `rgb` gets alpha 0, every other alpha 255. 32-bit surfaces
// with alpha only; true when the surface cannot hold the result.
bool applyColorKey(ISurface& surface, uint32_t rgb);

} // namespace velnora
