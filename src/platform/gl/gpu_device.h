#pragma once
// State a renderer shares with the surfaces it made. GL names can only be
// deleted on the drawing thread with the context current, and a surface may
// die anywhere (the loader thread, after the renderer): its names are queued
// here and the renderer deletes them at its next draw. Once the renderer is
// gone the queue drops them; the context went with it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace velnora::gpu {

class CGpuDevice {
public:
    void releaseTexture(uint32_t name);
    void releaseFramebuffer(uint32_t name);
    // Takes the queued names; the caller deletes them with the context current.
    void takeReleased(std::vector<uint32_t>& textures, std::vector<uint32_t>& framebuffers);
    // The renderer is closing: later releases are dropped.
    void shutDown();
    // Bytes of every texture made (width x height x 4 each), never lowered:
    // the debug server's figure of what the renderer has created.
    void addTextureBytes(uint64_t bytes) { m_textureBytes += bytes; }
    uint64_t textureBytes() const { return m_textureBytes; }

private:
    std::mutex m_mutex;
    std::vector<uint32_t> m_textures;
    std::vector<uint32_t> m_framebuffers;
    bool m_alive = true;
    std::atomic<uint64_t> m_textureBytes { 0 };
};

} // namespace velnora::gpu
