/*
 * Decodes JPEG bytes into a surface with libjpeg: start() reads and checks the header, readRows()
 * writes decoded rows wherever a row callback points, and CDecoderGuard frees the libjpeg state on
 * every exit. decode() can first decode a second, grayscale JPEG into m_alpha and copy it into the
 * alpha byte of each pixel. Errors inside libjpeg longjmp back into whichever of start() or
 * readRows() last called setjmp, which then returns true.
 */
#include "gfx/image/jpg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "gfx/memory_surface.h"

// libjpeg reports errors through error_exit, which longjmps back here. The
// functions that call setjmp hold only trivially destructible locals; buffers
// are owned by the callers.

namespace velnora {

namespace {

// manager must stay the first member, because onError casts libjpeg's error pointer back to the
// whole struct to reach jump.
struct CJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<CJpegError*>(info->err)->jump, 1);
}

// Warnings and messages are dropped rather than printed.
void onMessage(j_common_ptr) { }

#ifdef JCS_EXTENSIONS
constexpr J_COLOR_SPACE kColorSpace = JCS_EXT_BGRX; // straight into the surface rows
// With the extension, rows land as B, G, R, X bytes and need no conversion pass.
constexpr bool kDirectBgrx = true;
#else
constexpr J_COLOR_SPACE kColorSpace = JCS_RGB;
constexpr bool kDirectBgrx = false;
#endif

struct CJpegHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t components = 0;
};

struct CJpegDecoder {
    jpeg_decompress_struct info;
    CJpegError error;
    // Set once jpeg_create_decompress has run, so the guard destroys only state that exists.
    bool created = false;
};

// Reads the header and starts decompression. True on failure.
bool start(CJpegDecoder* d, const uint8_t* data, size_t length, bool gray, CJpegHeader* header)
{
    d->info.err = jpeg_std_error(&d->error.manager);
    d->error.manager.error_exit = onError;
    d->error.manager.output_message = onMessage;
    // Armed before the first call that can fail; an error in any later libjpeg call here returns
    // true from this point.
    if (setjmp(d->error.jump))
        return true;
    jpeg_create_decompress(&d->info);
    d->created = true;
    jpeg_mem_src(&d->info, data, static_cast<unsigned long>(length));
    if (jpeg_read_header(&d->info, TRUE) != JPEG_HEADER_OK)
        return true;
    header->width = d->info.image_width;
    header->height = d->info.image_height;
    header->components = d->info.num_components;
    // Computed in 64 bits; 1000 bytes allow at most 512000 pixels, so a declared 1000x600 image is
    // refused.
    const uint64_t pixels = static_cast<uint64_t>(header->width) * header->height;
    if (header->width == 0 || header->height == 0 || header->width > CSurface::kMaxSide
        || header->height > CSurface::kMaxSide || pixels > length * CJpg::kMaxPixelsPerByte)
        return true;
    // When gray is asked for, or the component count is not 3, output is grayscale; decode() then
    // keeps 1 component and rejects the rest.
    d->info.out_color_space = (gray || header->components != 3) ? JCS_GRAYSCALE : kColorSpace;
    jpeg_start_decompress(&d->info);
    return false;
}

// Decodes every row into rows[y] (rowAt(y) of a caller's buffer). True on failure.
bool readRows(CJpegDecoder* d, uint8_t* (*rowAt)(void*, uint32_t), void* context)
{
    // Re-armed here because the jump point set in start() belongs to a frame that has already
    // returned.
    if (setjmp(d->error.jump))
        return true;
    while (d->info.output_scanline < d->info.output_height) {
        JSAMPROW row = rowAt(context, d->info.output_scanline);
        // Getting back fewer than one row means the stream ended early.
        if (jpeg_read_scanlines(&d->info, &row, 1) != 1)
            return true;
    }
    jpeg_finish_decompress(&d->info);
    return false;
}

class CDecoderGuard {
public:
    CDecoderGuard() = default;
    ~CDecoderGuard()
    {
        if (decoder.created)
            jpeg_destroy_decompress(&decoder.info);
    }
    CDecoderGuard(const CDecoderGuard&) = delete;
    CDecoderGuard& operator=(const CDecoderGuard&) = delete;
    CJpegDecoder decoder{};
};

bool isJpeg(const uint8_t* data, size_t length)
{
    // The first two bytes must be the JPEG start-of-image marker.
    return data && length >= 2 && data[0] == 0xff && data[1] == 0xd8;
}

// True when the allocation fails, turning bad_alloc into the file's failure convention.
bool resize(std::vector<uint8_t>& buffer, size_t size)
{
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return true;
    }
    return false;
}

struct CPlane {
    uint8_t* base;
    size_t pitch;
};

