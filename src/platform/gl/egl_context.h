#pragma once
// An OpenGL 3.3 core context without a window, through EGL: Mesa's
// surfaceless platform when offered, else a pbuffer on the default display.
// Tests and benchmarks host the renderer on it (llvmpipe on machines
// without a GPU).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gl/gpu_context.h"

namespace velnora {

class CEglContext : public IGpuContext {
public:
    // None when EGL or an OpenGL 3.3 core context is not available; `error` says why.
    static std::unique_ptr<CEglContext> create(int32_t width, int32_t height, std::string& error);
    ~CEglContext() override;
    CEglContext(const CEglContext&) = delete;
    CEglContext& operator=(const CEglContext&) = delete;

    bool makeCurrent() override;
    void swapBuffers() override { }
    TPointI getDrawableSize() const override { return m_size; }
    bool hasWindowFramebuffer() const override { return false; }
    // The off-screen "drawable" is only a size the renderer sizes its back buffer by.
    void setDrawableSize(TPointI size) { m_size = size; }

private:
    CEglContext() = default;

    void* m_display = nullptr;
    void* m_surface = nullptr; // pbuffer, none on the surfaceless platform
    void* m_context = nullptr;
    TPointI m_size;
};

} // namespace velnora
