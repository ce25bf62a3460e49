#pragma once
// A rectangular pixel buffer in one of three formats. Rows run top to bottom;
// a 32-bit pixel read as an unsigned integer is 0xAARRGGBB (bytes B, G, R, A).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "geometry/point.h"

namespace velnora {

class ISurface : public std::enable_shared_from_this<ISurface> {
public:
    enum FORMAT : int32_t {
        FORMAT_A8 = 0,       // one 8-bit channel: masks, rule images, glyphs
        FORMAT_X8R8G8B8 = 1, // opaque; the fourth byte is ignored
        FORMAT_A8R8G8B8 = 2, // straight (not premultiplied) alpha; the default
    };
    enum CREATE_FLAG : uint32_t {
        CREATE_RENDER_TARGET = 0x01,
    };

    virtual ~ISurface() = default;
    // Releases any previous content. True on failure (format above 2, bad size, no memory).
    [[nodiscard]] virtual bool create(int32_t width, int32_t height, int32_t format = FORMAT_A8R8G8B8, uint32_t flags = 0) = 0;
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
    virtual int32_t getFormat() const = 0;
    virtual uint32_t getCreateFlags() const = 0;
    virtual int32_t getStorageWidth() const = 0;
    virtual int32_t getStorageHeight() const = 0;
    virtual int32_t getBytesPerPixel() const = 0;
    virtual int32_t getPitch() const = 0;
    virtual size_t getByteSize() const = 0;
    virtual void lock() = 0;
    // Null when unallocated or out of range.
    virtual uint8_t* getRow(int32_t y) = 0;
    // The 8- or 32-bit pixel value, -1 when the row is missing.
    virtual int64_t getPixel(TPointI point) const = 0;
    // 8-bit surfaces take the low byte.
    virtual void fill(uint32_t value) = 0;
    virtual void clear() = 0;
    // Copies the last column/row into spare storage so filtering at the edge
    // reads no garbage; nothing to do when storage equals the logical size.
    virtual void extendEdges() = 0;

    // Row y for reading only. Surfaces that count their writes (or keep a
    // copy elsewhere) answer without counting one.
    virtual const uint8_t* readRow(int32_t y) const { return const_cast<ISurface*>(this)->getRow(y); }
    // How many times the pixels may have been written: every writable row
    // handed out, fill, clear and create count. Nullopt when the surface
    // does not count (its pixels can change unseen).
    virtual std::optional<uint64_t> getWriteCount() const { return std::nullopt; }

    const uint8_t* getRow(int32_t y) const { return readRow(y); }
};

inline constexpr int32_t bytesPerPixel(int32_t format)
{
    return format == ISurface::FORMAT_A8 ? 1 : 4;
}

using SurfacePtr = std::shared_ptr<ISurface>;

} // namespace velnora