uint8_t* planeRow(void* context, uint32_t y)
{
    auto* plane = static_cast<CPlane*>(context);
    // Rows are pitch bytes apart, so padded surface rows work as well as packed scratch rows.
    return plane->base + y * plane->pitch;
}

// Without the BGRX extension of libjpeg-turbo: RGB rows into a scratch plane, then into B, G, R, X.
bool decodeViaRgb(CDecoderGuard& guard, ISurface& surface, std::vector<uint8_t>& scratch)
{
    const uint32_t w = static_cast<uint32_t>(surface.getWidth()), h = static_cast<uint32_t>(surface.getHeight());
    if (resize(scratch, static_cast<size_t>(w) * h * 3))
        return true;
    CPlane plane{ scratch.data(), static_cast<size_t>(w) * 3 };
    if (readRows(&guard.decoder, planeRow, &plane))
        return true;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* in = scratch.data() + static_cast<size_t>(y) * w * 3;
        uint8_t* out = surface.getRow(static_cast<int32_t>(y));
        for (uint32_t x = 0; x < w; ++x, in += 3, out += 4) {
            // libjpeg gives R, G, B; the surface wants B, G, R, then an opaque 255.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    return false;
}

} // namespace

void CJpg::getExtensions(std::vector<std::string>& extensions) const
{
    extensions.insert(extensions.end(), { "jpg", "jpeg", "JPG", "JPEG" });
}

bool CJpg::load(ISurface& surface, CFile& file)
{
    // Decodes from the current position to the end of the file, not from byte 0.
    const int64_t start = file.tell();
    const int64_t total = file.size();
    if (start < 0 || total < start)
        return true;
    std::vector<uint8_t> bytes;
    const size_t size = static_cast<size_t>(total - start);
    // The buffer is 4096 bytes longer than the data, but only size bytes are handed to the
    // decoder; a short read fails.
    if (resize(bytes, size + 4096) || file.read(bytes.data(), size) != size)
        return true;
    return decode(surface, bytes.data(), size);
}

bool CJpg::decode(ISurface& surface, const uint8_t* data, size_t length, const uint8_t* alphaData,
                  size_t alphaLength)
{
    if (!isJpeg(data, length))
        return true;
    const bool withAlpha = alphaData != nullptr;
    CJpegHeader alphaHeader;
    // The alpha JPEG is decoded first, as grayscale, into m_alpha with a pitch of its width; its
    // own guard frees its libjpeg state before the colour decoder starts.
    if (withAlpha) {
        CDecoderGuard guard;
        if (!isJpeg(alphaData, alphaLength) || start(&guard.decoder, alphaData, alphaLength, true, &alphaHeader))
            return true;
        if (resize(m_alpha, static_cast<size_t>(alphaHeader.width) * alphaHeader.height))
            return true;
        CPlane plane{ m_alpha.data(), alphaHeader.width };
        if (readRows(&guard.decoder, planeRow, &plane))
            return true;
    }
    CDecoderGuard guard;
    CJpegHeader header;
    if (start(&guard.decoder, data, length, false, &header))
        return true;
    // An alpha JPEG requires a colour main image of exactly its size.
    if (withAlpha && (header.components != 3 || alphaHeader.width != header.width
                      || alphaHeader.height != header.height))
        return true;
    if (header.components != 3 && header.components != 1)
        return true;
    const int32_t format = header.components == 1 ? ISurface::FORMAT_A8
        : withAlpha                               ? ISurface::FORMAT_A8R8G8B8
                                                  : ISurface::FORMAT_X8R8G8B8;
    const uint32_t w = header.width, h = header.height;
    if (surface.create(static_cast<int32_t>(w), static_cast<int32_t>(h), format))
        return true;
    surface.lock();
    if (format == ISurface::FORMAT_A8) {
        // Reached only without an alpha JPEG, since a one-component main image with one was
        // refused above; rows go straight into the surface.
        CPlane plane{ surface.getRow(0), static_cast<size_t>(surface.getPitch()) };
        if (readRows(&guard.decoder, planeRow, &plane))
            return true;
        surface.extendEdges();
        return false;
    }
    if (kDirectBgrx) {
        CPlane plane{ surface.getRow(0), static_cast<size_t>(surface.getPitch()) };
        if (readRows(&guard.decoder, planeRow, &plane))
            return true;
    } else {
        std::vector<uint8_t> rgb; // local: the loader thread and the main thread may decode at once
        if (decodeViaRgb(guard, surface, rgb))
            return true;
    }
    if (withAlpha)
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* alpha = m_alpha.data() + static_cast<size_t>(y) * w;
            uint8_t* out = surface.getRow(static_cast<int32_t>(y));
            for (uint32_t x = 0; x < w; ++x)
                out[x * 4 + 3] = alpha[x];
        }
    surface.extendEdges();
    return false;
}

} // namespace velnora
