/*
 * Builds and runs one game. The constructor makes the stage, then the services that need its
 * renderer and loaders, then the engine over them, and then installs the tag libraries; each step
 * reads members the step before it set. Each frame the runner calls update and then render. Window
 * events go through routeEvent, where native input may claim them before routeWindowEvent passes
 * them to the engine. Teardown drops the engine before anything it refers to.
 */
#include "app/launcher/game_session.h"

#include "app/launcher/debug_session.h"
#include "app/launcher/game_context.h"
#include "app/launcher/lua_engine_host.h"
#include "app/launcher/tag_installs.h"

#include "app/native_input/native_input.h"
#include "base/dynamic_variables.h"
#include "base/encoding.h"
#include "display/layer.h"
#include "display/script/engine_stage.h"
#include "engine/system_tags.h"
#include "engine/system_tags_channel.h"
#include "engine/velnora.h"
#include "fs/file_factory.h"
#include "gfx/soft/software_renderer.h"
#include "host/console.h"
#include "host/host_window.h"
#include "host/platform.h"
#include "lua/velnora_lua.h"
#include "net/tags/velnora_http.h"
#include "os/network.h"
#include "platform/audio/headless_audio_device.h"
#include "platform/video/ffmpeg_player.h"
#include "sound/tags/engine_sound.h"
#include "sound/tags/sound_tags.h"
#include "save/game/save_data.h"
#include "text/backlog/back_log.h"
#include "text/message/message_flow.h"
#include "text/message/message_var_source.h"
#include "video/tags/video_tags.h"

