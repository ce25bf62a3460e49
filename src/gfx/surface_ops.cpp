/*
 * Whole-surface pixel operations: tiling one surface over another, bilinear resampling and colour
 * keying. Tiling copies raw rows when bytes per pixel match and converts between grey and colour
 * when they do not. Resampling first halves into temporary surfaces when shrinking by more than
 * half. Every routine reads and writes pixels through getRow.
 */
#include "gfx/surface_ops.h"

#include "gfx/memory_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velnora {

namespace {

// Copies by pitch rather than by width, so a whole source row, including any padding, repeats
// across the target row. Example: a target pitch of 10 and a source pitch of 4 copy 4, 4, then 2
// bytes.
void tileSameSize(ISurface& target, const ISurface& source)
{
    const size_t targetPitch = static_cast<size_t>(target.getPitch());
    const size_t sourcePitch = static_cast<size_t>(source.getPitch());
    for (int32_t y = 0; y < target.getHeight(); ++y) {
        uint8_t* out = target.getRow(y);
        const uint8_t* in = source.getRow(y % source.getHeight());
        for (size_t x = 0; x < targetPitch; x += sourcePitch)
            std::memcpy(out + x, in, std::min(sourcePitch, targetPitch - x));
    }
}

// Only reached when bytes per pixel differ, so one side is 8-bit and the other 32-bit.
void tileConverted(ISurface& target, const ISurface& source)
{
    const bool toGray = target.getFormat() == ISurface::FORMAT_A8;
    for (int32_t y = 0; y < target.getHeight(); ++y) {
        uint8_t* out = target.getRow(y);
        const uint8_t* in = source.getRow(y % source.getHeight());
        for (int32_t x = 0; x < target.getWidth(); ++x) {
            const int32_t sx = x % source.getWidth();
            if (toGray) {
                const uint8_t* p = in + sx * 4;
                // The weights for B, G and R sum to 256, so white gives 255 * 256 >> 8 = 255.
                out[x] = static_cast<uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8);
            } else {
                const uint8_t v = in[sx];
                const uint8_t pixel[4] = { v, v, v, 255 };
                std::memcpy(out + x * 4, pixel, 4);
            }
        }
    }
}

// Positions are still split with >> 16 and the weight taken from bits 8 to 15. A step of one
// source pixel is therefore 65535, one short of the 65536 the shifts treat as a whole pixel.
constexpr int64_t kFixedUnit = 65535;

// One bilinear pass; sizes and formats were checked by the caller.
void scaleBilinear(int32_t targetWidth, int32_t targetHeight, const TRectF& rect, TPointI origin,
                   const ISurface& source, ISurface& target)
{
    const int32_t bpp = source.getBytesPerPixel();
    // Example: a rectangle 100 wide into 50 target pixels gives stepX = trunc(100 * 65535 / 50) =
    // 131070.
    const int64_t stepX = static_cast<int64_t>(std::trunc(rect.width * static_cast<double>(kFixedUnit) / targetWidth));
    const int64_t stepY
        = static_cast<int64_t>(std::trunc(rect.height * static_cast<double>(kFixedUnit) / targetHeight));
    const int64_t startX = static_cast<int64_t>(std::trunc(rect.left * static_cast<double>(kFixedUnit)));
    const int64_t startY = static_cast<int64_t>(std::trunc(rect.top * static_cast<double>(kFixedUnit)));
    const int64_t lastColumn = source.getWidth() - 1;
    const int64_t lastRow = source.getHeight() - 1;
    // Only the part of the target area that lies inside the target surface.
    const int32_t x0 = std::max(0, -origin.x);
    const int32_t x1 = std::min(targetWidth, target.getWidth() - origin.x);
    const int32_t y0 = std::max(0, -origin.y);
    const int32_t y1 = std::min(targetHeight, target.getHeight() - origin.y);
    for (int32_t y = y0; y < y1; ++y) {
        const int64_t fy = startY + y * stepY;
        // Clamping makes positions past either edge reuse the edge row; `below` is the next row
        // for the vertical blend.
        const int64_t row = std::clamp<int64_t>(fy >> 16, 0, lastRow);
        const int64_t below = std::clamp<int64_t>((fy >> 16) + 1, 0, lastRow);
        // Example: fy = 0x18000 gives row 1, below 2 and wy 128.
        const uint32_t wy = static_cast<uint32_t>((fy >> 8) & 0xff);
        const uint8_t* top = source.getRow(static_cast<int32_t>(row));
        const uint8_t* bottom = source.getRow(static_cast<int32_t>(below));
        uint8_t* out = target.getRow(origin.y + y);
        if (!top || !bottom || !out)
            continue;
        // `out` now points at the area's origin; x starts at x0, so the written column is never
        // left of column 0.
        out += static_cast<size_t>(origin.x) * bpp;
        for (int32_t x = x0; x < x1; ++x) {
            const int64_t fx = startX + x * stepX;
            const int64_t column = std::clamp<int64_t>(fx >> 16, 0, lastColumn);
            const int64_t right = std::clamp<int64_t>((fx >> 16) + 1, 0, lastColumn);
            const uint32_t wx = static_cast<uint32_t>((fx >> 8) & 0xff);
            const uint8_t* p00 = top + column * bpp;
            const uint8_t* p01 = top + right * bpp;
            const uint8_t* p10 = bottom + column * bpp;
            const uint8_t* p11 = bottom + right * bpp;
            uint8_t* q = out + static_cast<size_t>(x) * bpp;
            for (int32_t c = 0; c < bpp; ++c) {
                // Horizontal then vertical blends use 8-bit weights that sum to 256, so equal
                // inputs come back unchanged.
                const uint32_t upper = (p00[c] * (256 - wx) + p01[c] * wx) >> 8;
                const uint32_t lower = (p10[c] * (256 - wx) + p11[c] * wx) >> 8;
                q[c] = static_cast<uint8_t>((upper * (256 - wy) + lower * wy) >> 8);
            }
        }
    }
}

} // namespace

