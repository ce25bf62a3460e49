#include "app/launcher/headless_runner.h"

#include "base/dynamic_variables.h"
#include "base/encoding.h"
#include "app/launcher/boot_hint.h"
#include "app/launcher/game_context.h"
#include "app/launcher/game_session.h"
#include "app/launcher/run_support.h"
#include "app/launcher/startup.h"
#include "app/launcher/variable_dump.h"
#include "app/launcher/window_events.h"
#include "engine/velnora.h"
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

bool CHeadlessRunner::loadInput(std::string& text)
{
    if (m_options.inputFile.empty())
        return false;
    std::optional<std::string> bytes = readWholeFile(m_options.inputFile);
    if (!bytes) {
        m_errors << "velnora: cannot read the input file " << m_options.inputFile << "\n";
        return true;
    }
    text = std::move(*bytes);
    return false;
}

bool CHeadlessRunner::writeScreenshots(int64_t frame, CGameSession& session)
{
    CSurface captured;
    for (const CScreenshotRequest& shot : m_options.screenshots) {
        if (shot.frame != frame)
            continue;
        const ISurface* output = nullptr;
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
    m_options.dumpVarsFile = absolutePath(m_options.dumpVarsFile);
    m_options.audioOutFile = absolutePath(m_options.audioOutFile);
    for (CScreenshotRequest& shot : m_options.screenshots)
        shot.file = absolutePath(shot.file);
    if (m_options.saveDirectory)
        m_options.saveDirectory = absolutePath(*m_options.saveDirectory);
    std::string inputText;
    if (loadInput(inputText))
        return EXIT_USAGE;
    headless::CInputScript input;
    std::vector<headless::CInputScriptError> inputErrors;
    if (input.parse(inputText, inputErrors)) {
        for (const auto& error : inputErrors)
            m_errors << headless::formatInputError(m_options.inputFile, error) << "\n";
        return EXIT_USAGE;
    }
    FILE_PTR log;
    if (!m_options.logFile.empty() && !(log = FILE_PTR(os::openFile(m_options.logFile, "wb")))) {
        m_errors << "velnora: cannot write the log file " << m_options.logFile << "\n";
        return EXIT_USAGE;
    }

    CGameContext context;
    CStartup startup(context);
    if (int exitCode = EXIT_OK; startUp(startup, m_options, m_errors, exitCode))
        return exitCode;

    const CDynamicVariables& settings = context.settings();
    headless::CHeadlessPlatform platform(std::move(input), m_errors);
    host::CWindowRequest request;
    request.clientWidth = settings.getInt("ini.Width");
    request.clientHeight = settings.getInt("ini.Height");
    if (request.clientWidth == 0 || request.clientHeight == 0)
        request.clientWidth = request.clientHeight = 0; // either 0: the whole desktop
    host::IHostWindow* window = platform.openWindow(request);
    if (!window) {
        m_errors << "velnora: cannot open the headless window\n";
        return EXIT_BOOT_FAILED;
    }
    CStartup::takeDesktopGameSize(context.settings(), window->clientWidth(), window->clientHeight());
    request.clientWidth = window->clientWidth();
    request.clientHeight = window->clientHeight();
    // Sample k of --audio-out is the output at 1000 ms + k / 44.1 ms: the
    // device's first update comes with frame 0.
    headless::CHeadlessAudioDevice audio;
    if (!m_options.audioOutFile.empty() && audio.startCapture(m_options.audioOutFile)) {
        m_errors << "velnora: cannot write " << m_options.audioOutFile << "\n";
        return EXIT_USAGE;
    }
    CGameSeams seams { platform.clock(), *window, platform.interProcess(), platform.urlOpener(), platform.libraries(),
                       platform.console(), &audio };
    CGameSession::LOG_SINK logSink;
    if (log) {
        std::FILE* file = log.get();
        logSink = [file](std::string_view utf8) {
            std::fwrite(utf8.data(), 1, utf8.size(), file);
            std::fflush(file);
        };
    }
    // --renderer=gl: the frames drawn by the OpenGL renderer on an off-screen context
    CSessionRenderer renderer;
    std::shared_ptr<CGpuRenderer> gpu;
    if (m_options.renderer == "gl") {
        std::string error;
        std::shared_ptr<CEglContext> context = CEglContext::create(request.clientWidth, request.clientHeight, error);
        gpu = context ? createGpuRenderer(context) : nullptr;
        if (gpu && gpu->initialize())
            error = gpu->getLastError();
        if (!error.empty()) {
            m_errors << "velnora: --headless --renderer=gl needs an off-screen OpenGL 3.3 context through EGL, and "
                        "there is none here ("
                     << error << "); leave out --renderer=gl to draw in software\n";
            return EXIT_USAGE;
        }
        renderer.renderer = gpu;
        renderer.setLayerFactory = [gpu](CSessionRenderer::LAYER_FACTORY factory) {
            gpu->setLayerFactory(std::move(factory));
        };
    }
    CGameSession session(context, seams, m_options, std::move(logSink), std::move(renderer));
    CVelnora& engine = session.engine();
    if (session.boot()) {
        const std::string text = startup.bootErrorText();
        m_errors << engineToUtf8(text, os::CONVERT::REPLACE).value_or(text);
        m_errors << bootFailureHint(settings);
        return EXIT_BOOT_FAILED;
    }

    // --realtime: frame i starts no sooner than i / 60 s after the first, so
    // a browser or curl can reach the debug server while the run goes on
    os::CSystemClock realClock;
    const uint32_t realStart = realClock.timeGetTime();
    for (int64_t frame = 0; !m_options.frames || frame < *m_options.frames; ++frame) {
        if (m_options.realtime) {
            const uint32_t due = static_cast<uint32_t>(frame * 1000 / 60);
            const uint32_t elapsed = realClock.timeGetTime() - realStart;
            if (elapsed < due)
                std::this_thread::sleep_for(std::chrono::milliseconds(due - elapsed));
        }
        platform.beginFrame(frame);
        bool closing = false;
        host::CHostEvent event;
        while (!closing && window->pollEvent(event))
            closing = !session.claimEvent(event) && routeWindowEvent(engine, *window, event);
        if (closing) {
            engine.exitSave();
            break;
        }
        session.waitForNetwork();
        session.update(platform.clock().timeGetTime());
        session.render();
        if (writeScreenshots(frame, session))
            return EXIT_USAGE;
        m_framesRun = frame + 1;
        if (engine.status() == STATUS_ENDED)
            break;
    }

    if (!m_options.dumpVarsFile.empty() && writeVariableDump(m_options.dumpVarsFile, engine.variables(), m_errors))
        return EXIT_USAGE;
    if (audio.stopCapture()) {
        m_errors << "velnora: cannot write " << m_options.audioOutFile << "\n";
        return EXIT_USAGE;
    }
    return EXIT_OK;
}

} // namespace velnora
