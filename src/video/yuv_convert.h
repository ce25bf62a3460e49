#pragma once
// Full-range (JFIF) YCbCr to BGRA rows for the video layers, without
// expanding the 16..235 video range. The vector path gives exactly the
// integer formulas of convertPixel for every input.
#include <cstdint>

namespace velnora::video {

struct CPixelBGRA {
    uint8_t b, g, r, a;
};

// R = Y + ((91881 (Cr-128) + 32768) >> 16),
// G = Y + ((-22553 (Cb-128) - 46802 (Cr-128) + 32768) >> 16),
// B = Y + ((116130 (Cb-128) + 32768) >> 16), each clamped to 0..255.
inline CPixelBGRA convertPixel(int32_t y, int32_t cb, int32_t cr, uint8_t alpha)
{
    auto clamp = [](int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    const int32_t r = y + ((91881 * (cr - 128) + 32768) >> 16);
    const int32_t g = y + ((-22553 * (cb - 128) - 46802 * (cr - 128) + 32768) >> 16);
    const int32_t b = y + ((116130 * (cb - 128) + 32768) >> 16);
    return { clamp(b), clamp(g), clamp(r), alpha };
}

// One output row of `width` pixels (4 bytes each, B G R A). `cb` and `cr`
// hold one sample per pixel (`chromaShift` 0) or per two pixels (1, the
// 4:2:0 and 4:2:2 rows). `alpha` gives A per pixel, or null for 255.
void convertRow(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* alpha,
                int32_t width, int32_t chromaShift);

// The 128-bit form alone (the scalar one without SSE2), which convertRow
// uses for what the AVX2 form leaves and on processors without AVX2.
void convertRowSse2(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* alpha,
                    int32_t width, int32_t chromaShift);

// The same one pixel at a time, the reference the vector path is held to.
void convertRowScalar(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* alpha,
                      int32_t width, int32_t chromaShift);

} // namespace velnora::video
