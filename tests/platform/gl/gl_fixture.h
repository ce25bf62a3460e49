#pragma once
// One off-screen OpenGL context and renderer shared by a test program: the
// passes compile once. Tests skip, saying why, where no context can be made.
#include <dlfcn.h>

#include <memory>
#include <string>

#include "platform/gl/egl_context.h"
#include "platform/gl/gpu_renderer.h"

#include <gtest/gtest.h>

namespace velnora::test {

class CGlTest : public ::testing::Test {
protected:
    static constexpr int32_t kOutputWidth = 40;
    static constexpr int32_t kOutputHeight = 40;

    static void SetUpTestSuite()
    {
        pinDriver();
        s_context = CEglContext::create(kOutputWidth, kOutputHeight, s_error);
        if (!s_context)
            return;
        s_renderer = createGpuRenderer(std::shared_ptr<IGpuContext>(s_context.get(), [](IGpuContext*) { }));
        if (s_renderer->initialize()) {
            s_error = "renderer: " + s_renderer->getLastError();
            s_renderer.reset();
        }
    }
    static void TearDownTestSuite()
    {
        s_renderer.reset();
        s_context.reset();
    }
    void SetUp() override
    {
        if (!s_renderer)
            GTEST_SKIP() << "no OpenGL 3.3 context here (" << s_error << ")";
        s_renderer->setRenderTarget(nullptr);
        s_renderer->setClearPending(0);
    }

    CGpuRenderer& gl() { return *s_renderer; }

    // Mesa unloads its driver when the EGL display closes; kept loaded, the
    // driver's own allocations at exit are named in LeakSanitizer reports
    // (and left out of them below) instead of showing as an unknown module.
    static void pinDriver()
    {
        for (const char* name : { "libEGL_mesa.so.0", "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so" })
            dlopen(name, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    }

    static inline std::unique_ptr<CEglContext> s_context;
    static inline std::shared_ptr<CGpuRenderer> s_renderer;
    static inline std::string s_error;
};

} // namespace velnora::test
