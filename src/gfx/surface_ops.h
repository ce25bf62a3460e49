#pragma once
// Whole-surface operations shared by the stage, transitions and tools.
#include "gfx/surface.h"

namespace velnora {

// Fills every row of `target` from the rows of `source`, repeating source rows
// from the top and, within a row, source pixels from the left (the last copy
// is cut short). Pixels are converted when the formats differ in size: 8-bit
// values become grey opaque pixels, 32-bit pixels their luminance.
void tileSurface(ISurface& target, const ISurface& source);

} // namespace velnora
