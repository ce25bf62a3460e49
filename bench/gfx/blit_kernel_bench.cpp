// The row blitters alone, without sampling: 720 rows of 1280 pixels from a
// source buffer onto an opaque target, per kind and vector level. These are
// the kernels the SSE2 and AVX2 builds share.
#include "gfx/soft/blitters.h"
#include "gfx/soft/blitters_simd.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace velnora::soft {
namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

// Picks which row blitter to run and at which vector level.
struct CKernelCase {
    int32_t mode;
    bool opaqueSource;
    int32_t alpha;
    SIMD_LEVEL level;
};

void kernel(benchmark::State& state, CKernelCase c)
{
    // Only alpha 255 selects the full-strength variant; the faded kinds pass 128.
    const bool full = c.alpha == 255;
    BlitRowFn blit = c.level == SIMD_SCALAR ? selectBlitter(1, c.mode, c.opaqueSource, full)
                                            : selectSimdBlitter(c.level, 1, c.mode, c.opaqueSource, full);
    // A level above what this processor supports is skipped even when the kernel exists, so it is
    // never called.
    if (!blit || c.level > detectSimdLevel()) {
        state.SkipWithError("no such kernel here");
        return;
    }
    // Both buffers hold 1280 x 720 = 921,600 pixels.
    std::vector<CPixel> source(static_cast<size_t>(kWidth) * kHeight), target(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const uint32_t x = static_cast<uint32_t>(i % kWidth), y = static_cast<uint32_t>(i / kWidth);
        // Channels vary with position and are cut to 8 bits; x = 300, y = 2 gives x ^ y = 302,
        // stored as 46.
        source[i] = { static_cast<uint8_t>(x ^ y), static_cast<uint8_t>(y), static_cast<uint8_t>(x),
                      static_cast<uint8_t>(x * 7 + y) };
        // Every target pixel starts with the same colour and a last byte of 0xff.
        target[i] = { 0x99, 0x66, 0x33, 0xff };
    }
    for (auto _ : state) {
        for (int32_t y = 0; y < kHeight; ++y)
            blit(target.data() + y * kWidth, source.data() + y * kWidth, kWidth, c.alpha);
        // Makes the target writes count as observable so the loop is not removed.
        benchmark::ClobberMemory();
    }
    // 0.9216 million pixels per iteration; kIsRate divides the total by elapsed time, giving
    // millions of pixels per second.
    state.counters["Mpx"] = benchmark::Counter(1e-6 * kWidth * kHeight * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

// Runs during static initialisation, registering 8 kinds times 3 levels = 24 benchmarks before
// main starts.
const bool registeredKernels = [] {
    struct CKind {
        const char* name;
        int32_t mode;
        bool opaqueSource;
        int32_t alpha;
    };
    const std::array<CKind, 8> kinds{ { { "normal_alpha", 0, false, 255 },
                                        { "normal_alpha_faded", 0, false, 128 },
                                        { "add_alpha", 1, false, 255 },
                                        { "multiply_alpha", 2, false, 255 },
                                        { "screen_alpha", 4, false, 255 },
                                        { "normal_opaque", 0, true, 255 },
                                        { "normal_opaque_faded", 0, true, 128 },
                                        { "screen_opaque", 4, true, 255 } } };
    for (const CKind& k : kinds)
        for (SIMD_LEVEL level : { SIMD_SCALAR, SIMD_SSE2, SIMD_AVX2 }) {
            // Names take the form "Kernel/screen_opaque/avx2".
            const std::string name = std::string("Kernel/") + k.name + "/"
                + (level == SIMD_AVX2 ? "avx2" : level == SIMD_SSE2 ? "sse2" : "scalar");
            benchmark::RegisterBenchmark(name.c_str(), kernel, CKernelCase{ k.mode, k.opaqueSource, k.alpha, level })
                ->Unit(benchmark::kMillisecond);
        }
    return true;
}();

} // namespace
} // namespace velnora::soft
