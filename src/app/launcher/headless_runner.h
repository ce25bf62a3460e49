#pragma once
// A whole run without a window on screen: start-up, the engine's boot, and
// frames on the virtual clock (frame i at 1000 + floor(i * 1000 / 60) ms,
// no sleeping) until the scenario ends, the window is closed by the input
// file, or the frame limit is reached.
#include "app/launcher/launcher_options.h"

#include <iosfwd>
#include <memory>

namespace velnora {

class CGameContext;
class CGameSession;
class CGpuRenderer;
namespace host {
class IHostWindow;
}
namespace headless {
class CHeadlessPlatform;
class CInputScript;
} // namespace headless

class CHeadlessRunner {
public:
    enum EXIT_CODE : int { EXIT_OK = 0, EXIT_BOOT_FAILED = 1, EXIT_USAGE = 2 };

    // Messages for the user go to `errors`.
    CHeadlessRunner(CLauncherOptions options, std::ostream& errors);
    int run();

    int64_t framesRun() const { return m_framesRun; }

private:
    // Reads and parses --input; true on failure, reported.
    bool loadInput(headless::CInputScript& input);
    // The headless window at the game size (or the desktop's); null on failure.
    host::IHostWindow* openWindow(headless::CHeadlessPlatform& platform, CGameContext& context);
    // --renderer=gl: the OpenGL renderer on an off-screen context; null on failure, reported.
    std::shared_ptr<CGpuRenderer> createGlRenderer(const host::IHostWindow& window);
    // The frames until the end, the limit or a close; true on failure.
    bool runFrames(headless::CHeadlessPlatform& platform, host::IHostWindow& window, CGameSession& session);
    // Writes the requested pictures of `frame` from whichever renderer draws; true on failure.
    bool writeScreenshots(int64_t frame, CGameSession& session);

    CLauncherOptions m_options;
    std::ostream& m_errors;
    int64_t m_framesRun = 0;
};

} // namespace velnora
