/*
 * Keeps a surface's pixels in one zeroed block of width × height × bytes per pixel with no row
 * padding, so the pitch is bytes per pixel × width and the storage size equals the logical size.
 * create drops the old block before it validates anything, and it records the new sizes only after
 * allocation succeeds. create, fill, clear and each successful getRow bump a counter that
 * getWriteCount reports; readRow leaves that counter alone.
 */
#include "gfx/memory_surface.h"

#include <cstring>
#include <cstdlib>

#include "os/large_memory.h"

namespace velnora {

bool CSurface::create(int32_t width, int32_t height, int32_t format, uint32_t flags)
{
    ++m_writes;
    m_pixels.reset();
    m_size = 0;
    m_width = m_height = 0;
    // Returns true on failure; for example a 20000 × 10 surface is refused by kMaxSide.
    if (format < FORMAT_A8 || format > FORMAT_A8R8G8B8 || width <= 0 || height <= 0 || width > kMaxSide
        || height > kMaxSide)
        return true;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel(format);
    // The deleter's size records which release call the block needs, with 0 meaning calloc.
    if (os::fillsLargePages(size))
        m_pixels = std::unique_ptr<uint8_t[], CFree>(static_cast<uint8_t*>(os::mapLarge(size)), CFree { size });
    else
        m_pixels = std::unique_ptr<uint8_t[], CFree>(static_cast<uint8_t*>(std::calloc(size, 1)), CFree {});
    // On failure the surface stays at zero size, so row access returns null and fill and clear do
    // nothing.
    if (!m_pixels)
        return true;
    m_size = size;
    m_width = width;
    m_height = height;
    m_format = format;
    m_createFlags = flags;
    return false;
}

void CSurface::CFree::operator()(uint8_t* bytes) const
{
    if (size > 0)
        os::unmapLarge(bytes, size);
    else
        std::free(bytes);
}

size_t CSurface::getByteSize() const
{
    return static_cast<size_t>(getBytesPerPixel()) * static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
}

uint8_t* CSurface::getRow(int32_t y)
{
    if (!m_pixels || y < 0 || y >= m_height)
        return nullptr;
    ++m_writes;
    return m_pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(getPitch());
}

const uint8_t* CSurface::readRow(int32_t y) const
{
    if (!m_pixels || y < 0 || y >= m_height)
        return nullptr;
    return m_pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(getPitch());
}

int64_t CSurface::getPixel(TPointI point) const
{
    const uint8_t* row = getRow(point.y);
    // Returns -1 for points off the surface, since no pixel value is negative.
    if (!row || point.x < 0 || point.x >= m_width)
        return -1;
    if (m_format == FORMAT_A8)
        return row[point.x];
    uint32_t value;
    std::memcpy(&value, row + static_cast<size_t>(point.x) * 4, 4);
    return value;
}

void CSurface::fill(uint32_t value)
{
    ++m_writes;
    if (!m_pixels)
        return;
    if (m_format == FORMAT_A8) {
        std::memset(m_pixels.get(), static_cast<uint8_t>(value), m_size);
        return;
    }
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    for (size_t i = 0; i < m_size; i += 4)
        std::memcpy(m_pixels.get() + i, bytes, 4);
}

void CSurface::clear()
{
    ++m_writes;
    if (m_pixels)
        std::memset(m_pixels.get(), 0, m_size);
}

} // namespace velnora
