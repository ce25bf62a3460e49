// pixman compositing the operations of software_blit_bench.cpp on the same
// pixels: OVER, ADD, MULTIPLY and SCREEN of a 1280x720 source onto an opaque
// target, one for one from an offset or rotated and scaled with bilinear
// filtering. pixman works on premultiplied colour, so the alpha source is
// premultiplied first; the cost per pixel does not depend on it. Colour key
// has no pixman counterpart. Built only where pkg-config finds pixman-1.
#include "blit_fixtures.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace velnora::bench {
namespace {

struct CPixmanCase {
    pixman_op_t op;
    bool opaque;
    bool rotated;
};

uint32_t premultiply(uint32_t v)
{
    const uint32_t a = v >> 24;
    auto channel = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (channel((v >> 16) & 0xff) << 16) | (channel((v >> 8) & 0xff) << 8) | channel(v & 0xff);
}

// pixman maps target positions into the source: the inverse of the world matrix.
bool setInverse(pixman_image_t* image, const CMatrix2D& world)
{
    pixman_f_transform forward;
    pixman_f_transform_init_identity(&forward);
    forward.m[0][0] = world.a;
    forward.m[0][1] = world.b;
    forward.m[0][2] = world.tx;
    forward.m[1][0] = world.c;
    forward.m[1][1] = world.d;
    forward.m[1][2] = world.ty;
    pixman_f_transform inverse;
    pixman_transform fixed;
    if (!pixman_f_transform_invert(&inverse, &forward)
        || !pixman_transform_from_pixman_f_transform(&fixed, &inverse))
        return false;
    return pixman_image_set_transform(image, &fixed)
        && pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
}

void composite(benchmark::State& state, CPixmanCase c)
{
    const int32_t sw = kWidth + 2 * kShiftX, sh = kHeight + 2 * kShiftY;
    std::vector<uint32_t> sourceBits(static_cast<size_t>(sw) * sh);
    std::vector<uint32_t> targetBits(static_cast<size_t>(kPixels), 0xff336699u);
    for (int32_t y = 0; y < sh; ++y)
        for (int32_t x = 0; x < sw; ++x) {
            const uint32_t v = patternPixel(x, y);
            sourceBits[static_cast<size_t>(y) * sw + x] = c.opaque ? v | 0xff000000u : premultiply(v);
        }
    pixman_image_t* source = pixman_image_create_bits(c.opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, sw, sh,
                                                      sourceBits.data(), sw * 4);
    pixman_image_t* target
        = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, targetBits.data(), kWidth * 4);
    if (c.rotated && !setInverse(source, rotatedScaled()))
        state.SkipWithError("transform refused");
    const int32_t offset = c.rotated ? 0 : 1;
    for (auto _ : state) {
        pixman_image_composite32(c.op, source, nullptr, target, offset * kShiftX, offset * kShiftY, 0, 0, 0, 0, kWidth,
                                 kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(source);
    pixman_image_unref(target);
    state.counters["Mpx"] = benchmark::Counter(static_cast<double>(kPixels) * 1e-6
                                                     * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

const bool registeredPixman = [] {
    const std::array<std::pair<pixman_op_t, const char*>, 4> ops{ { { PIXMAN_OP_OVER, "over" },
                                                                   { PIXMAN_OP_ADD, "add" },
                                                                   { PIXMAN_OP_MULTIPLY, "multiply" },
                                                                   { PIXMAN_OP_SCREEN, "screen" } } };
    for (bool rotated : { false, true })
        for (const auto& [op, opName] : ops)
            for (bool opaque : { true, false }) {
                const std::string name = std::string("Pixman/") + opName + (opaque ? "/opaque" : "/alpha")
                    + (rotated ? "/rotated" : "/translated");
                benchmark::RegisterBenchmark(name.c_str(), composite, CPixmanCase{ op, opaque, rotated })
                    ->Unit(benchmark::kMillisecond);
            }
    return true;
}();

} // namespace
} // namespace velnora::bench
