/*
 * Runs a whole headless session: it loads the scripted input, starts the engine, opens the virtual
 * window, then steps frames until the scenario ends, the input closes the window or the frame
 * limit is hit. run() drives everything in a fixed order. It opens the input and the log, runs
 * start-up, opens the window, starts audio capture, picks the renderer and boots the session; only
 * then does runFrames() loop, writing screenshots after each render. The helpers return true on
 * failure and have already reported it, and run() turns that into an exit code.
 */
#include "app/launcher/headless_runner.h"

#include "base/dynamic_variables.h"
#include "base/encoding.h"
#include "app/launcher/boot_hint.h"
#include "app/launcher/game_context.h"
#include "app/launcher/game_session.h"
#include "app/launcher/run_support.h"
#include "app/launcher/startup.h"
#include "app/launcher/session_setup.h"
#include "app/launcher/variable_dump.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/gpu_renderer.h"
#include "platform/audio/headless_audio_device.h"
#include "platform/headless/headless_platform.h"
#include "os/clock.h"
#include "os/files.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <thread>

namespace velnora {

CHeadlessRunner::CHeadlessRunner(CLauncherOptions options, std::ostream& errors)
    : m_options(std::move(options))
    , m_errors(errors)
{
}

// A missing --input leaves the text empty, so the script is parsed from nothing rather than
// skipped.
bool CHeadlessRunner::loadInput(headless::CInputScript& input)
{
    std::string text;
    if (!m_options.inputFile.empty()) {
        std::optional<std::string> bytes = readWholeFile(m_options.inputFile);
        if (!bytes) {
            m_errors << "velnora: cannot read the input file " << m_options.inputFile << "\n";
            return true;
        }
        text = std::move(*bytes);
    }
    std::vector<headless::CInputScriptError> inputErrors;
    // The parser follows the same convention as the rest of this class: false is success. The
    // collected errors are printed only when it fails, each tagged with the input file name.
    if (!input.parse(text, inputErrors))
        return false;
    for (const auto& error : inputErrors)
        m_errors << headless::formatInputError(m_options.inputFile, error) << "\n";
    return true;
}

host::IHostWindow* CHeadlessRunner::openWindow(headless::CHeadlessPlatform& platform, CGameContext& context)
{
    const CDynamicVariables& settings = context.settings();
    host::CWindowRequest request;
    request.clientWidth = settings.getInt("ini.Width");
    request.clientHeight = settings.getInt("ini.Height");
    if (request.clientWidth == 0 || request.clientHeight == 0)
        request.clientWidth = request.clientHeight = 0; // either 0: the whole desktop
    host::IHostWindow* window = platform.openWindow(request);
    if (window)
        CStartup::takeDesktopGameSize(context.settings(), window->clientWidth(), window->clientHeight());
    return window;
}

std::shared_ptr<CGpuRenderer> CHeadlessRunner::createGlRenderer(const host::IHostWindow& window)
{
    std::string error;
    std::shared_ptr<CEglContext> context = CEglContext::create(window.clientWidth(), window.clientHeight(), error);
    // If no EGL context could be made, `error` already holds the reason and gpu stays null.
    std::shared_ptr<CGpuRenderer> gpu = context ? createGpuRenderer(context) : nullptr;
    // initialize() returning true is a failure; the renderer's own message replaces the empty
    // error so the check below rejects it.
    if (gpu && gpu->initialize())
        error = gpu->getLastError();
    if (error.empty())
        return gpu;
    m_errors << "velnora: --headless --renderer=gl needs an off-screen OpenGL 3.3 context through EGL, and "
                "there is none here ("
             << error << "); leave out --renderer=gl to draw in software\n";
    return nullptr;
}

bool CHeadlessRunner::writeScreenshots(int64_t frame, CGameSession& session)
{
    // One capture is shared by all requests for this frame: the first GPU request fills it, and
    // its non-zero width makes later requests reuse it.
    CSurface captured;
    for (const CScreenshotRequest& shot : m_options.screenshots) {
        if (shot.frame != frame)
            continue;
        const ISurface* output = nullptr;
        // The software renderer's back buffer is read directly; otherwise the picture must be read
        // back from the output.
        if (CSoftwareRenderer* software = session.softwareRenderer()) {
            output = &software->backBuffer();
        } else {
            if (captured.getWidth() == 0)
                session.output().captureScreen(captured);
            output = &captured;
        }
        if (CPng().writeFile(*output, shot.file, 6)) {
            m_errors << "velnora: cannot write " << shot.file << "\n";
            return true;
        }
    }
    return false;
}

int CHeadlessRunner::run()
{
    CFolderKeeper folder;
    // Resolved against the folder current at this point, before start-up runs, so the files land
    // where the user named them.
    m_options.dumpVarsFile = absolutePath(m_options.dumpVarsFile);
    m_options.audioOutFile = absolutePath(m_options.audioOutFile);
    for (CScreenshotRequest& shot : m_options.screenshots)
        shot.file = absolutePath(shot.file);
    if (m_options.saveDirectory)
        m_options.saveDirectory = absolutePath(*m_options.saveDirectory);
    headless::CInputScript input;
    // A bad input script or log file counts as a usage error and stops the run before the engine
    // starts.
    if (loadInput(input))
        return EXIT_USAGE;
    FILE_PTR log;
    if (openLogFile(m_options, m_errors, log))
        return EXIT_USAGE;

    CGameContext context;
    CStartup startup(context);
    // startUp() sets exitCode itself when it asks to stop.
    if (int exitCode = EXIT_OK; startUp(startup, m_options, m_errors, exitCode))
        return exitCode;

    headless::CHeadlessPlatform platform(std::move(input), m_errors);
    host::IHostWindow* window = openWindow(platform, context);
    if (!window) {
        m_errors << "velnora: cannot open the headless window\n";
        return EXIT_BOOT_FAILED;
    }
    // Sample k of --audio-out is the output at 1000 ms + k / 44.1 ms: the
    // device's first update comes with frame 0.
    headless::CHeadlessAudioDevice& audio = platform.headlessAudio();
    if (!m_options.audioOutFile.empty() && audio.startCapture(m_options.audioOutFile)) {
        m_errors << "velnora: cannot write " << m_options.audioOutFile << "\n";
        return EXIT_USAGE;
    }
    // --renderer=gl: the frames drawn by the OpenGL renderer on an off-screen context
    std::shared_ptr<CGpuRenderer> gpu;
    // An empty renderer or "soft" leaves gpu null, so the session draws in software; only an
    // explicit gl that fails ends the run.
    if (m_options.renderer == "gl" && !(gpu = createGlRenderer(*window)))
        return EXIT_USAGE;
    std::unique_ptr<CGameSession> session = createSession(context, platform, *window, m_options, log.get(), gpu);
    // boot() returning true is a failure; the boot error text is converted to UTF-8, and the
    // unconverted text is printed if that conversion fails.
    if (session->boot()) {
        const std::string text = startup.bootErrorText();
        m_errors << engineToUtf8(text, processEncodingFallback(), os::CONVERT::REPLACE).value_or(text);
        m_errors << bootFailureHint(context.settings());
        return EXIT_BOOT_FAILED;
    }
    // A screenshot that cannot be written ends the run as a usage error, so neither the variable
    // dump nor the audio file is written.
    if (runFrames(platform, *window, *session))
        return EXIT_USAGE;

    if (!m_options.dumpVarsFile.empty() && writeVariableDump(m_options.dumpVarsFile, session->variables(), m_errors))
        return EXIT_USAGE;
    // The WAV is finished here, after the last frame, so its length matches the frames actually
    // run.
    if (audio.stopCapture()) {
        m_errors << "velnora: cannot write " << m_options.audioOutFile << "\n";
        return EXIT_USAGE;
    }
    return EXIT_OK;
}

bool CHeadlessRunner::runFrames(headless::CHeadlessPlatform& platform, host::IHostWindow& window,
                                CGameSession& session)
{
    // --realtime: frame i starts no sooner than i / 60 s after the first, so
    // a browser or curl can reach the debug server while the run goes on
    os::CSystemClock realClock;
    const uint32_t realStart = realClock.timeGetTime();
    // Without --frames there is no limit; the loop then ends only on a close or the scenario's
    // end.
    for (int64_t frame = 0; !m_options.frames || frame < *m_options.frames; ++frame) {
        if (m_options.realtime) {
            // Pacing target for this frame, e.g. frame 3 is due 3000 / 60 = 50 ms after the first;
            // this affects only real time, not the virtual clock fed to update().
            const uint32_t due = static_cast<uint32_t>(frame * 1000 / 60);
            // Unsigned subtraction keeps the elapsed time right even if the millisecond counter
            // wraps between the two reads.
            const uint32_t elapsed = realClock.timeGetTime() - realStart;
            if (elapsed < due)
                std::this_thread::sleep_for(std::chrono::milliseconds(due - elapsed));
        }
        platform.beginFrame(frame);
        bool closing = false;
        host::CHostEvent event;
        // Events for this frame are routed until one asks to close; any still queued are left
        // unread.
        while (!closing && window.pollEvent(event))
            closing = session.routeEvent(event, window);
        // A closing frame saves and stops without updating or rendering, so it is not counted in
        // m_framesRun and gets no screenshot.
        if (closing) {
            session.exitSave();
            break;
        }
        session.waitForNetwork();
        // The virtual time that beginFrame() set is passed here.
        session.update(platform.clock().timeGetTime());
        session.render();
        if (writeScreenshots(frame, session))
            return true;
        // Counted only after the frame rendered and its screenshots were written, so framesRun()
        // reports complete frames, including a final one that ended the scenario.
        m_framesRun = frame + 1;
        if (session.status() == STATUS_ENDED)
            break;
    }
    return false;
}

} // namespace velnora
