#include "gfx/surface_ops.h"

#include <algorithm>
#include <cstring>

namespace velnora {

namespace {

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
                out[x] = static_cast<uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8);
            } else {
                const uint8_t v = in[sx];
                const uint8_t pixel[4] = { v, v, v, 255 };
                std::memcpy(out + x * 4, pixel, 4);
            }
        }
    }
}

} // namespace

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
    if (target.getWidth() <= 0 || source.getWidth() <= 0 || !target.getRow(0) || !source.getRow(0))
        return;
    if (target.getBytesPerPixel() == source.getBytesPerPixel())
        tileSameSize(target, source);
    else
        tileConverted(target, source);
}

} // namespace velnora
