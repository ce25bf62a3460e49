/*
 * Maps each target pixel back into a layer's source through fixed-point affine stepping, then
 * fills rows with sampled pixels. setup inverts the world matrix and stores per-axis starts and
 * steps in 16.16 together with the covered source range. It then scans the rows near the layer's
 * bounding box to find the covered rows and whether the whole target is covered. rowSpan
 * intersects the column ranges of both axes for one row. sampleRow copies source pixels directly
 * for whole-pixel translations and otherwise samples bilinearly, then multiplies in the mask and
 * applies the colour filters.
 */
#include "gfx/soft/layer_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace velnora::soft {

namespace {

// In 16.16 fixed point, kOne is one pixel and kHalf is half a pixel.
constexpr int64_t kOne = 65536;
constexpr int64_t kHalf = 32768;
// Stands for an unbounded column range when a step is zero.
constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();

int64_t toFixed(double value)
{
    // Rounds to the nearest 1/65536; for example 0.5 becomes 32768.
    return static_cast<int64_t>(std::llround(value * static_cast<double>(kOne)));
}

int64_t floorDiv(int64_t n, int64_t d)
{
    // Integer division truncates toward zero, so one is subtracted when a remainder exists and the
    // signs differ; for example -7/2 gives -3, corrected to -4.
    int64_t q = n / d;
    if ((n % d != 0) && ((n < 0) != (d < 0)))
        --q;
    return q;
}

int64_t ceilDiv(int64_t n, int64_t d)
{
    // ceil(n/d) equals -floor(-n/d); for example 7/2 gives -floor(-3.5) = 4.
    return -floorDiv(-n, d);
}

// Columns x with lo <= start + x * step < hi, as [x0, x1).
void solveRange(int64_t start, int64_t step, int64_t lo, int64_t hi, int64_t& x0, int64_t& x1)
{
    // With a zero step every column sees the same position, so the range is either all columns or
    // none.
    if (step == 0) {
        const bool inside = start >= lo && start < hi;
        x0 = inside ? -kNoLimit : 0;
        x1 = inside ? kNoLimit : 0;
    } else if (step == kOne) {
        // whole-pixel steps, the common case, without a division
        x0 = -((start - lo) >> 16);
        // An arithmetic right shift floors, so the negation gives a ceiling division by kOne. For
        // example, start 0.5 px (32768) with lo 0 gives x0 0, and hi 3 px gives -((32768 - 196608)
        // >> 16) = 3, so columns 0..2 at 0.5, 1.5 and 2.5.
        x1 = -((start - hi) >> 16);
    } else if (step > 0) {
        // For increasing positions, the first column reaching lo and the first reaching hi bound
        // the half-open range.
        x0 = ceilDiv(lo - start, step);
        x1 = ceilDiv(hi - start, step);
    } else {
        // For decreasing positions, start + x·step < hi means x > (hi - start)/step, so the range
        // starts at floor + 1; lo bounds the end the same way.
        x0 = floorDiv(hi - start, step) + 1;
        x1 = floorDiv(lo - start, step) + 1;
    }
}

// 24.8 sample position (relative to pixel centres) split into a pixel index and an 8-bit weight.
inline void splitSample(int64_t pos, int32_t& index, int32_t& weight)
{
    // Subtracting half a pixel measures from pixel centres, and the shift leaves 24.8. For
    // example, pos 1.75 px (114688) gives (114688 - 32768) >> 8 = 320, which is index 1 with
    // weight 64 toward pixel 2.
    const int64_t s = (pos - kHalf) >> 8;
    index = static_cast<int32_t>(s >> 8);
    weight = static_cast<int32_t>(s & 255);
}

inline int32_t clampIndex(int32_t i, int32_t size)
{
    // Out-of-range neighbours repeat the edge pixel.
    return i < 0 ? 0 : i >= size ? size - 1 : i;
}

inline uint8_t lerp2d(int32_t p00, int32_t p10, int32_t p01, int32_t p11, int32_t fx, int32_t fy)
{
    const int32_t top = p00 * (256 - fx) + p10 * fx;
    const int32_t bottom = p01 * (256 - fx) + p11 * fx;
    // Both axes' weights sum to 256, so the total weight is 65536 and the shift by 16 returns
    // 0..255. For example, p00 100, p10 200, fx 128 and fy 0 give top 38400 and a result of
    // (38400·256) >> 16 = 150.
    return static_cast<uint8_t>((top * (256 - fy) + bottom * fy) >> 16);
}

} // namespace

