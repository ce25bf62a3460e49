#pragma once
// A surface the GPU draws from and into: a GL texture with a memory copy.
// Pixels live in memory until the drawing thread first uses the surface, so
// surfaces can be created and filled on any thread (the loader decodes into
// them); every GL call happens on the drawing thread, inside renderer calls.
// When the GPU drew into the texture, making rows addressable (lock, getRow,
// getPixel) reads it back first; writing rows marks the texture for upload.
#include <cstdint>
#include <memory>

#include "gfx/memory_surface.h"
#include "platform/gl/gpu_device.h"

namespace velnora {

class CGpuSurface : public CSurface {
public:
    explicit CGpuSurface(std::shared_ptr<gpu::CGpuDevice> device);
    ~CGpuSurface() override;

    bool create(int32_t width, int32_t height, int32_t format = FORMAT_A8R8G8B8, uint32_t flags = 0) override;
    void lock() override;
    uint8_t* getRow(int32_t y) override;
    int64_t getPixel(TPointI point) const override;
    void fill(uint32_t value) override;
    void clear() override;
    using ISurface::getRow;

    // The operations below need the renderer's context current on the calling thread.

    // Copies the texture into a second texture the back-family passes read
    // while drawing into this one; true on failure.
    bool makeReadableCopy();
    void dropReadableCopy() { m_copyValid = false; }
    // Gives the GL objects back; the memory copy stays, so they can be made again.
    void releaseDeviceObjects();
    // The readable copy while valid, else the texture with pending memory
    // writes uploaded. 0 when no texture can be made.
    uint32_t getTexture();
    // Framebuffer drawing into the texture, made on first use; 0 on failure.
    uint32_t getSurfaceHandle();
    // Uploads memory writes made since the last upload.
    void unlock();

    // The texture with colour-key alpha: 0 where the pixel's RGB equals `rgb`,
    // 255 elsewhere. A separate texture, so a picture shared with other
    // layers keeps its own alpha.
    uint32_t getColorKeyedTexture(uint32_t rgb);
    // The GPU drew into the texture: the memory copy is behind.
    void markTextureChanged();
    // Row y for reading only, read back from the GPU when behind; the
    // texture is not marked for upload as getRow would.
    const uint8_t* readRow(int32_t y) const override;
    // The GPU writes without a count.
    std::optional<uint64_t> getWriteCount() const override { return std::nullopt; }

private:
    bool makeTexture(uint32_t& name, const uint8_t* pixels) const;
    void uploadInto(uint32_t name, const uint8_t* pixels) const;
    void readBack() const;
    uint8_t* memoryRow(int32_t y) const { return const_cast<CGpuSurface*>(this)->CSurface::getRow(y); }

    std::shared_ptr<gpu::CGpuDevice> m_device;
    uint32_t m_texture = 0;
    uint32_t m_framebuffer = 0;
    uint32_t m_copyTexture = 0;
    uint32_t m_keyedTexture = 0;
    uint32_t m_keyedFor = 0;
    uint64_t m_keyedVersion = 0;
    uint64_t m_version = 1;           // bumped by every change of the pixels
    bool m_copyValid = false;
    bool m_textureBehind = true;      // memory written since the last upload
    mutable bool m_memoryBehind = false; // drawn on the GPU since the last read-back
};

} // namespace velnora
