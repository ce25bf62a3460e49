/*
 * Decodes a PNG stream into a surface through libpng, reading either straight from the file or
 * from a copy of the rest of the file held in memory. load checks the signature and IHDR type,
 * then decode sets up the read struct, bounds image sides and chunk allocations, and calls
 * readHeader and readRows. Each of those two holds the setjmp that onError jumps back to.
 * readHeader chooses transforms that turn each supported colour type into a surface format with
 * bytes in B, G, R order, and decode refuses images whose raw size the file could not hold.
 */
#include "gfx/image/png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "fs/file_system.h"
#include "gfx/memory_surface.h"

// libpng reports errors by longjmp. Every function that calls setjmp below
// holds only trivially destructible locals, and the C++ objects of a load live
// in the callers, so no destructor is ever skipped.

namespace velnora {

namespace {

constexpr uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

// Input for readData: with data set, bytes come from that buffer at position; otherwise they come
// straight from file.
struct CPngSource {
    CFile* file = nullptr;
    const uint8_t* data = nullptr; // when the file was read whole
    size_t size = 0;
    size_t position = 0;
};

// Every libpng error ends here, including the short reads raised in readData. It jumps back to the
// setjmp in readHeader or readRows, which then report failure.
[[noreturn]] void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings are ignored, so only errors stop a decode.
void onWarning(png_structp, png_const_charp) { }

void readData(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<CPngSource*>(png_get_io_ptr(png));
    if (source->data) {
        // Compared against the remainder so that position plus length cannot overflow; each copy
        // advances position by at most that remainder.
        if (length > source->size - source->position)
            png_error(png, "short read");
        std::memcpy(out, source->data + source->position, length);
        source->position += length;
        return;
    }
    if (source->file->read(out, length) != length)
        png_error(png, "short read");
}

struct CPngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int32_t format = 0;
    int32_t passes = 1;
    size_t rowBytes = 0;
    // Includes one filter byte per row on top of the packed pixel bits; decode uses it only for
    // the inflate ratio check.
    uint64_t rawBytes = 0; // decompressed size of the image data
};

// Picks the transformations for the colour type. False when unsupported.
bool chooseTransforms(png_structp png, png_infop info, int colorType, int bitDepth, CPngHeader& header)
{
    // These transforms apply to the rows read later: 16-bit samples become 8-bit, and colour comes
    // out as B, G, R so the bytes line up with the surface formats.
    png_set_bgr(png);
    if (bitDepth == 16)
        png_set_scale_16(png);
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        header.format = ISurface::FORMAT_A8;
        return true;
    case PNG_COLOR_TYPE_RGB:
        // Adds an opaque 0xff byte after each pixel, so three-byte RGB fills four-byte X8R8G8B8
        // pixels.
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        header.format = ISurface::FORMAT_X8R8G8B8;
        return true;
    case PNG_COLOR_TYPE_PALETTE:
        png_set_palette_to_rgb(png);
        // A tRNS chunk gives palette entries transparency, which needs a real alpha channel;
        // without it the pixels are padded like RGB.
        if (png_get_valid(png, info, PNG_INFO_tRNS)) {
            png_set_tRNS_to_alpha(png);
            header.format = ISurface::FORMAT_A8R8G8B8;
        } else {
            png_set_filler(png, 0xff, PNG_FILLER_AFTER);
            header.format = ISurface::FORMAT_X8R8G8B8;
        }
        return true;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        // Gray plus alpha becomes four bytes per pixel, with the gray value repeated into all
        // three colour bytes.
        png_set_gray_to_rgb(png);
        header.format = ISurface::FORMAT_A8R8G8B8;
        return true;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        header.format = ISurface::FORMAT_A8R8G8B8;
        return true;
    default:
        return false;
    }
}

