#pragma once
// A run in a window on the desktop: start-up, the window placed by the main
// window's rules, the engine's boot, and the real-time frame loop (60 frames a
// second on the system clock, sleeping whole milliseconds; when behind, frames
// update without drawing). The game picture is presented letterboxed in the
// window; Alt+Enter, the window buttons and the close request go through the
// scenario first. The picture is drawn on OpenGL 3.3 unless software drawing is
// asked for (--renderer=soft, -fsr, ini.ForceSoftwareRender), OpenGL fails, or
// (without --renderer=gl) OpenGL is only a software rasteriser.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "app/launcher/fps.h"
#include "app/launcher/launcher_options.h"
#include "app/launcher/run_support.h"
#include "app/window/game_window.h"

namespace velnora {

class CGameContext;
class CGameSession;
class CGpuRenderer;
class CStartup;

namespace host {
class IClock;
}

namespace sdl {
class CSdlPlatform;
class CSdlWindow;
} // namespace sdl

class CWindowRunner : private IWindowOwner {
public:
    enum EXIT_CODE : int { EXIT_OK = 0, EXIT_BOOT_FAILED = 1, EXIT_USAGE = 2 };
    // Called at the start of every frame, before its events are taken.
    using FRAME_HOOK = std::function<void(int64_t frame)>;

    // Messages for the user go to `errors` as well as to message boxes.
    CWindowRunner(CLauncherOptions options, std::ostream& errors);
    ~CWindowRunner() override;

    // `platform` must be initialised (a display is there).
    int run(sdl::CSdlPlatform& platform);

    void setFrameHook(FRAME_HOOK hook) { m_frameHook = std::move(hook); }
    // Takes the start-up error boxes instead of the desktop (tests: a real box waits for a click).
    using MESSAGE_HOOK = std::function<void(std::string_view caption, std::string_view text)>;
    void setMessageHook(MESSAGE_HOOK hook) { m_messageHook = std::move(hook); }
    int64_t framesRun() const { return m_framesRun; }
    int64_t framesRendered() const { return m_framesRendered; }
    // The window during a run (tests look at it).
    CGameWindow* gameWindow() { return m_gameWindow.get(); }

private:
    int runGame(sdl::CSdlPlatform& platform, CStartup& startup);
    // A screen saver's preview or plain start shows nothing: true when the run ends here.
    bool screenSaverStops(sdl::CSdlPlatform& platform);
    // The session in the open window, fitted, with power saving as the game asks.
    void startSession(sdl::CSdlPlatform& platform, std::FILE* log);
    // The frames until the end, the limit or a close; true on failure.
    bool runFrames(host::IClock& clock);
    // A start-up failure in a box as well (the terminal has it already): on
    // the window when there is one, else standing alone.
    void showStartupError(sdl::CSdlPlatform& platform, std::string_view text);
    bool openWindow(sdl::CSdlPlatform& platform);
    // Opens the window for OpenGL with its renderer; true when software must draw, with the
    // failure in `error` (empty when software was chosen over a software rasteriser).
    bool openGpuWindow(sdl::CSdlPlatform& platform, const host::CWindowRequest& request, std::string& error);
    // True when the window is to close.
    void showMarginPicture();
    bool pumpEvents();
    void blockedLoopFrame();
    void present();
    // The window's output as a PNG (read back from whichever renderer draws); true on failure, reported.
    bool writeScreenshot(const std::string& file);
    // The --screenshot=FRAME:FILE requests of `frame`, after it was presented.
    bool writeFrameScreenshots(int64_t frame);

    bool windowButtonEvent(int32_t kind) override;
    bool keepsMaximisedWindow() override;
    void refitDisplay() override;
    void redraw() override;

    CLauncherOptions m_options;
    std::ostream& m_errors;
    FRAME_HOOK m_frameHook;
    MESSAGE_HOOK m_messageHook;
    CFps m_fps;
    sdl::CSdlWindow* m_window = nullptr;
    host::IClock* m_clock = nullptr;
    std::unique_ptr<CGameWindow> m_gameWindow;
    std::shared_ptr<CGpuRenderer> m_gpu; // none when drawing in software
    std::unique_ptr<CGameContext> m_context; // the game's own state, outlives the session
    FILE_PTR m_log; // --log, written until the session goes
    std::unique_ptr<CGameSession> m_session;
    host::CRect m_target; // where the picture goes in the drawable
    bool m_sideCut = false;
    bool m_inFrame = false;
    bool m_pictureLost = true; // the window needs the picture again
    bool m_idle = false;       // power saving drew nothing and only input can change that
    uint32_t m_lastFrame = 0;
    int64_t m_framesRun = 0;
    int64_t m_framesRendered = 0;
};

} // namespace velnora