void scaleSurface(int32_t targetWidth, int32_t targetHeight, const TRectF& sourceRect, TPointI targetOrigin,
                  const ISurface& source, ISurface& target)
{
    if (!(sourceRect.width > 0.0f) || !(sourceRect.height > 0.0f) || targetWidth < 1 || targetHeight < 1)
        return;
    if (source.getWidth() < 1 || source.getHeight() < 1 || source.getBytesPerPixel() != target.getBytesPerPixel())
        return;
    // Shrinking past half resamples into a half-size copy (rounded up) and recurses from it.
    // Example: 400 wide into 90 goes 400, 200, 100, 90 when the heights shrink alike.
    if (targetWidth < sourceRect.width * 0.5f || targetHeight < sourceRect.height * 0.5f) {
        const double halfWidth = std::ceil(sourceRect.width * 0.5);
        const double halfHeight = std::ceil(sourceRect.height * 0.5);
        CSurface half;
        // The copy takes the source's format, so bytes per pixel still match in both recursive
        // calls. An oversized or failed copy leaves the target untouched.
        if (halfWidth > CSurface::kMaxSide || halfHeight > CSurface::kMaxSide
            || half.create(static_cast<int32_t>(halfWidth), static_cast<int32_t>(halfHeight), source.getFormat()))
            return;
        scaleSurface(half.getWidth(), half.getHeight(), sourceRect, TPointI(0, 0), source, half);
        scaleSurface(targetWidth, targetHeight,
                     TRectF(0.0f, 0.0f, static_cast<float>(half.getWidth()), static_cast<float>(half.getHeight())),
                     targetOrigin, half, target);
        return;
    }
    scaleBilinear(targetWidth, targetHeight, sourceRect, targetOrigin, source, target);
}

// The result goes into the alpha byte, so only A8R8G8B8 is accepted. Bytes B, G and R are compared
// with the low 24 bits of rgb.
bool applyColorKey(ISurface& surface, uint32_t rgb)
{
    if (surface.getFormat() != ISurface::FORMAT_A8R8G8B8)
        return true;
    surface.lock();
    for (int32_t y = 0; y < surface.getHeight(); ++y) {
        uint8_t* p = surface.getRow(y);
        for (int32_t x = 0; x < surface.getWidth(); ++x, p += 4) {
            const uint32_t color = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
            p[3] = color == (rgb & 0xffffffu) ? 0 : 255;
        }
    }
    return false;
}

void tileSurface(ISurface& target, const ISurface& source)
{
    // A null row 0 also covers a zero height, which keeps the helpers' row and column modulo from
    // dividing by zero.
    if (target.getWidth() <= 0 || source.getWidth() <= 0 || !target.getRow(0) || !source.getRow(0))
        return;
    if (target.getBytesPerPixel() == source.getBytesPerPixel())
        tileSameSize(target, source);
    else
        tileConverted(target, source);
}

} // namespace velnora
