#pragma once
// Maps a layer into target pixels. Each target pixel centre goes back through
// the inverse world matrix into source coordinates (16.16 fixed point along a
// row, sampled at 24.8) and the four nearest source pixels are mixed with
// 8-bit weights; the mask is sampled the same way and multiplied into alpha.
// Colour filters are applied to the sampled colour.
#include <cstdint>

#include "geometry/layer_draw_state.h"
#include "geometry/matrix2d.h"
#include "gfx/soft/blitters_simd.h"
#include "gfx/soft/pixel_formulas.h"
#include "gfx/surface.h"

namespace velnora::soft {

class CLayerRaster {
public:
    // False when nothing can be drawn (empty source, singular matrix, no overlap).
    bool setup(const ISurface& surface, const ISurface* mask, const CLayerDrawState& state, int32_t targetWidth,
               int32_t targetHeight);

    // Covered pixels of row y: [x0, x1), empty when x0 >= x1.
    void rowSpan(int32_t y, int32_t& x0, int32_t& x1) const;
    // Rows that have covered pixels: [top, bottom).
    int32_t top() const { return m_top; }
    int32_t bottom() const { return m_bottom; }
    // True when every pixel of the target is covered.
    bool coversTarget() const { return m_coversTarget; }
    // No pixel can have alpha below 255 (opaque source, no mask, no colour key).
    bool isOpaque() const { return m_opaque; }

    // Per-channel bilinear sampling everywhere, the reference the packed 32-bit
    // path is tested against.
    void setReferenceSampling(bool on) { m_referenceSampling = on; }
    // Vector level of the bilinear sampler; scalar gives the same pixels.
    void setSimdLevel(SIMD_LEVEL level) { m_simdLevel = level; }

    // Sampled and filtered pixels of row y for x in [x0, x1).
    void sampleRow(int32_t y, int32_t x0, int32_t x1, CPixel* out) const;
    // The source's own pixels for row y, x in [x0, x1), when they need no
    // sampling, mask or filter (a whole-pixel translation of a 32-bit source
    // without colour key); null otherwise. For an opaque source (isOpaque)
    // the fourth byte is whatever the source holds.
    const CPixel* directRow(int32_t y, int32_t x0, int32_t x1) const;

private:
    struct CAxis {
        int64_t start = 0; // position at x = 0 of row 0, 16.16
        int64_t stepX = 0; // per target column
        int64_t stepY = 0; // per target row
        int64_t lo = 0;    // covered source range [lo, hi), 16.16
        int64_t hi = 0;
        int32_t size = 0;  // source pixels along this axis, for clamping
    };

    void sampleGeneric(int64_t u, int64_t v, int32_t count, CPixel* out) const;
    bool alignedOrigin(int64_t u, int64_t v, int32_t count, int32_t& ix, int32_t& iy) const;
    bool sampleAligned(int64_t u, int64_t v, int32_t count, CPixel* out) const;
    void applyMask(int64_t u, int64_t v, int32_t count, CPixel* out) const;
    void applyFilters(int32_t count, CPixel* out) const;

    const ISurface* m_surface = nullptr;
    const ISurface* m_mask = nullptr;
    CAxis m_u;
    CAxis m_v;
    int32_t m_format = 0;
    bool m_colorKeyMode = false;
    uint32_t m_colorKey = 0;
    bool m_negative = false;
    bool m_grayscale = false;
    uint32_t m_colorMultiply = 0;
    bool m_opaque = false;
    int32_t m_targetWidth = 0;
    int32_t m_top = 0;
    int32_t m_bottom = 0;
    bool m_coversTarget = false;
    bool m_referenceSampling = false;
    SIMD_LEVEL m_simdLevel = detectSimdLevel();
};

} // namespace velnora::soft