// True on failure.
bool readHeader(png_structp png, png_infop info, CPngHeader* header)
{
    // onError lands here, so the function returns failure before any later field is trusted.
    if (setjmp(png_jmpbuf(png)))
        return true;
    png_read_info(png, info);
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &header->width, &header->height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // Computed from the stored layout before any transform, in 64 bits. For example, width 100
    // with RGB (3 channels) at 8 bits gives 2400 bits, which is 300 bytes plus one filter byte; a
    // height of 50 then gives 15050.
    const uint64_t rowBits = static_cast<uint64_t>(header->width) * png_get_channels(png, info) * bitDepth;
    header->rawBytes = ((rowBits + 7) / 8 + 1) * header->height;
    if (!chooseTransforms(png, info, colorType, bitDepth, *header))
        return true;
    // Interlaced images take seven passes and others take one. png_read_update_info must follow
    // all transforms so that rowBytes describes the output layout.
    header->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header->rowBytes = png_get_rowbytes(png, info);
    return false;
}

// True on failure.
bool readRows(png_structp png, ISurface* surface, int32_t passes)
{
    if (setjmp(png_jmpbuf(png)))
        return true;
    // Each interlace pass adds its pixels to the same surface rows, so the rows are complete only
    // after the last pass.
    for (int32_t pass = 0; pass < passes; ++pass)
        for (int32_t y = 0; y < surface->getHeight(); ++y)
            png_read_row(png, surface->getRow(y), nullptr);
    png_read_end(png, nullptr);
    return false;
}

class CReadGuard {
public:
    // info is created only when the read struct exists, and decode treats a null info as failure.
    CReadGuard() : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning))
    {
        if (png)
            info = png_create_info_struct(png);
    }
    ~CReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    CReadGuard(const CReadGuard&) = delete;
    CReadGuard& operator=(const CReadGuard&) = delete;
    png_structp png;
    png_infop info = nullptr;
};

bool hasSignatureAndHeader(CFile& file)
{
    // Signature (8 bytes), IHDR length (4) and chunk type (4). The seek back lets libpng read the
    // signature itself.
    uint8_t head[16];
    if (file.read(head, sizeof head) != sizeof head || std::memcmp(head, kSignature, 8) != 0
        || std::memcmp(head + 12, "IHDR", 4) != 0)
        return true;
    return file.seek(-16, CFile::ORIGIN_CURRENT) != 0;
}

bool decode(ISurface& surface, CPngSource& source, int64_t fileSize)
{
    CReadGuard guard;
    if (!guard.info)
        return true;
    png_set_read_fn(guard.png, &source, readData);
    // libpng refuses sides beyond the surface maximum while reading the header, and no single
    // chunk may allocate more than 8 MiB.
    png_set_user_limits(guard.png, CSurface::kMaxSide, CSurface::kMaxSide);
    png_set_chunk_malloc_max(guard.png, 8u << 20);
    CPngHeader header;
    if (readHeader(guard.png, guard.info, &header))
        return true;
    // An unknown size (negative) skips this check. With the numbers above, a 10-byte file allows
    // 10320 raw bytes, so 15050 fails.
    if (fileSize >= 0 && header.rawBytes > static_cast<uint64_t>(fileSize) * CPng::kMaxInflateRatio)
        return true; // more pixels than the data could hold
    if (surface.create(static_cast<int32_t>(header.width), static_cast<int32_t>(header.height), header.format))
        return true;
    surface.lock();
    // png_read_row writes a whole output row, so the surface pitch must equal that row length
    // exactly.
    if (header.rowBytes != static_cast<size_t>(surface.getPitch()) || readRows(guard.png, &surface, header.passes))
        return true;
    surface.extendEdges();
    return false;
}

} // namespace

void CPng::getExtensions(std::vector<std::string>& extensions) const
{
    extensions.insert(extensions.end(), { "png", "PNG" });
}

bool CPng::load(ISurface& surface, CFile& file)
{
    if (hasSignatureAndHeader(file))
        return true;
    const int64_t start = file.tell();
    const int64_t total = file.size();
    // Bytes from the current position to the end, or -1 when either the position or the size is
    // unknown.
    const int64_t size = total >= 0 && start >= 0 ? total - start : -1;
    CPngSource source;
    source.file = &file;
    if (!m_readWhole)
        return decode(surface, source, size);
    // Reading whole needs a known size; a streamed decode goes ahead without one and only skips
    // the ratio check.
    if (size < 0)
        return true;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return true;
    }
    if (file.read(bytes.data(), bytes.size()) != bytes.size())
        return true;
    source.data = bytes.data();
    source.size = bytes.size();
    return decode(surface, source, size);
}

} // namespace velnora