namespace velnora {

CGameSeams CGameSeams::of(host::IPlatform& platform, host::IHostWindow& window)
{
    return { platform.clock(),     window,           platform.interProcess(), platform.urlOpener(),
             platform.libraries(), platform.console(), &platform.audio() };
}

CGameSession::CGameSession(CGameContext& context, const CGameSeams& seams, const CLauncherOptions& options,
    LOG_SINK logSink, CSessionRenderer renderer)
{
    m_netTimeout = options.netTimeout;
    // These three calls must stay in this order. createServices reads m_renderer and the stage's
    // loaders, and createEngine reads every service pointer.
    createStage(context, std::move(renderer));
    createServices(context, seams, options);
    // ownLog is true only when the caller passed no sink; in that case the engine's system host
    // also gets the console.
    createEngine(context, seams, !logSink);
    // The install needs the engine and its script position, so it must come after createEngine.
    // m_luaHost, m_messageVars, m_nativeInput, m_soundTags and m_videoTags are still empty when
    // they are handed over here.
    CTagInstall install { .context = *m_engine,
                          .position = m_engine->scriptPosition(),
                          .seams = seams,
                          .game = context,
                          .stage = *m_stage,
                          .messages = *m_messages,
                          .backlog = *m_backlog,
                          .sound = *m_sound,
                          .save = *m_save,
                          .lua = *m_lua,
                          .http = m_http,
                          .video = m_video,
                          .network = *m_network,
                          .netTimeout = m_netTimeout,
                          .luaHost = m_luaHost,
                          .messageVars = m_messageVars,
                          .nativeInput = m_nativeInput,
                          .soundTags = m_soundTags,
                          .videoTags = m_videoTags };
    installTagLibraries(install);

    // Without a sink from the caller, the log is written to the platform console. The lambda holds
    // only a pointer, so the console must outlive the session.
    if (!logSink) {
        host::IConsole* console = &seams.console;
        logSink = [console](std::string_view utf8) { console->write(utf8); };
    }
    m_engine->setLogConsole(std::move(logSink));
}

// The stage draws through the runner's renderer, else in software at the game size.
void CGameSession::createStage(CGameContext& context, CSessionRenderer renderer)
{
    const CDynamicVariables& settings = context.settings();
    // Clamped to at least 1, so a zero or negative ini.Width gives a one-pixel-wide picture rather
    // than none.
    const int32_t width = std::max(1, static_cast<int32_t>(settings.getInt("ini.Width")));
    const int32_t height = std::max(1, static_cast<int32_t>(settings.getInt("ini.Height")));
    if (!renderer.renderer) {
        m_software = std::make_shared<CSoftwareRenderer>();
        m_software->setSelf(m_software);
        // Fails only without memory for the picture; the session then draws nothing.
        (void)m_software->initialize(width, height);
        renderer.renderer = m_software;
        renderer.setLayerFactory = [software = m_software.get()](CSessionRenderer::LAYER_FACTORY factory) {
            software->setLayerFactory(std::move(factory));
        };
    }
    m_renderer = renderer.renderer;
    // A zero or negative size is passed as 0; casting -1 straight to uint64_t would give a huge
    // limit.
    const int32_t cacheLimit = settings.getInt("ini.SurfaceCacheSize");
    m_stage = std::make_shared<CEngineStage>(m_renderer, std::make_shared<CVelnoraPackFileFactory>(context.files()),
                                             context.tweens(), width, height,
                                             cacheLimit > 0 ? static_cast<uint64_t>(cacheLimit) : 0u);
    m_stage->setSidePicture(settings.getString("ini.SidePicture"));
    // The layer factory needs the stage's mouse state, so it can be set only now. On the software
    // renderer it goes through the lambda set above.
    if (renderer.setLayerFactory)
        renderer.setLayerFactory(CLayer::factory(m_stage->stage().getMouseState()));
}

// The services the engine is made with, before it exists.
void CGameSession::createServices(CGameContext& context, const CGameSeams& seams, const CLauncherOptions& options)
{
    const CDynamicVariables& settings = context.settings();
    // The debugger channel is both the log's destination in debug mode 2 and
    // the object the debug tag opens, so the engine and the tags share it.
    m_debugger = std::make_shared<CProcessCommunication>(
        seams.interProcess, options.debugChannel.empty() ? std::string(host::DEBUG_CHANNEL) : options.debugChannel);
    m_network = std::make_unique<os::CNetwork>();
    // Converts a stored path from the engine's encoding to UTF-8, replacing characters that cannot
    // be converted. When the conversion yields nothing, the raw setting is used as it is.
    const auto hostPath = [&settings](std::string_view key) {
        const std::string path = settings.getString(key);
        return engineToUtf8(path, processEncodingFallback(), os::CONVERT::REPLACE).value_or(path);
    };
    // runtimeBase is left unset, so the token folder goes under the user's runtime folder.
    m_debugSession = std::make_shared<CDebugSession>(
        m_debugger, *m_network, seams.clock, std::make_shared<CVelnoraPackFileFactory>(context.files()),
        CDebugServerSetup { .listenAddress = options.debugAddress,
                            .gameFolder = hostPath(SETTING_GAME_DATA_PATH),
                            .saveFolder = hostPath(SETTING_SAVE_DATA_PATH),
                            .console = &seams.console,
                            .port = options.debugServer });
    // Message text shares the stage's loaders and the game's glyph cache, which is the same cache
    // the debug session writes out.
    m_messages = std::make_shared<CMessageFlow>(m_renderer, std::make_shared<CVelnoraPackFileFactory>(context.files()),
                                                m_stage->sharedLoaders(), context.tweens(), context.glyphs());
    m_backlog = std::make_shared<CBackLog>();
    // After this block m_audio is never null, which update relies on. The silent device is owned
    // by m_silentAudio.
    m_audio = seams.audio;
    if (!m_audio) {
        m_silentAudio = std::make_unique<headless::CHeadlessAudioDevice>();
        m_audio = m_silentAudio.get();
    }
    m_sound = std::make_shared<CEngineSound>(std::make_shared<CVelnoraPackFileFactory>(context.files()), *m_audio,
                                             seams.clock, context.tweens());
    // Full-window videos run on the engine's clock and report to its log.
    m_player = std::make_shared<CFfmpegPlayer>(
        std::make_shared<CVelnoraPackFileFactory>(context.files()), m_audio, [this] { return m_engine->now(); },
        m_renderer, [this](const std::string& line) { m_engine->reportText(ITagContext::LEVEL_ERROR, nullptr, line); });
    // The player made above reaches m_engine for its clock and its log. The engine exists only
    // from createEngine on, so the player must not call back before then.
    m_video = std::make_shared<CEngineVideo>(m_player);
    m_save = std::make_shared<CSaveData>();
    // Lua runs before the engine boots: scenario files carry Lua sections.
    m_lua = std::make_shared<CLua>(static_cast<size_t>(options.luaMemoryMegabytes) << 20);
    m_http = std::make_shared<CVelnoraHttp>(*m_network, seams.clock,
                                            std::make_shared<CVelnoraPackFileFactory>(context.files()));
    m_http->setDownloadLimit(options.httpMaxDownload);
}

// The engine over the services; the debug session and the save manager,
// which the engine holds as services, learn of it afterwards.
void CGameSession::createEngine(CGameContext& context, const CGameSeams& seams, bool ownLog)
{
    CEngineServices services { .lua = m_lua,
                               .save = m_save,
                               .messages = m_messages,
                               .stage = m_stage,
                               .sound = m_sound,
                               .backlog = m_backlog,
                               .video = m_video,
                               .http = m_http,
                               .debugger = m_debugSession };
    CSystemHost systemHost;
    systemHost.urls = &seams.urls;
    systemHost.libraries = &seams.libraries;
    systemHost.console = ownLog ? &seams.console : nullptr;
    systemHost.debugger = m_debugger.get();
    // The debug tag's server request reaches the debug session through a raw pointer.
    // m_debugSession is declared before m_engine, so it is destroyed after the engine.
    systemHost.startServer = [debugging = m_debugSession.get()](uint16_t port, const std::string& root) {
        debugging->startServer(port, root);
    };
    m_engine = std::make_unique<CVelnora>(seams.clock, seams.window, context.settings(), context.files(), services,
                                          std::move(systemHost));
    // Attached only now because the engine is the tag context the session reads. Here the stage
    // pointer is always set, by createStage.
    m_debugSession->attach(*m_engine, m_engine->scriptPosition(), *m_lua, m_stage.get());
    m_debugSession->setGlyphCache(context.glyphs());
    // Starts the --debug-server listener from the constructor, so it is running before any call to
    // boot.
    m_debugSession->startRequestedServer();
    // The engine is passed for both of the first two parameters, together with raw pointers to
    // parts this session owns.
    m_save->attach(*m_engine, *m_engine,
                   { .stage = m_stage.get(), .messages = m_messages.get(), .backlog = m_backlog.get(), .sound = m_sound.get() });
}

CGameSession::~CGameSession()
{
    // The engine's tags and tweens refer to the stage: the engine goes first.
    // Lua's view of the engine goes with it.
    m_engine.reset();
    // Any members left after these are destroyed in reverse declaration order, so the renderers
    // and the stage go last.
    m_luaHost.reset();
}

bool CGameSession::boot()
{
    return m_engine->boot(false);
}

void CGameSession::update(uint32_t now)
{
    // The device first: cursors reach this frame's time before players refill.
    m_audio->update(now);
    m_engine->update(now);
    // After the engine: a video the frame's tags started begins this frame.
    m_player->advance();
}

void CGameSession::updateInModalLoop(uint32_t now)
{
    m_engine->updateInModalLoop(now);
}

void CGameSession::waitForNetwork()
{
    // Only an engine waiting on HTTP blocks here; any other status returns at once.
    if (m_engine->status() == STATUS_HTTP)
        m_http->waitForResult(m_netTimeout);
}

bool CGameSession::render()
{
    // A playing video owns the frame: when the player drew, neither the stage nor native input is
    // drawn.
    if (m_player->render())
        return true;
    // When native input needs a frame, one is forced, so a blinking caret is still drawn on a
    // frame the stage would skip.
    if (m_nativeInput->needsFrame())
        m_stage->stage().requestFrame();
    if (!m_stage->render())
        return false;
    // Drawn over the stage's picture using the stage's display fit, so the dialog lines up with
    // the game picture.
    m_nativeInput->draw(*m_renderer, m_stage->stage().getDisplayFit());
    return true;
}

bool CGameSession::isIdle() const
{
    // the dialog and the text field blink their carets
    return m_engine->isIdle() && !m_nativeInput->needsFrame();
}

bool CGameSession::routeEvent(const host::CHostEvent& event, host::IHostWindow& window)
{
    // An event that native input claims never reaches the engine and never closes the window.
    return !m_nativeInput->claimEvent(event) && routeWindowEvent(*m_engine, window, event);
}

bool CGameSession::windowButtonEvent(int32_t kind)
{
    return m_engine->windowButtonEvent(kind);
}

void CGameSession::exitSave()
{
    m_engine->exitSave();
}

ENGINE_STATUS CGameSession::status() const
{
    return m_engine->status();
}

bool CGameSession::isSkipping() const
{
    return m_engine->isSkipping();
}

CVelnoraVariables& CGameSession::variables()
{
    return m_engine->variables();
}

namespace {

enum WINDOW_BUTTON : int32_t { BUTTON_CLOSE = 0, BUTTON_MAXIMISE = 1, BUTTON_MINIMISE = 2 };

} // namespace

bool routeWindowEvent(CVelnora& engine, host::IHostWindow& window, const host::CHostEvent& event)
{
    using host::EVENT;
    switch (event.type) {
    case EVENT::WINDOW_CLOSE:
        // Close is the only event that can return true, and only when no script consumed it.
        return !engine.windowButtonEvent(BUTTON_CLOSE);
    // Example: an unconsumed maximise with s.enablemaximizedwindow at 0 flips full screen on each
    // press. Any non-zero value leaves the window as it is.
    case EVENT::WINDOW_MAXIMISE:
        // A maximised window is the full screen unless the game asks otherwise.
        if (!engine.windowButtonEvent(BUTTON_MAXIMISE) && engine.variables().getInt("s.enablemaximizedwindow") == 0)
            window.setFullscreen(!window.isFullscreen());
        return false;
    case EVENT::WINDOW_MINIMISE:
        if (!engine.windowButtonEvent(BUTTON_MINIMISE))
            window.minimise();
        return false;
    case EVENT::MOUSE_MOVE:
        engine.onMouseMove();
        engine.input().handleEvent(event);
        return false;
    case EVENT::TOUCH_DOWN:
    case EVENT::TOUCH_MOVE:
    case EVENT::TOUCH_UP:
        // Touches carry the engine's current time and bypass the input handler.
        engine.touch().handleEvent(event, engine.now());
        return false;
    default:
        // Every other event type goes to input and never closes the window.
        engine.input().handleEvent(event);
        return false;
    }
}

} // namespace velnora
