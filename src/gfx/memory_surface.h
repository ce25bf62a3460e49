#pragma once
// A surface kept in main memory; storage size equals the logical size.
#include <cstdlib>
#include <memory>

#include "gfx/surface.h"

namespace velnora {

class CSurface : public ISurface {
public:
    CSurface() = default;
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    [[nodiscard]] bool create(int32_t width, int32_t height, int32_t format = FORMAT_A8R8G8B8, uint32_t flags = 0) override;
    int32_t getWidth() const override { return m_width; }
    int32_t getHeight() const override { return m_height; }
    int32_t getFormat() const override { return m_format; }
    uint32_t getCreateFlags() const override { return m_createFlags; }
    int32_t getStorageWidth() const override { return m_width; }
    int32_t getStorageHeight() const override { return m_height; }
    int32_t getBytesPerPixel() const override { return bytesPerPixel(m_format); }
    int32_t getPitch() const override { return getBytesPerPixel() * m_width; }
    size_t getByteSize() const override;
    void lock() override { }
    uint8_t* getRow(int32_t y) override;
    int64_t getPixel(TPointI point) const override;
    void fill(uint32_t value) override;
    void clear() override;
    void extendEdges() override { }
    const uint8_t* readRow(int32_t y) const override;
    std::optional<uint64_t> getWriteCount() const override { return m_writes; }

    using ISurface::getRow;

    // Largest side accepted by create; keeps every byte offset within 32 bits.
    static constexpr int32_t kMaxSide = 16384;

private:
    struct CFree {
        size_t size; // bytes mapped as large memory; 0: from calloc
        void operator()(uint8_t* bytes) const;
    };

    // Zeroed by the system, so pixels never written (a transition's spare
    // surfaces) cost no pass and no pages. A screen-sized block is mapped on
    // huge pages where offered: faulting it in one small page at a time on
    // its first write costs more than drawing it.
    std::unique_ptr<uint8_t[], CFree> m_pixels;
    size_t m_size = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_format = FORMAT_A8R8G8B8;
    uint32_t m_createFlags = 0;
    uint64_t m_writes = 0;
};

} // namespace velnora
