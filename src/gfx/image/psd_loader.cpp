/*
 * Decodes the merged image of a PSD file into a surface with four bytes per pixel. load validates
 * the 26-byte header and skips the three length-prefixed sections before the image data. It then
 * checks the remaining bytes against the smallest size the declared image could take and reads
 * them all into memory. decodeImage writes each channel plane into its byte of the B, G, R, A
 * pixels, either raw or PackBits-unpacked. finishAlpha then makes alpha opaque or undoes a white
 * matte, and the edges are extended.
 */
#include "gfx/image/psd_loader.h"

#include <algorithm>
#include <new>
#include <vector>

#include "gfx/memory_surface.h"

namespace velnora {

namespace {

// Byte of the B, G, R, A pixel that channel c (R, G, B, A) goes to.
constexpr int32_t kChannelByte[4] = { 2, 1, 0, 3 };

uint32_t be32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16)
        | (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

uint16_t be16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Skips a section given as a 4-byte length and that many bytes. True on failure.
bool skipSection(CFile& file, int64_t fileSize)
{
    uint8_t length[4];
    if (file.read(length, 4) != 4)
        return true;
    // A length that runs past the end of the file fails here rather than at a later read.
    const int64_t end = file.tell() + be32(length);
    return end > fileSize || file.seek(end, CFile::ORIGIN_START) != 0;
}

// One PackBits row into every fourth byte of `out`. True unless the row is
// exactly `width` pixels made from exactly the given bytes.
bool unpackRow(std::span<const uint8_t> in, uint8_t* out, int32_t width)
{
    size_t i = 0;
    int32_t x = 0;
    while (i < in.size()) {
        const uint8_t h = in[i++];
        // A header below 128 copies the next h + 1 bytes literally, and one above 128 repeats the
        // next byte 257 - h times; for example 0xFE 0x07 gives three 7s. A header of exactly 128
        // is skipped.
        if (h < 128) {
            const int32_t n = h + 1;
            if (x + n > width || i + n > in.size())
                return true;
            for (int32_t k = 0; k < n; ++k)
                out[(x++) * 4] = in[i++];
        } else if (h > 128) {
            const int32_t n = 257 - h;
            if (x + n > width || i >= in.size())
                return true;
            const uint8_t value = in[i++];
            for (int32_t k = 0; k < n; ++k)
                out[(x++) * 4] = value;
        }
    }
    return x != width;
}

bool decodeRaw(ISurface& surface, int32_t channels, std::span<const uint8_t> data)
{
    const size_t w = static_cast<size_t>(surface.getWidth()), h = static_cast<size_t>(surface.getHeight());
    // Divided rather than multiplied so a large image cannot overflow. The data needs one byte per
    // channel per pixel, and extra bytes are ignored.
    if (data.size() / channels / h < w)
        return true;
    const uint8_t* in = data.data();
    // Channels are stored as whole planes, with all rows of one channel before the next.
    for (int32_t c = 0; c < channels; ++c)
        for (size_t y = 0; y < h; ++y) {
            uint8_t* out = surface.getRow(static_cast<int32_t>(y)) + kChannelByte[c];
            for (size_t x = 0; x < w; ++x)
                out[x * 4] = *in++;
        }
    return false;
}

bool decodePackBits(ISurface& surface, int32_t channels, std::span<const uint8_t> data)
{
    const int32_t w = surface.getWidth(), h = surface.getHeight();
    const size_t rows = static_cast<size_t>(channels) * h;
    // Compressed data starts with a two-byte big-endian byte count for every row of every channel
    // plane.
    if (data.size() < rows * 2)
        return true;
    size_t offset = rows * 2;
    for (size_t r = 0; r < rows; ++r) {
        const size_t count = be16(data.data() + r * 2);
        if (count > data.size() - offset)
            return true;
        const int32_t c = static_cast<int32_t>(r / h), y = static_cast<int32_t>(r % h);
        if (unpackRow(data.subspan(offset, count), surface.getRow(y) + kChannelByte[c], w))
            return true;
        offset += count;
    }
    return false;
}

// The fewest bytes image data of this size can take, so that a huge declared
// size with little data fails before anything is allocated.
uint64_t minimumDataSize(uint32_t width, uint32_t height, int32_t channels, int32_t compression)
{
    const uint64_t rows = static_cast<uint64_t>(channels) * height;
    if (compression == 0)
        return rows * width;
    // Each row needs its count entry plus at least two bytes per 128 pixels. Width 300 needs three
    // runs, so 6 bytes, making 8 per row.
    return rows * 2 + rows * 2 * ((width + 127) / 128); // a repeat run covers at most 128 pixels
}

} // namespace

void CPsdLoader::getExtensions(std::vector<std::string>& extensions) const
{
    extensions.insert(extensions.end(), { "psd", "PSD" });
}

bool CPsdLoader::load(ISurface& surface, CFile& file)
{
    uint8_t header[26];
    const int64_t fileSize = file.size();
    if (fileSize < 0 || file.read(header, sizeof header) != sizeof header)
        return true;
    // Fields sit at fixed offsets: channels at 12, height 14, width 18, depth 22, colour mode 24.
    // Only depth 8, mode 3, and three or four channels are accepted.
    const int32_t channels = be16(header + 12);
    const uint32_t height = be32(header + 14), width = be32(header + 18);
    if (std::string_view(reinterpret_cast<const char*>(header), 4) != "8BPS" || (channels != 3 && channels != 4)
        || be16(header + 22) != 8 || be16(header + 24) != 3)
        return true;
    if (width == 0 || height == 0 || width > CSurface::kMaxSide || height > CSurface::kMaxSide)
        return true;
    for (int32_t section = 0; section < 3; ++section)
        if (skipSection(file, fileSize))
            return true;
    uint8_t compressionBytes[2];
    if (file.read(compressionBytes, 2) != 2)
        return true;
    const int32_t compression = be16(compressionBytes);
    if (compression != 0 && compression != 1)
        return true;
    // Everything after the compression field is treated as image data. The minimum size check
    // keeps a huge declared size from causing an allocation.
    const int64_t rest = fileSize - file.tell();
    if (rest < 0 || static_cast<uint64_t>(rest) < minimumDataSize(width, height, channels, compression))
        return true;
    std::vector<uint8_t> data;
    try {
        data.resize(static_cast<size_t>(rest));
    } catch (const std::bad_alloc&) {
        return true;
    }
    if (file.read(data.data(), data.size()) != data.size())
        return true;
    if (surface.create(static_cast<int32_t>(width), static_cast<int32_t>(height),
                       channels == 3 ? ISurface::FORMAT_X8R8G8B8 : ISurface::FORMAT_A8R8G8B8))
        return true;
    surface.lock();
    return decodeImage(surface, channels, compression, data);
}

bool CPsdLoader::decodeImage(ISurface& surface, int32_t channels, int32_t compression,
                             std::span<const uint8_t> data) const
{
    const bool failed
        = compression == 0 ? decodeRaw(surface, channels, data) : decodePackBits(surface, channels, data);
    if (failed)
        return true;
    finishAlpha(surface, channels);
    surface.extendEdges();
    return false;
}

void CPsdLoader::finishAlpha(ISurface& surface, int32_t channels) const
{
    const int32_t w = surface.getWidth(), h = surface.getHeight();
    bool anyAlpha = false;
    // The scan stops at the first nonzero alpha; with three channels it does not run at all.
    for (int32_t y = 0; y < h && channels == 4 && !anyAlpha; ++y)
        for (int32_t x = 0; x < w && !anyAlpha; ++x)
            anyAlpha = surface.getRow(y)[x * 4 + 3] != 0;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = surface.getRow(y);
        for (int32_t x = 0; x < w; ++x, p += 4) {
            if (!anyAlpha) {
                p[3] = 255; // three channels, or an alpha channel left empty
                continue;
            }
            const int32_t a = p[3];
            // Fully transparent and fully opaque pixels keep their colour.
            if (!m_removeWhiteMatte || a == 0 || a == 255)
                continue;
            for (int32_t c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::clamp(255 + (p[c] - 255) * 256 / a, 0, 255));
        }
    }
}

} // namespace velnora
