#pragma once
// [X] SDL video, events and game controllers  [X] the real millisecond clock
// [X] URLs through the desktop's opener  [X] native libraries (dlopen)
// [X] debugger channel (POSIX shared memory)  [X] console on standard output
// [X] sound on the default output (see sdl_audio_device.h), opened on first use
//
// The platform of a run in a window. initialize() tells whether a display is
// there at all; the launcher falls back to the headless platform when not.
#include <memory>
#include <optional>
#include <string>

#include "host/platform.h"
#include "os/clock.h"
#include "os/console.h"
#include "os/dynamic_library.h"
#include "os/shared_memory.h"
#include "os/url.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/sdl/sdl_window.h"

namespace velnora::sdl {

class CSdlPlatform : public host::IPlatform {
public:
    CSdlPlatform();
    ~CSdlPlatform() override;
    CSdlPlatform(const CSdlPlatform&) = delete;
    CSdlPlatform& operator=(const CSdlPlatform&) = delete;

    // Starts SDL video; true on failure (no display), with the reason.
    bool initialize(std::string& error);
    // The video driver in use ("x11", "wayland", "offscreen"...).
    std::string videoDriver() const;
    // Usable area of the first display, before any window exists.
    host::CRect primaryDesktop() const;
    // Options of the windows openWindow creates from now on.
    void setWindowOptions(const CWindowOptions& options) { m_options = options; }
    const std::string& lastError() const { return m_error; }

    host::IClock& clock() override { return m_clock; }
    host::IHostWindow* openWindow(const host::CWindowRequest& request) override;
    host::IHostWindow* window() override { return m_window.get(); }
    host::IUrlOpener& urlOpener() override { return m_urls; }
    host::ILibraryLoader& libraries() override { return m_libraries; }
    host::IInterProcess& interProcess() override { return m_interProcess; }
    host::IConsole& console() override { return m_console; }
    host::IAudioDevice& audio() override;

    CSdlWindow* sdlWindow() { return m_window.get(); }
    // Closes the window (before the platform goes, or to open another kind).
    void closeWindow() { m_window.reset(); }

    // Lets OpenGL's name be asked in a child process, `program` started with
    // GL_PROBE_OPTION (gl_probe.h), so that its driver stays out of this one.
    void setGlProbe(std::string program) { m_glProbe = std::move(program); }
    // GL_RENDERER of the context an OpenGL window would get, as the probe
    // tells it; nullopt without a probe or when it fails (ask in process then).
    std::optional<std::string> probeGlRenderer() const;

    // A message box without a window (before one exists); UTF-8 texts.
    void messageBox(std::string_view caption, std::string_view text, host::MESSAGE_ICON icon);

    // Sleeps the calling thread for whole milliseconds.
    static void sleep(uint32_t milliseconds);

private:
    os::CSystemClock m_clock;
    os::CUrlOpener m_urls;
    os::CLibraryLoader m_libraries;
    os::CInterProcess m_interProcess;
    os::CConsole m_console;
    CWindowOptions m_options;
    std::unique_ptr<CSdlWindow> m_window;
    std::unique_ptr<CSdlAudioDevice> m_audio;
    std::string m_error;
    std::string m_glProbe;
    bool m_initialized = false;
};

} // namespace velnora::sdl