bool CLayerRaster::setup(const ISurface& surface, const ISurface* mask, const CLayerDrawState& state,
                         int32_t targetWidth, int32_t targetHeight)
{
    m_surface = &surface;
    m_format = surface.getFormat();
    const int32_t sw = surface.getWidth();
    const int32_t sh = surface.getHeight();
    // A source whose row 0 cannot be read is refused along with empty sources and targets.
    if (sw <= 0 || sh <= 0 || targetWidth <= 0 || targetHeight <= 0 || !surface.getRow(0))
        return false;
    m_mask = nullptr;
    // A mask is used only when it is 8-bit and exactly the source's size; otherwise the layer
    // draws unmasked.
    if (mask && mask->getFormat() == ISurface::FORMAT_A8 && mask->getWidth() == sw && mask->getHeight() == sh)
        m_mask = mask;

    // Without a clip, the covered rectangle is the whole source.
    const double clipLeft = state.hasClip() ? state.clip.left : 0.0;
    const double clipTop = state.hasClip() ? state.clip.top : 0.0;
    const double width = state.hasClip() ? state.clip.width : sw;
    const double height = state.hasClip() ? state.clip.height : sh;

    const CMatrix2D& w = state.world;
    const double det = static_cast<double>(w.a) * w.d - static_cast<double>(w.b) * w.c;
    // A singular or non-finite matrix has no inverse, so nothing is drawn.
    if (det == 0.0 || !std::isfinite(det))
        return false;
    // The inverse of the 2×2 part and the inverted translation map target coordinates back to
    // source coordinates.
    const double ia = w.d / det, ib = -w.b / det, ic = -w.c / det, id = w.a / det;
    const double itx = (static_cast<double>(w.b) * w.ty - static_cast<double>(w.d) * w.tx) / det;
    const double ity = (static_cast<double>(w.c) * w.tx - static_cast<double>(w.a) * w.ty) / det;

    // Positions stay far inside 64-bit fixed point for any target row.
    const double limit = 1e9;
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    for (double v : { ia, ib, ic, id, itx, ity, clipLeft, clipTop, width, height })
        if (!(std::fabs(v) < limit))
            return false;

    // Start is the inverse image of target pixel (0,0)'s centre, shifted by the clip origin so
    // that positions are in source pixels. lo and hi are the clip rectangle's bounds on this axis.
    m_u = { toFixed(ia * 0.5 + ib * 0.5 + itx + clipLeft), toFixed(ia), toFixed(ib), toFixed(clipLeft),
            toFixed(clipLeft + width), sw };
    m_v = { toFixed(ic * 0.5 + id * 0.5 + ity + clipTop), toFixed(ic), toFixed(id), toFixed(clipTop),
            toFixed(clipTop + height), sh };

    // Only the low 24 bits of the key and of the multiply colour are kept.
    m_colorKeyMode = state.layerMode == LAYER_MODE_COLORKEY;
    m_colorKey = state.colorKey & 0xffffff;
    m_negative = state.negative;
    m_grayscale = state.grayscale;
    m_colorMultiply = state.colorMultiply & 0xffffff;
    // An X8R8G8B8 source carries no alpha of its own; a mask or colour key would add one.
    m_opaque = m_format == ISurface::FORMAT_X8R8G8B8 && !m_mask && !m_colorKeyMode;
    m_targetWidth = targetWidth;

    // Only rows near the layer's bounding box can hold pixels: small sprites
    // on a large target must not cost a walk over every target row. The
    // margin absorbs the difference between this double estimate and the
    // fixed-point spans.
    double minY = 0, maxY = 0;
    bool first = true;
    // The world matrix places the clipped rectangle with its corner at the origin.
    for (double cx : { 0.0, width })
        for (double cy : { 0.0, height }) {
            // Only y matters here: the four transformed corners bound the rows the layer can
            // reach.
            const double y = static_cast<double>(w.c) * cx + static_cast<double>(w.d) * cy + w.ty;
            minY = first ? y : std::min(minY, y);
            maxY = first ? y : std::max(maxY, y);
            first = false;
        }
    // Two rows of margin on each side, clamped to the target; for example minY 10.3 gives first
    // row 8.
    const int32_t firstRow = static_cast<int32_t>(std::clamp(std::floor(minY) - 2.0, 0.0, double(targetHeight)));
    const int32_t endRow = static_cast<int32_t>(std::clamp(std::ceil(maxY) + 2.0, 0.0, double(targetHeight)));

    // Starts from an empty range, so a layer that covers no row leaves top >= bottom and setup
    // returns false.
    m_top = targetHeight;
    m_bottom = 0;
    int64_t covered = 0;
    for (int32_t y = firstRow; y < endRow; ++y) {
        int32_t x0, x1;
        rowSpan(y, x0, x1);
        if (x0 >= x1)
            continue;
        m_top = std::min(m_top, y);
        m_bottom = y + 1;
        covered += x1 - x0;
    }
    // Each counted row adds at most the target width, so the sum equals width × height only when
    // every row is fully covered; for example 640 × 480 needs 307200.
    m_coversTarget = covered == static_cast<int64_t>(targetWidth) * targetHeight;
    return m_top < m_bottom;
}

