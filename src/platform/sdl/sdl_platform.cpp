#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include "platform/sdl/alsa_quiet.h"
#include "platform/sdl/gl_probe.h"
#include "platform/sdl/loader/sdl_loader.h"

namespace velnora::sdl {

namespace {

// A driver takes well under a second to make a context; a probe that takes
// longer is stuck, and the window asks in process instead.
constexpr std::chrono::milliseconds GL_PROBE_TIMEOUT { 5000 };

} // namespace

CSdlPlatform::CSdlPlatform() = default;

CSdlPlatform::~CSdlPlatform()
{
    m_window.reset();
    m_audio.reset();
    if (m_initialized)
        SDL_Quit();
}

host::IAudioDevice& CSdlPlatform::audio()
{
    // without an output the console says so once and sounds still end on time
    if (!m_audio)
        m_audio = std::make_unique<CSdlAudioDevice>([this](std::string_view text) { m_console.write(text); });
    return *m_audio;
}

bool CSdlPlatform::initialize(std::string& error)
{
    if (m_initialized)
        return false;
    if (loadSdl(error))
        return true;
    // before any audio opens: the console says itself when there is no sound
    silenceAlsaErrors();
    // the close button is a request the scenario may refuse, not a quit
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // a click that activates the window is also a click in the game
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // touches reach the touch state; mouse events made from them would click twice
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // the window surface stays a plain X image: SDL would otherwise back it
    // with an OpenGL texture and load a GL driver for a software picture
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // an ordinary window lets the desktop's screen saver run
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        SDL_Quit();
        return true;
    }
    m_initialized = true;
    // without controller support the game simply sees no controller
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    return false;
}

std::string CSdlPlatform::videoDriver() const
{
    const char* name = m_initialized ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

host::CRect CSdlPlatform::primaryDesktop() const
{
    SDL_Rect rect {};
    if (!m_initialized)
        return {};
    if (SDL_GetDisplayUsableBounds(0, &rect) != 0 && SDL_GetDisplayBounds(0, &rect) != 0)
        return {};
    return { rect.x, rect.y, rect.w, rect.h };
}

host::IHostWindow* CSdlPlatform::openWindow(const host::CWindowRequest& request)
{
    m_window.reset();
    if (!m_initialized) {
        m_error = "SDL video is not initialised";
        return nullptr;
    }
    m_window = CSdlWindow::open(request, m_options, m_error);
    return m_window.get();
}

std::optional<std::string> CSdlPlatform::probeGlRenderer() const
{
    if (m_glProbe.empty())
        return std::nullopt;
    return sdl::probeGlRenderer(m_glProbe, GL_PROBE_TIMEOUT);
}

void CSdlPlatform::messageBox(std::string_view caption, std::string_view text, host::MESSAGE_ICON icon)
{
    if (m_window) {
        m_window->messageBox(caption, text, host::MESSAGE_BUTTONS::OK, icon);
        return;
    }
    // without SDL there is nothing to show it with; the caller wrote it out too
    if (std::string error; loadSdl(error))
        return;
    const uint32_t flags = icon == host::MESSAGE_ICON::ERROR ? SDL_MESSAGEBOX_ERROR
        : icon == host::MESSAGE_ICON::WARNING                ? SDL_MESSAGEBOX_WARNING
                                                             : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, std::string(caption).c_str(), std::string(text).c_str(), nullptr);
}

void CSdlPlatform::sleep(uint32_t milliseconds)
{
    SDL_Delay(milliseconds);
}

} // namespace velnora::sdl
