/*
 * Creates the off-screen OpenGL 3.3 core context. openDisplay picks and initialises an EGL display
 * and reports whether it is Mesa's surfaceless platform. create then binds desktop OpenGL, picks a
 * config, makes the context, adds a 1x1 pbuffer unless the display is surfaceless, and makes the
 * context current. The destructor releases whatever was made, so create can simply return on any
 * failure.
 */
#include "platform/gl/egl_context.h"

#include <epoxy/egl.h>

namespace velnora {

namespace {

EGLDisplay openDisplay(bool& surfaceless)
{
    surfaceless = false;
    // Client extensions are queried with EGL_NO_DISPLAY, and eglGetPlatformDisplayEXT needs both
    // of them for the surfaceless platform. If that display fails to initialise, the default
    // display is tried instead and `surfaceless` stays false.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")
        && epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) {
        EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE) {
            surfaceless = true;
            return display;
        }
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE)
        return display;
    return EGL_NO_DISPLAY;
}

} // namespace

std::unique_ptr<CEglContext> CEglContext::create(int32_t width, int32_t height, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "empty size";
        return nullptr;
    }
    // The context is owned from here on. On each early return below, the destructor releases what
    // was made so far; until m_display is set, it does nothing.
    std::unique_ptr<CEglContext> context(new CEglContext());
    context->m_size = TPointI(width, height);
    bool surfaceless = false;
    EGLDisplay display = openDisplay(surfaceless);
    if (display == EGL_NO_DISPLAY) {
        error = "no EGL display";
        return nullptr;
    }
    context->m_display = display;
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        error = "EGL offers no desktop OpenGL";
        return nullptr;
    }
    // A surfaceless display needs no surface type. Otherwise the config must support the pbuffer
    // made further down.
    const EGLint configAttributes[] = { EGL_SURFACE_TYPE, surfaceless ? 0 : EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                        EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                        EGL_NONE };
    EGLConfig config = nullptr;
    EGLint count = 0;
    const bool haveConfig = eglChooseConfig(display, configAttributes, &config, 1, &count) == EGL_TRUE && count > 0;
    // Without a config, a surfaceless display that offers EGL_KHR_no_config_context can still make
    // a context with EGL_NO_CONFIG_KHR. A pbuffer display cannot get past this test without a
    // config, so the pbuffer always gets a valid one.
    if (!haveConfig && !(surfaceless && epoxy_has_egl_extension(display, "EGL_KHR_no_config_context"))) {
        error = "no EGL configuration for OpenGL";
        return nullptr;
    }
    const EGLint contextAttributes[] = { EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE };
    context->m_context
        = eglCreateContext(display, haveConfig ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (context->m_context == EGL_NO_CONTEXT) {
        error = "no OpenGL 3.3 core context";
        return nullptr;
    }
    if (!surfaceless) {
        // The pbuffer is only 1x1 because frames go to the renderer's back buffer, which is sized
        // by m_size, not to this surface.
        const EGLint pbufferAttributes[] = { EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE };
        context->m_surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
        if (context->m_surface == EGL_NO_SURFACE) {
            error = "no EGL pbuffer";
            return nullptr;
        }
    }
    // makeCurrent returns true on failure, not on success.
    if (context->makeCurrent()) {
        error = "the OpenGL context cannot be made current";
        return nullptr;
    }
    return context;
}

CEglContext::~CEglContext()
{
    if (!m_display)
        return;
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context)
        eglDestroyContext(m_display, m_context);
    if (m_surface)
        eglDestroySurface(m_display, m_surface);
    // The display stays initialised for the process (initialising it again is
    // then free): terminating it lets the driver be unloaded, which leaves the
    // driver's own allocations unreachable, and the next context loads it again.
    eglReleaseThread();
}

bool CEglContext::makeCurrent()
{
    // When the context is already current on this thread, there is nothing to switch, and that
    // counts as success.
    if (eglGetCurrentContext() == m_context)
        return false;
    EGLSurface surface = m_surface ? m_surface : EGL_NO_SURFACE;
    return eglMakeCurrent(m_display, surface, surface, m_context) != EGL_TRUE;
}

} // namespace velnora