void CLayerRaster::rowSpan(int32_t y, int32_t& x0, int32_t& x1) const
{
    int64_t ua, ub, va, vb;
    // Each axis yields its own column range for this row, and the span is their intersection
    // clamped to the target.
    solveRange(m_u.start + y * m_u.stepY, m_u.stepX, m_u.lo, m_u.hi, ua, ub);
    solveRange(m_v.start + y * m_v.stepY, m_v.stepX, m_v.lo, m_v.hi, va, vb);
    x0 = static_cast<int32_t>(std::clamp<int64_t>(std::max(ua, va), 0, m_targetWidth));
    x1 = static_cast<int32_t>(std::clamp<int64_t>(std::min(ub, vb), 0, m_targetWidth));
}

void CLayerRaster::sampleRow(int32_t y, int32_t x0, int32_t x1, CPixel* out) const
{
    const int32_t count = x1 - x0;
    if (count <= 0)
        return;
    // Positions of the run's first pixel; later pixels add stepX once per column.
    const int64_t u = m_u.start + y * m_u.stepY + x0 * m_u.stepX;
    const int64_t v = m_v.start + y * m_v.stepY + x0 * m_v.stepX;
    // The aligned copy refuses any fractional, scaled or rotated run, and those runs fall to
    // bilinear sampling.
    if (!sampleAligned(u, v, count, out))
        sampleGeneric(u, v, count, out);
    // The mask is sampled at the same positions as the colour.
    if (m_mask)
        applyMask(u, v, count, out);
    applyFilters(count, out);
}

// Whether the run of `count` pixels from u, v reads source pixels one for
// one (a whole-pixel translation), and from where.
bool CLayerRaster::alignedOrigin(int64_t u, int64_t v, int32_t count, int32_t& ix, int32_t& iy) const
{
    // Requires a step of exactly one source pixel along u and none along v per column.
    if (m_u.stepX != kOne || m_v.stepX != 0)
        return false;
    int32_t fx, fy;
    splitSample(u, ix, fx);
    splitSample(v, iy, fy);
    // Zero weights mean each centre lands exactly on a source pixel centre. The whole run must lie
    // inside the source, because this path does not clamp.
    return fx == 0 && fy == 0 && ix >= 0 && ix + count <= m_u.size && iy >= 0 && iy < m_v.size;
}

const CPixel* CLayerRaster::directRow(int32_t y, int32_t x0, int32_t x1) const
{
    // A direct row is given only when the source bytes already are the output, with no conversion,
    // key, mask or filter.
    if (m_format == ISurface::FORMAT_A8 || m_colorKeyMode || m_mask || m_negative || m_grayscale
        || m_colorMultiply != 0 || (m_format == ISurface::FORMAT_X8R8G8B8 && !m_opaque))
        return nullptr;
    const int64_t u = m_u.start + y * m_u.stepY + x0 * m_u.stepX;
    const int64_t v = m_v.start + y * m_v.stepY + x0 * m_v.stepX;
    int32_t ix, iy;
    if (x1 <= x0 || !alignedOrigin(u, v, x1 - x0, ix, iy))
        return nullptr;
    // Points into the source's own storage rather than a copy.
    return reinterpret_cast<const CPixel*>(m_surface->getRow(iy)) + ix;
}

