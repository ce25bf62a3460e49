#include "app/launcher/window_runner.h"

#include <cstdio>
#include <utility>
#include <cstring>
#include <ostream>

#include "base/dynamic_variables.h"
#include "base/encoding.h"
#include "app/launcher/boot_hint.h"
#include "app/launcher/game_context.h"
#include "app/launcher/game_session.h"
#include "app/launcher/run_support.h"
#include "app/launcher/startup.h"
#include "app/launcher/session_setup.h"
#include "app/launcher/variable_dump.h"
#include "display/script/engine_stage.h"
#include "display/stage.h"
#include "vars/velnora_variables.h"
#include "fs/archive_tables.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"
#include "platform/gl/gpu_renderer.h"
#include "os/files.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_window.h"

namespace velnora {

namespace {

std::string hostText(const std::string& engine)
{
    return engineToUtf8(engine, processEncodingFallback(), os::CONVERT::REPLACE).value_or(engine);
}

constexpr const char* STARTUP_ERROR_CAPTION = "起動エラー";
constexpr uint32_t IDLE_WAKE_MS = 250;

// The window's GL context as the renderer's context.
class CWindowGpuContext : public IGpuContext {
public:
    explicit CWindowGpuContext(host::IGlSurface& surface) : m_surface(surface) { }
    bool makeCurrent() override { return m_surface.makeCurrent(); }
    void swapBuffers() override { m_surface.swapBuffers(); }
    TPointI getDrawableSize() const override
    {
        return TPointI(m_surface.drawableWidth(), m_surface.drawableHeight());
    }
    bool hasWindowFramebuffer() const override { return true; }

private:
    host::IGlSurface& m_surface;
};

} // namespace

CWindowRunner::CWindowRunner(CLauncherOptions options, std::ostream& errors)
    : m_options(std::move(options))
    , m_errors(errors)
{
}

CWindowRunner::~CWindowRunner() = default;

int CWindowRunner::run(sdl::CSdlPlatform& platform)
{
    CFolderKeeper folder;
    m_options.dumpVarsFile = absolutePath(m_options.dumpVarsFile);
    m_options.screenshotFile = absolutePath(m_options.screenshotFile);
    for (CScreenshotRequest& shot : m_options.screenshots)
        shot.file = absolutePath(shot.file);
    m_options.logFile = absolutePath(m_options.logFile);
    if (m_options.saveDirectory)
        m_options.saveDirectory = absolutePath(*m_options.saveDirectory);
    if (!m_options.inputFile.empty())
        m_errors << "velnora: --input is for headless runs; the window takes the real input\n";
    if (!m_options.audioOutFile.empty())
        m_errors << "velnora: --audio-out is for headless runs; a window plays its sound\n";

    m_context = std::make_unique<CGameContext>();
    CStartup startup(*m_context);
    int exitCode = EXIT_OK;
    if (std::string failure; startUp(startup, m_options, m_errors, exitCode, &failure)) {
        // started from a desktop, the player has no terminal to read
        if (!failure.empty())
            showStartupError(platform, failure);
        return exitCode;
    }
    const int code = runGame(platform, startup);
    // the engine refers to the window, the renderer to its context: they go first
    m_session.reset();
    m_log.reset();
    m_context.reset();
    m_gpu.reset();
    m_gameWindow.reset();
    m_window = nullptr;
    platform.closeWindow();
    return code;
}

bool CWindowRunner::openWindow(sdl::CSdlPlatform& platform)
{
    const CDynamicVariables& settings = m_context->settings();
    const int32_t width = settings.getInt("ini.Width");
    const int32_t height = settings.getInt("ini.Height");
    const bool framed = !settings.getBool("ini.Frameless");

    host::CWindowRequest request;
    request.resizable = framed && settings.getBool("ini.Resizable");
    request.framed = framed;
    // a first size without the frame, which the desktop only tells once the
    // window is up; the window rules place it again with the real frame
    const std::optional<CWindowPlacement> estimate = placeWindow(platform.primaryDesktop(), {}, width, height);
    request.clientWidth = estimate ? estimate->clientWidth : width;
    request.clientHeight = estimate ? estimate->clientHeight : height;

    const bool software = m_options.renderer == "soft" || settings.mapContains(SETTING_APPLICATION_ARGUMENTS, "fsr")
        || settings.getBool("ini.ForceSoftwareRender");
    std::string gpuError;
    if (!software && openGpuWindow(platform, request, gpuError) && !gpuError.empty())
        m_errors << "velnora: OpenGL is not available (" << gpuError << "); drawing in software\n";
    if (!m_gpu) {
        platform.setWindowOptions(sdl::CWindowOptions {});
        if (!platform.openWindow(request)) {
            m_errors << "velnora: cannot open the window: " << platform.lastError() << "\n";
            return true;
        }
    }
    m_window = platform.sdlWindow();
    m_gameWindow = std::make_unique<CGameWindow>(*m_window, static_cast<IWindowOwner&>(*this));
    const std::optional<CWindowPlacement> placed = m_gameWindow->place(width, height);
    if (!placed)
        return true;
    CStartup::takeDesktopGameSize(m_context->settings(), placed->clientWidth, placed->clientHeight);
    m_gameWindow->setFixedAspect(settings.getBool("ini.FixedAspectRatio"));
    const bool screenSaver = settings.getBool("ini.ScreenSaver");
    m_gameWindow->setScreenSaverMode(screenSaver);
    // as a screen saver we are what the desktop would show
    m_window->setScreenSaverAllowed(!screenSaver);
    m_window->setBlockedLoopHook([this] { blockedLoopFrame(); });
    m_sideCut = settings.getBool("ini.SideCut");
    return false;
}

bool CWindowRunner::openGpuWindow(
    sdl::CSdlPlatform& platform, const host::CWindowRequest& request, std::string& error)
{
    const auto softwareRasteriser = [this](const std::string& device) {
        // OpenGL on the CPU draws far slower than the software renderer
        m_errors << "velnora: OpenGL here is " << device
                 << ", a software rasteriser; the software renderer draws (--renderer=gl forces OpenGL)\n";
    };
    // asked in a child process first: the driver would stay mapped in ours
    if (const std::optional<std::string> device = m_options.renderer.empty() ? platform.probeGlRenderer() : std::nullopt;
        device && isSoftwareRasteriser(*device)) {
        softwareRasteriser(*device);
        return true;
    }
    sdl::CWindowOptions windowOptions;
    windowOptions.openGl = true;
    platform.setWindowOptions(windowOptions);
    if (!platform.openWindow(request)) {
        error = platform.lastError();
        return true;
    }
    host::IGlSurface* surface = platform.sdlWindow()->glSurface();
    std::shared_ptr<CGpuRenderer> gpu
        = surface ? createGpuRenderer(std::make_shared<CWindowGpuContext>(*surface)) : nullptr;
    if (!gpu || gpu->initialize(platform.sdlWindow())) {
        error = gpu ? gpu->getLastError() : "no OpenGL context";
        gpu.reset();
        // a window opened for OpenGL has no picture presenter
        platform.closeWindow();
        return true;
    }
    if (m_options.renderer.empty() && isSoftwareRasteriser(gpu->getDeviceName())) {
        softwareRasteriser(gpu->getDeviceName());
        gpu.reset();
        platform.closeWindow();
        return true;
    }
    gpu->setSelf(gpu);
    m_gpu = std::move(gpu);
    return false;
}

int CWindowRunner::runGame(sdl::CSdlPlatform& platform, CStartup& startup)
{
    const CDynamicVariables& settings = m_context->settings();
    if (screenSaverStops(platform))
        return EXIT_OK;
    if (openLogFile(m_options, m_errors, m_log))
        return EXIT_USAGE;
    if (openWindow(platform)) {
        const char* text = "ウィンドウの生成に失敗しました。\nデスクトップ解像度が低すぎることが原因の可能性があります。";
        m_errors << text << "\n";
        // without a window the box stands alone: a player started from a desktop sees no terminal
        showStartupError(platform, text);
        return EXIT_BOOT_FAILED;
    }
    startSession(platform, m_log.get());
    if (m_session->boot()) {
        const std::string text = hostText(startup.bootErrorText());
        const std::string hint = bootFailureHint(settings);
        m_errors << text;
        m_errors << hint;
        // the box names the remedy too: the boot error itself names only files
        showStartupError(platform, text + "\n" + hint.substr(hint.starts_with("velnora: ") ? 9 : 0));
        return EXIT_BOOT_FAILED;
    }
    if (runFrames(platform.clock()))
        return EXIT_USAGE;

    if (!m_options.screenshotFile.empty())
        writeScreenshot(m_options.screenshotFile);
    if (!m_options.dumpVarsFile.empty() && writeVariableDump(m_options.dumpVarsFile, m_session->variables(), m_errors))
        return EXIT_USAGE;
    return EXIT_OK;
}

bool CWindowRunner::screenSaverStops(sdl::CSdlPlatform& platform)
{
    const CDynamicVariables& settings = m_context->settings();
    if (!settings.getBool("ini.ScreenSaver"))
        return false;
    const auto arguments = settings.getMap(SETTING_APPLICATION_ARGUMENTS);
    // a preview request, or a start without "run as saver": nothing to show
    if (arguments.contains("p") || arguments.contains("P"))
        return true;
    if (!arguments.contains("s") && !arguments.contains("S")) {
        platform.messageBox("", hostText(settings.getString("ini.ScreenSaverTitle")), host::MESSAGE_ICON::NONE);
        return true;
    }
    return false;
}

void CWindowRunner::startSession(sdl::CSdlPlatform& platform, std::FILE* log)
{
    m_session = createSession(*m_context, platform, *m_gameWindow, m_options, log, m_gpu);
    if (!m_gpu)
        showMarginPicture();
    CStage& stage = m_session->stage().stage();
    if (stage.getPowerSaving() == CStage::POWER_SAVING_OFF)
        stage.setPowerSaving(m_context->settings().getInt("ini.PowerSaving") != 0 ? CStage::POWER_SAVING_ON
                                                                                 : CStage::POWER_SAVING_OFF);
    refitDisplay();
}

bool CWindowRunner::runFrames(host::IClock& clock)
{
    m_clock = &clock;
    const CFps::SLEEP sleep = [](uint32_t milliseconds) { sdl::CSdlPlatform::sleep(milliseconds); };
    const CStage& stage = m_session->stage().stage();
    for (int64_t frame = 0; !m_options.frames || frame < *m_options.frames; ++frame) {
        if (m_frameHook)
            m_frameHook(frame);
        // Waking sixty times a second to find nothing to do is most of an idle
        // game's cost: sleep until input arrives. The bound only limits the
        // harm should something that moves with time have gone unnoticed.
        if (m_idle && m_window->waitForEvent(IDLE_WAKE_MS))
            m_fps.restart();
        if (pumpEvents()) {
            if (m_session->status() != STATUS_ENDED)
                m_session->exitSave();
            break;
        }
        const bool render = m_fps.wait(clock, sleep);
        m_inFrame = true;
        m_lastFrame = m_fps.frameTime();
        m_session->update(m_fps.frameTime());
        m_fps.setNoLimit(m_session->isSkipping());
        const bool drew = render && m_session->render();
        if (drew) {
            present();
            ++m_framesRendered;
        }
        m_idle = render && !drew && stage.getPowerSaving() == CStage::POWER_SAVING_ON && m_session->isIdle();
        m_inFrame = false;
        if (writeFrameScreenshots(frame))
            return true;
        m_framesRun = frame + 1;
        if (m_session->status() == STATUS_ENDED)
            break;
    }
    return false;
}

void CWindowRunner::showStartupError(sdl::CSdlPlatform& platform, std::string_view text)
{
    if (m_messageHook)
        m_messageHook(STARTUP_ERROR_CAPTION, text);
    else if (m_window)
        m_window->messageBox(STARTUP_ERROR_CAPTION, text, host::MESSAGE_BUTTONS::OK, host::MESSAGE_ICON::ERROR);
    else
        platform.messageBox(STARTUP_ERROR_CAPTION, text, host::MESSAGE_ICON::ERROR);
}

// The software picture is fitted by the window: its margins get the side
// picture there (32-bit, as the stage keeps it).
void CWindowRunner::showMarginPicture()
{
    ISurface* side = m_session->stage().sidePicture().get();
    if (side && side->getBytesPerPixel() == 4 && side->getRow(0))
        m_window->setMarginPicture(
            host::CPictureView { side->getRow(0), side->getWidth(), side->getHeight(), side->getPitch() });
}

bool CWindowRunner::pumpEvents()
{
    host::CHostEvent event;
    while (m_gameWindow->pollEvent(event)) {
        switch (m_gameWindow->handleEvent(event)) {
        case CGameWindow::RESULT_CLOSE:
            return true;
        case CGameWindow::RESULT_HANDLED:
            break;
        case CGameWindow::RESULT_PASS:
            if (m_session->routeEvent(event, *m_gameWindow))
                return true;
            break;
        }
    }
    return false;
}

// The platform holds the event loop (a live resize or move): the reduced
// frame keeps tweens, sounds and the picture going, no faster than the frame
// rate and never inside a frame of the loop.
void CWindowRunner::blockedLoopFrame()
{
    if (m_inFrame || !m_session || !m_clock)
        return;
    const uint32_t now = m_clock->timeGetTime();
    // a loop that is not held runs its own frames
    if (static_cast<float>(now - m_lastFrame) < 2.0f * m_fps.period())
        return;
    m_inFrame = true;
    m_lastFrame = now;
    refitDisplay(); // the size may be changing under the drag
    m_session->updateInModalLoop(now);
    if (m_session->render())
        present();
    m_inFrame = false;
}

void CWindowRunner::present()
{
    // the GPU renderer presented at the end of its frame
    if (m_gpu)
        return;
    // a frame left out drew nothing: the window shows its picture already,
    // unless it lost it (exposed, resized, restored)
    if (m_session->renderer().wasFrameUnchanged() && !m_pictureLost)
        return;
    m_pictureLost = false;
    const ISurface& picture = std::as_const(m_session->renderer()).backBuffer();
    const host::CPictureView view { picture.getRow(0), picture.getWidth(), picture.getHeight(), picture.getPitch() };
    m_window->presentPicture(view, m_target);
}

bool CWindowRunner::writeFrameScreenshots(int64_t frame)
{
    for (const CScreenshotRequest& shot : m_options.screenshots)
        if (shot.frame == frame && writeScreenshot(shot.file))
            return true;
    return false;
}

bool CWindowRunner::writeScreenshot(const std::string& file)
{
    CSurface shot;
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    if (m_gpu) {
        m_gpu->captureScreen(shot);
    } else if (!m_window->readOutput(pixels, width, height) && !shot.create(width, height, ISurface::FORMAT_X8R8G8B8)) {
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(shot.getRow(y), pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4u,
                static_cast<size_t>(width) * 4u);
    } else {
        // no read-back from this output: the picture itself
        m_session->output().captureScreen(shot);
    }
    if (CPng().writeFile(shot, file, 6)) {
        m_errors << "velnora: cannot write " << file << "\n";
        return true;
    }
    return false;
}

bool CWindowRunner::windowButtonEvent(int32_t kind)
{
    return m_session && m_session->windowButtonEvent(kind);
}

bool CWindowRunner::keepsMaximisedWindow()
{
    return m_session && m_session->variables().getInt("s.enablemaximizedwindow") != 0;
}

void CWindowRunner::refitDisplay()
{
    if (!m_window || !m_session)
        return;
    const host::CRect client = m_window->clientRect();
    if (m_gpu) {
        // the GPU renderer draws at the drawable size and the stage fits the picture into it
        const int32_t drawableWidth = m_window->drawableWidth();
        const int32_t drawableHeight = m_window->drawableHeight();
        if (drawableWidth > 0 && drawableHeight > 0
            && (drawableWidth != m_gpu->getWidth() || drawableHeight != m_gpu->getHeight()) && m_gpu->resize())
            m_errors << "velnora: " << m_gpu->getLastError() << "\n";
        m_window->setEngineView(drawableView(client.width, client.height, drawableWidth, drawableHeight));
        m_session->stage().updateDisplayFit(m_sideCut);
        redraw();
        return;
    }
    const ISurface& picture = m_session->renderer().backBuffer();
    const CPictureFit fit = fitPicture(client.width, client.height, m_window->drawableWidth(),
        m_window->drawableHeight(), picture.getWidth(), picture.getHeight(), m_sideCut);
    m_window->setEngineView(fit.view);
    m_target = fit.target;
    redraw();
}

void CWindowRunner::redraw()
{
    m_pictureLost = true;
    if (m_session)
        m_session->stage().stage().requestFrame();
}

} // namespace velnora
