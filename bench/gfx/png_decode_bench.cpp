// Decoding a 1280x720 RGBA PNG (zlib level 6, no row filter) from a file.
#include "fs/file.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

namespace velnora {
namespace {

// Each pass opens the file and decodes it into a new surface, so the time covers the file read as
// well as the decode.
void BM_PngDecode1280x720(benchmark::State& state)
{
    CSurface picture;
    picture.create(1280, 720, ISurface::FORMAT_A8R8G8B8);
    // Each channel stays within a byte: red is x / 5, which reaches 255 at x = 1279, and the top
    // byte is always 0xff.
    for (int32_t y = 0; y < 720; ++y)
        for (int32_t x = 0; x < 1280; ++x) {
            // smooth gradients with some texture, as pictures have
            const uint32_t v = 0xff000000u | ((x / 5) << 16) | (((y * 3 + x) & 0xff) << 8) | ((x * y >> 7) & 0xff);
            // memcpy stores the value in the machine's byte order, four bytes per pixel.
            std::memcpy(picture.getRow(y) + x * 4, &v, 4);
        }
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "velnora_bench_decode.png";
    // The picture is written once, before timing; a nonzero result counts as failure, as it does
    // for open and load below.
    if (CPng().writeFile(picture, path.string(), 6)) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    CPng png;
    for (auto _ : state) {
        // A new file and surface each pass, so every iteration reopens the file and decodes it
        // from the start.
        CFile file;
        CSurface surface;
        if (file.open(path.string()) || png.load(surface, file)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(surface.getRow(0));
    }
    // The size on disk is read before the file is removed, and is reported as a counter.
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

BENCHMARK(BM_PngDecode1280x720)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velnora
