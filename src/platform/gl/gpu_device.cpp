/*
 * Queues GL names from any thread under one mutex until the renderer takes them with takeReleased.
 * After shutDown, further releases are dropped.
 */
#include "platform/gl/gpu_device.h"

namespace velnora::gpu {

void CGpuDevice::releaseTexture(uint32_t name)
{
    // Name 0 is no GL object, so there is nothing to queue.
    if (name == 0)
        return;
    const std::lock_guard lock(m_mutex);
    if (m_alive)
        m_textures.push_back(name);
}

void CGpuDevice::releaseFramebuffer(uint32_t name)
{
    if (name == 0)
        return;
    const std::lock_guard lock(m_mutex);
    if (m_alive)
        m_framebuffers.push_back(name);
}

void CGpuDevice::takeReleased(std::vector<uint32_t>& textures, std::vector<uint32_t>& framebuffers)
{
    const std::lock_guard lock(m_mutex);
    // Swapping hands the queues to the caller without copying them. Whatever the caller's vectors
    // held is cleared.
    textures.swap(m_textures);
    framebuffers.swap(m_framebuffers);
    m_textures.clear();
    m_framebuffers.clear();
}

void CGpuDevice::shutDown()
{
    const std::lock_guard lock(m_mutex);
    m_alive = false;
    m_textures.clear();
    m_framebuffers.clear();
}

} // namespace velnora::gpu
