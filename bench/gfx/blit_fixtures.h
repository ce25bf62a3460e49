#pragma once
// Shared inputs of the blit benchmarks, so that our renderer, memcpy and
// pixman move the same bytes.
#include <cstdint>
#include <cstring>

#include "geometry/matrix2d.h"
#include "gfx/memory_surface.h"

namespace velnora::bench {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int64_t kPixels = int64_t{ kWidth } * kHeight;
// A translated layer: the source is larger and drawn at (-kShiftX, -kShiftY),
// so it covers the target exactly and is read from an offset.
constexpr int32_t kShiftX = 8;
constexpr int32_t kShiftY = 4;

// Gradient colours with varied alpha, so no blitter can skip its work; every
// 97th pixel carries the colour key.
inline constexpr uint32_t kColorKey = 0x123456;

inline uint32_t patternPixel(int32_t x, int32_t y)
{
    if ((x + y * 131) % 97 == 0)
        return 0xff000000u | kColorKey;
    return (static_cast<uint32_t>((x * 7 + y) & 0xff) << 24) | ((x & 0xff) << 16) | ((y & 0xff) << 8)
        | ((x ^ y) & 0xff);
}

inline void fillPattern(CSurface& s, int32_t width, int32_t height, int32_t format)
{
    s.create(width, height, format);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = patternPixel(x, y);
            std::memcpy(s.getRow(y) + x * 4, &v, 4);
        }
}

// Rotated by 10 degrees and scaled by 1.25 about the centre of the screen.
inline CMatrix2D rotatedScaled()
{
    CMatrix2D world = CMatrix2D::translation(kWidth / 2.0f, kHeight / 2.0f);
    world.rotate(10.0f);
    world.scale(1.25f, 1.25f);
    world.translate(-kWidth / 2.0f, -kHeight / 2.0f);
    return world;
}

} // namespace velnora::bench
