// Decoding a 1280x720 picture from a file, PNG (RGBA, zlib level 6, no row
// filter) and JPEG (quality 90, 4:2:0), through our loaders and through each
// library's own decode loop on the same file: libpng's simplified API and a
// plain libjpeg scanline loop. Ours should cost no more than theirs.
#include "fs/file_context.h"
#include "fs/file.h"
#include "gfx/image/jpg.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

namespace velnora {
namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

// Smooth gradients with some texture, as pictures have.
void paint(CSurface& picture)
{
    picture.create(kWidth, kHeight, ISurface::FORMAT_A8R8G8B8);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            // Red is x / 5, at most 1279 / 5 = 255, so it never spills into the alpha byte; green
            // and blue wrap at 256.
            const uint32_t v = 0xff000000u | ((x / 5) << 16) | (((y * 3 + x) & 0xff) << 8) | ((x * y >> 7) & 0xff);
            // Copies the 32-bit value in the machine's byte order.
            std::memcpy(picture.getRow(y) + x * 4, &v, 4);
        }
}

std::filesystem::path benchFile(const char* name)
{
    // Fixed names, so the two PNG benchmarks and the two JPEG ones each reuse one file and remove
    // it when done.
    return std::filesystem::temp_directory_path() / name;
}

std::filesystem::path writePng()
{
    CSurface picture;
    paint(picture);
    const std::filesystem::path path = benchFile("velnora_bench_decode.png");
    // A true result from writeFile is taken as failure and yields an empty path, which
    // decodeWithLoader reports as a skip.
    return CPng().writeFile(picture, path.string(), 6) ? std::filesystem::path() : path;
}

std::filesystem::path writeJpeg()
{
    CSurface picture;
    paint(picture);
    const std::filesystem::path path = benchFile("velnora_bench_decode.jpg");
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file)
        return {};
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // With libjpeg's standard error manager a fatal error ends the process instead of returning
    // here.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    // in_color_space must be set before jpeg_set_defaults, which reads it to choose its defaults.
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline-compatible values.
    jpeg_set_quality(&info, 90, TRUE);
    // TRUE writes a complete file, tables included.
    jpeg_start_compress(&info, TRUE);
    // One 1280-pixel RGB row, refilled for every scanline.
    std::vector<uint8_t> rgb(kWidth * 3);
    while (info.next_scanline < info.image_height) {
        const uint8_t* in = picture.getRow(static_cast<int32_t>(info.next_scanline));
        for (int32_t x = 0; x < kWidth; ++x) {
            // Bytes 2, 1 and 0 of each pixel become red, green and blue: the order a little-endian
            // 0xAARRGGBB value leaves in memory.
            rgb[x * 3] = in[x * 4 + 2];
            rgb[x * 3 + 1] = in[x * 4 + 1];
            rgb[x * 3 + 2] = in[x * 4];
        }
        JSAMPROW row = rgb.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return path;
}

template <class LOADER>
void decodeWithLoader(benchmark::State& state, const std::filesystem::path& path)
{
    if (path.empty()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    // One loader serves every iteration; each iteration opens the file anew and decodes into an
    // empty surface.
    LOADER loader;
    const auto files = std::make_shared<CFileContext>();
    for (auto _ : state) {
        CFile file(files);
        CSurface surface;
        // A true result from open or load counts as failure and stops the loop.
        if (file.open(path.string()) || loader.load(surface, file)) {
            state.SkipWithError("decode failed");
            break;
        }
        // Touching the first row keeps the decode from being optimised away.
        benchmark::DoNotOptimize(surface.getRow(0));
    }
    // Reports the size of the compressed file, taken after the loop.
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BM_PngDecodeLoader(benchmark::State& state)
{
    const std::filesystem::path path = writePng();
    decodeWithLoader<CPng>(state, path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_PngDecodeLoader)->Unit(benchmark::kMillisecond);

void BM_PngDecodeLibpngSimplified(benchmark::State& state)
{
    const std::filesystem::path path = writePng();
    for (auto _ : state) {
        png_image image;
        // The simplified API needs the structure zeroed with only version set before reading
        // begins.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.string().c_str())) {
            state.SkipWithError("libpng refused the file");
            break;
        }
        // Set after the header is read, this asks for four bytes per pixel in B, G, R, A order;
        // PNG_IMAGE_SIZE then gives 1280 * 720 * 4 = 3,686,400 bytes.
        image.format = PNG_FORMAT_BGRA;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        // A row stride of 0 lets libpng use tightly packed rows of width times four bytes.
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
            state.SkipWithError("libpng decode failed");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_PngDecodeLibpngSimplified)->Unit(benchmark::kMillisecond);

void BM_JpegDecodeLoader(benchmark::State& state)
{
    const std::filesystem::path path = writeJpeg();
    decodeWithLoader<CJpg>(state, path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_JpegDecodeLoader)->Unit(benchmark::kMillisecond);

void BM_JpegDecodeLibjpegLoop(benchmark::State& state)
{
    const std::filesystem::path path = writeJpeg();
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.string().c_str(), "rb");
        if (!file) {
            state.SkipWithError("cannot open the picture");
            break;
        }
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
#ifdef JCS_EXTENSIONS
        info.out_color_space = JCS_EXT_BGRX;
#endif
        jpeg_start_decompress(&info);
        // Taken from output_components so the buffer fits either output: 1280 * 4 bytes per row
        // with BGRX, 1280 * 3 without.
        const size_t pitch = static_cast<size_t>(info.output_width) * info.output_components;
        std::vector<uint8_t> pixels(pitch * info.output_height);
        while (info.output_scanline < info.output_height) {
            // Each row is written at its scanline's offset within the one buffer.
            JSAMPROW row = pixels.data() + info.output_scanline * pitch;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.data());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_JpegDecodeLibjpegLoop)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velnora