bool CLayerRaster::sampleAligned(int64_t u, int64_t v, int32_t count, CPixel* out) const
{
    int32_t ix, iy;
    if (!alignedOrigin(u, v, count, ix, iy))
        return false;
    const uint8_t* row = m_surface->getRow(iy);
    if (m_format == ISurface::FORMAT_A8R8G8B8 && !m_colorKeyMode) {
        std::memcpy(out, row + static_cast<size_t>(ix) * 4, static_cast<size_t>(count) * 4);
    } else if (m_format == ISurface::FORMAT_X8R8G8B8 && !m_colorKeyMode) {
        std::memcpy(out, row + static_cast<size_t>(ix) * 4, static_cast<size_t>(count) * 4);
        for (int32_t i = 0; i < count; ++i)
            out[i].a = 255;
    } else if (m_format == ISurface::FORMAT_A8) {
        for (int32_t i = 0; i < count; ++i)
            out[i] = { 0, 0, 0, row[ix + i] };
    } else {
        std::memcpy(out, row + static_cast<size_t>(ix) * 4, static_cast<size_t>(count) * 4);
        for (int32_t i = 0; i < count; ++i) {
            // Rebuilds the 24-bit colour in m_colorKey's layout, with red in bits 16..23, to
            // compare the two.
            const uint32_t rgb = out[i].b | (out[i].g << 8) | (static_cast<uint32_t>(out[i].r) << 16);
            out[i].a = rgb == m_colorKey ? 0 : 255;
        }
    }
    return true;
}

