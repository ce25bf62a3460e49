/*
 * Produces PNG, JPEG and PSD byte strings in memory, so decoder tests can feed in files that the
 * code under test did not write. makePng drives libpng with a write callback that appends to a
 * std::string. makeJpeg uses libjpeg's memory destination and copies its malloc'd buffer out.
 * makePsd writes the header and sections by hand with the big-endian helpers, and packs rows with
 * PackBits when compression is not 0. Each function returns the whole file and keeps no state
 * between calls.
 */
#include "image_fixtures.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

namespace velnora::test {

namespace {

// libpng write callback: the io pointer is the std::string registered in makePng, so every piece
// libpng emits is appended to it in order.
void appendPng(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Output goes straight into a string, so there is nothing to flush.
void noFlush(png_structp) { }

// Writes v most significant byte first, so 0x01020304 becomes 01 02 03 04.
void be32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xff);
}

void be16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v & 0xff);
}

// PackBits: runs of 3 or more equal bytes repeat, the rest are literals.
std::string packBits(const uint8_t* row, size_t width)
{
    std::string out;
    size_t i = 0;
    while (i < width) {
        size_t run = 1;
        // run counts equal bytes starting at i and is capped at 128, so its header fits in one
        // signed byte.
        while (i + run < width && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            // A repeat header is one minus the count, as a signed byte: run 5 gives 252 (-4), and
            // run 128 gives 129 (-127).
            out += static_cast<char>(257 - run);
            out += static_cast<char>(row[i]);
            i += run;
            continue;
        }
        size_t n = 0;
        // A literal stretch stops before any spot where three equal bytes begin, so the next pass
        // can emit those as a run. It is also capped at 128. Example: the row 7 7 7 1 2 gives FE
        // 07, then 01 01 02.
        while (i + n < width && n < 128
               && !(i + n + 2 < width && row[i + n] == row[i + n + 1] && row[i + n] == row[i + n + 2]))
            ++n;
        out += static_cast<char>(n - 1);
        out.append(reinterpret_cast<const char*>(row + i), n);
        i += n;
    }
    return out;
}

} // namespace

std::string makePng(const CPngSpec& spec)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to this point, and the fixture turns that into an
    // exception.
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("libpng failed in the fixture");
    png_set_write_fn(png, &out, appendPng, noFlush);
    // Adam7 interlacing only changes the file layout; the pixels are still supplied as whole rows
    // below.
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(spec.palette.data()),
                     static_cast<int>(spec.palette.size() / 3));
    if (!spec.trns.empty())
        png_set_tRNS(png, info, spec.trns.data(), static_cast<int>(spec.trns.size()), nullptr);
    std::vector<png_text> texts;
    for (const auto& [key, text] : spec.texts) {
        png_text t{};
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        // key and text point into spec's strings, which are still alive when png_set_text runs
        // below.
        t.key = const_cast<char*>(key.c_str());
        t.text = const_cast<char*>(text.c_str());
        texts.push_back(t);
    }
    if (!texts.empty())
        png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    // The row size comes from libpng after the header is set, so spec.pixels must hold height
    // times this many bytes in PNG's packed layout; for example, a 2-pixel 1-bit grey row is one
    // byte.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.pixels.data() + y * rowBytes));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string makeJpeg(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer itself and sets buffer and size when compression
    // finishes.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    // in_color_space must be set before jpeg_set_defaults, which derives the other settings from
    // it.
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        // pixels is read as interleaved rows of width * components bytes, one scanline per call.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    // The memory destination's buffer is released with free, after its bytes have been copied into
    // out.
    std::free(buffer);
    return out;
}

std::string makePsd(uint32_t width, uint32_t height, const std::vector<std::vector<uint8_t>>& channels,
                    int compression, uint16_t depth, uint16_t mode)
{
    // The header holds the signature, version 1, six reserved bytes, the channel count, height,
    // width, depth and colour mode, so height starts at byte 14 and width at byte 18.
    std::string out = "8BPS";
    be16(out, 1);
    out.append(6, '\0');
    be16(out, static_cast<uint16_t>(channels.size()));
    be32(out, height);
    be32(out, width);
    be16(out, depth);
    be16(out, mode);
    be32(out, 0);     // colour mode data
    be32(out, 4);     // image resources, skipped whatever they hold
    out += "junk";
    be32(out, 0);     // layers and masks
    be16(out, static_cast<uint16_t>(compression));
    // Raw data is each channel's plane in turn, width * height bytes each, with no row counts.
    if (compression == 0) {
        for (const auto& plane : channels)
            out.append(reinterpret_cast<const char*>(plane.data()), plane.size());
        return out;
    }
    // PackBits data starts with a two-byte count for every row of every channel, channel by
    // channel, followed by the packed rows in that same order.
    std::string counts, data;
    for (const auto& plane : channels)
        for (uint32_t y = 0; y < height; ++y) {
            const std::string row = packBits(plane.data() + y * width, width);
            be16(counts, static_cast<uint16_t>(row.size()));
            data += row;
        }
    return out + counts + data;
}

} // namespace velnora::test