namespace {

// Reads source pixels of one format as B, G, R, A; the colour-key kind turns
// the key colour transparent and everything else opaque.
enum FETCH { FETCH_A8, FETCH_X8, FETCH_ARGB, FETCH_KEY };

template <FETCH KIND>
inline CPixel fetch(const uint8_t* base, size_t pitch, int32_t x, int32_t y, uint32_t key)
{
    const uint8_t* p = base + static_cast<size_t>(y) * pitch;
    if constexpr (KIND == FETCH_A8) {
        // An 8-bit source is alpha only, and its colour channels read as 0.
        return { 0, 0, 0, p[x] };
    } else {
        CPixel c;
        std::memcpy(&c, p + static_cast<size_t>(x) * 4, 4);
        if constexpr (KIND == FETCH_X8)
            c.a = 255;
        if constexpr (KIND == FETCH_KEY)
            c.a = (c.b | (c.g << 8) | (static_cast<uint32_t>(c.r) << 16)) == key ? 0 : 255;
        return c;
    }
}

// One run for the free samplers: source bytes, pitch, clamping sizes, the first position,
// per-pixel steps and the key.
struct CSampleRun {
    const uint8_t* base;
    size_t pitch;
    int32_t width, height;
    int64_t u, v, du, dv;
    uint32_t key;
};

template <FETCH KIND>
void sampleBilinear(const CSampleRun& run, int32_t count, CPixel* out)
{
    int64_t u = run.u, v = run.v;
    for (int32_t i = 0; i < count; ++i, u += run.du, v += run.dv) {
        int32_t ix, fx, iy, fy;
        splitSample(u, ix, fx);
        splitSample(v, iy, fy);
        // Neighbours outside the source repeat the edge pixel.
        const int32_t x0 = clampIndex(ix, run.width), x1 = clampIndex(ix + 1, run.width);
        const int32_t y0 = clampIndex(iy, run.height), y1 = clampIndex(iy + 1, run.height);
        const CPixel p00 = fetch<KIND>(run.base, run.pitch, x0, y0, run.key);
        const CPixel p10 = fetch<KIND>(run.base, run.pitch, x1, y0, run.key);
        const CPixel p01 = fetch<KIND>(run.base, run.pitch, x0, y1, run.key);
        const CPixel p11 = fetch<KIND>(run.base, run.pitch, x1, y1, run.key);
        out[i] = { lerp2d(p00.b, p10.b, p01.b, p11.b, fx, fy), lerp2d(p00.g, p10.g, p01.g, p11.g, fx, fy),
                   lerp2d(p00.r, p10.r, p01.r, p11.r, fx, fy), lerp2d(p00.a, p10.a, p01.a, p11.a, fx, fy) };
    }
}

// The same bilinear mix on 32-bit pixels with two channels per integer (B and
// R, then G and A): the horizontal step fits 16-bit lanes, the vertical one
// 32-bit lanes of a 64-bit integer. Gives exactly sampleBilinear's values.
inline uint64_t spreadLanes(uint32_t lanes)
{
    // Moves the high 16-bit lane up to bit 32, so the vertical multiply by up to 256 cannot carry
    // from the low channel into the high one.
    return (lanes & 0xffffu) | (static_cast<uint64_t>(lanes >> 16) << 32);
}

template <bool OPAQUE_SOURCE>
void samplePacked(const CSampleRun& run, int32_t count, CPixel* out)
{
    // The mask keeps two channels 16 bits apart: B and R, or G and A after shifting by 8. Two
    // weighted values reach at most 255·256 = 65280, which still fits 16 bits.
    constexpr uint32_t kMask = 0x00ff00ffu;
    int64_t u = run.u, v = run.v;
    for (int32_t i = 0; i < count; ++i, u += run.du, v += run.dv) {
        int32_t ix, fx, iy, fy;
        splitSample(u, ix, fx);
        splitSample(v, iy, fy);
        const int32_t x0 = clampIndex(ix, run.width), x1 = clampIndex(ix + 1, run.width);
        const uint8_t* r0 = run.base + static_cast<size_t>(clampIndex(iy, run.height)) * run.pitch;
        const uint8_t* r1 = run.base + static_cast<size_t>(clampIndex(iy + 1, run.height)) * run.pitch;
        uint32_t p00, p10, p01, p11;
        std::memcpy(&p00, r0 + static_cast<size_t>(x0) * 4, 4);
        std::memcpy(&p10, r0 + static_cast<size_t>(x1) * 4, 4);
        std::memcpy(&p01, r1 + static_cast<size_t>(x0) * 4, 4);
        std::memcpy(&p11, r1 + static_cast<size_t>(x1) * 4, 4);
        const uint32_t wx0 = 256 - static_cast<uint32_t>(fx), wx1 = static_cast<uint32_t>(fx);
        const uint64_t wy0 = 256 - static_cast<uint64_t>(fy), wy1 = static_cast<uint64_t>(fy);
        // Vertical weighting lifts each lane to at most 255·65536, which fits in 32 bits; bits
        // 16..23 and 48..55 then hold the low and high channel's result.
        const uint64_t rb = spreadLanes((p00 & kMask) * wx0 + (p10 & kMask) * wx1) * wy0
            + spreadLanes((p01 & kMask) * wx0 + (p11 & kMask) * wx1) * wy1;
        const uint64_t ga = spreadLanes(((p00 >> 8) & kMask) * wx0 + ((p10 >> 8) & kMask) * wx1) * wy0
            + spreadLanes(((p01 >> 8) & kMask) * wx0 + ((p11 >> 8) & kMask) * wx1) * wy1;
        // The truncation after >> 16 matches lerp2d, so both paths give identical bytes.
        out[i] = { static_cast<uint8_t>(rb >> 16), static_cast<uint8_t>(ga >> 16), static_cast<uint8_t>(rb >> 48),
                   OPAQUE_SOURCE ? uint8_t{ 255 } : static_cast<uint8_t>(ga >> 48) };
    }
}

// The vector sampler where no neighbour needs clamping, the packed scalar one
// at the edges.
void samplePackedRun(const CSampleRun& run, int32_t count, CPixel* out, bool opaque, SIMD_LEVEL level)
{
    const SampleRowFn vector = selectSimdSampler(level, opaque);
    int64_t a = 0, b = 0;
    if (vector) {
        int64_t ua, ub, va, vb;
        // Runs whose neighbour index stays in 0..size-2 on both axes need no clamping, which means
        // positions from pixel centre 0 up to, but excluding, centre size-1. A one-pixel side
        // gives an empty range, so everything stays scalar.
        solveRange(run.u, run.du, kHalf, kHalf + (run.width - 1) * kOne, ua, ub);
        solveRange(run.v, run.dv, kHalf, kHalf + (run.height - 1) * kOne, va, vb);
        a = std::clamp<int64_t>(std::max(ua, va), 0, count);
        // b is kept at least a, so the middle part never has a negative length.
        b = std::clamp<int64_t>(std::min(ub, vb), a, count);
    }
    auto scalar = [&](int64_t from, int64_t to) {
        if (from >= to)
            return;
        CSampleRun part = run;
        part.u += from * run.du;
        part.v += from * run.dv;
        const int32_t n = static_cast<int32_t>(to - from);
        opaque ? samplePacked<true>(part, n, out + from) : samplePacked<false>(part, n, out + from);
    };
    // The edge parts before and after the vector part use the packed scalar loop, which clamps.
    scalar(0, a);
    if (a < b)
        vector({ run.base, run.pitch, run.u + a * run.du, run.v + a * run.dv, run.du, run.dv },
               static_cast<int32_t>(b - a), out + a);
    scalar(b, count);
}

size_t rowPitch(const ISurface& s)
{
    // The pitch is measured as the distance between rows 0 and 1. A one-row source only ever reads
    // row 0, so 0 is enough there.
    return s.getHeight() > 1 ? static_cast<size_t>(s.getRow(1) - s.getRow(0)) : 0;
}

} // namespace

void CLayerRaster::sampleGeneric(int64_t u, int64_t v, int32_t count, CPixel* out) const
{
    // The steps are the per-column ones; row placement is already folded into u and v.
    const CSampleRun run{ m_surface->getRow(0), rowPitch(*m_surface), m_u.size, m_v.size, u, v,
                          m_u.stepX, m_v.stepX, m_colorKey };
    // 8-bit and keyed sources use the per-channel sampler. 32-bit sources take the packed path
    // unless reference sampling was asked for.
    if (m_format == ISurface::FORMAT_A8)
        sampleBilinear<FETCH_A8>(run, count, out);
    else if (m_colorKeyMode)
        sampleBilinear<FETCH_KEY>(run, count, out);
    else if (m_referenceSampling)
        m_format == ISurface::FORMAT_X8R8G8B8 ? sampleBilinear<FETCH_X8>(run, count, out)
                                              : sampleBilinear<FETCH_ARGB>(run, count, out);
    else
        samplePackedRun(run, count, out, m_format == ISurface::FORMAT_X8R8G8B8, m_simdLevel);
}

void CLayerRaster::applyMask(int64_t u, int64_t v, int32_t count, CPixel* out) const
{
    // Uses the same positions and weights as the colour sample, and the sampled mask value scales
    // the sampled alpha.
    for (int32_t i = 0; i < count; ++i, u += m_u.stepX, v += m_v.stepX) {
        int32_t ix, fx, iy, fy;
        splitSample(u, ix, fx);
        splitSample(v, iy, fy);
        const int32_t x0 = clampIndex(ix, m_u.size), x1 = clampIndex(ix + 1, m_u.size);
        const uint8_t* r0 = m_mask->getRow(clampIndex(iy, m_v.size));
        const uint8_t* r1 = m_mask->getRow(clampIndex(iy + 1, m_v.size));
        const int32_t m = lerp2d(r0[x0], r0[x1], r1[x0], r1[x1], fx, fy);
        out[i].a = static_cast<uint8_t>(mul255(out[i].a, m));
    }
}

void CLayerRaster::applyFilters(int32_t count, CPixel* out) const
{
    // Filters apply in the order negative, grayscale, colour multiply; a zero multiply colour
    // turns the last one off.
    if (m_negative)
        for (int32_t i = 0; i < count; ++i)
            applyNegative(out[i]);
    if (m_grayscale)
        for (int32_t i = 0; i < count; ++i)
            applyGrayscale(out[i]);
    if (m_colorMultiply != 0)
        for (int32_t i = 0; i < count; ++i)
            applyColorMultiply(out[i], m_colorMultiply);
}

} // namespace velnora::soft
