#include "app/launcher/game_session.h"

#include "app/launcher/debug_session.h"
#include "app/launcher/game_context.h"
#include "app/launcher/lua_engine_host.h"

#include "app/native_input/message_layer_target.h"
#include "app/native_input/native_input.h"
#include "base/dynamic_variables.h"
#include "base/encoding.h"
#include "display/layer.h"
#include "display/script/engine_stage.h"
#include "display/script/stage_tags.h"
#include "display/transition/tags/transition_tags.h"
#include "display/ui/tags/ui_tags.h"
#include "engine/system_tags.h"
#include "engine/system_tags_channel.h"
#include "engine/velnora.h"
#include "fs/file_factory.h"
#include "gfx/soft/software_renderer.h"
#include "display/script/layer_tags.h"
#include "host/console.h"
#include "lua/velnora_lua.h"
#include "net/tags/velnora_http.h"
#include "net/unison/cloud_sync.h"
#include "os/network.h"
#include "platform/audio/headless_audio_device.h"
#include "platform/video/ffmpeg_player.h"
#include "sound/tags/engine_sound.h"
#include "sound/tags/sound_tags.h"
#include "save/game/save_data.h"
#include "save/tags/save_tags.h"
#include "text/backlog/back_log.h"
#include "text/backlog/backlog_tags.h"
#include "text/message/message_flow.h"
#include "text/message/message_tags.h"
#include "text/message/message_var_source.h"
#include "video/tags/video_tags.h"

namespace velnora {

CGameSession::CGameSession(CGameContext& context, const CGameSeams& seams, const CLauncherOptions& options,
    LOG_SINK logSink, CSessionRenderer renderer)
{
    m_netTimeout = options.netTimeout;
    const CDynamicVariables& settings = context.settings();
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
    const int32_t cacheLimit = settings.getInt("ini.SurfaceCacheSize");
    m_stage = std::make_shared<CEngineStage>(m_renderer, std::make_shared<CVelnoraPackFileFactory>(context.files()),
                                             context.tweens(), width, height,
                                             cacheLimit > 0 ? static_cast<uint64_t>(cacheLimit) : 0u);
    m_stage->setSidePicture(settings.getString("ini.SidePicture"));
    if (renderer.setLayerFactory)
        renderer.setLayerFactory(CLayer::factory(m_stage->stage().getMouseState()));

    // The debugger channel is both the log's destination in debug mode 2 and
    // the object the debug tag opens, so the engine and the tags share it.
    m_debugger = std::make_shared<CProcessCommunication>(
        seams.interProcess, options.debugChannel.empty() ? std::string(host::DEBUG_CHANNEL) : options.debugChannel);
    m_network = std::make_unique<os::CNetwork>();
    const auto hostPath = [&settings](std::string_view key) {
        const std::string path = settings.getString(key);
        return engineToUtf8(path, os::CONVERT::REPLACE).value_or(path);
    };
    m_debugSession = std::make_shared<CDebugSession>(
        m_debugger, *m_network, seams.clock, std::make_shared<CVelnoraPackFileFactory>(context.files()),
        CDebugServerSetup { .listenAddress = options.debugAddress,
                            .gameFolder = hostPath(SETTING_GAME_DATA_PATH),
                            .saveFolder = hostPath(SETTING_SAVE_DATA_PATH),
                            .console = &seams.console });
    CEngineServices services;
    services.debugger = m_debugSession;
    services.stage = m_stage;
    m_messages = std::make_shared<CMessageFlow>(m_renderer, std::make_shared<CVelnoraPackFileFactory>(context.files()),
                                                m_stage->sharedLoaders(), context.tweens(), context.glyphs());
    services.messages = m_messages;
    m_backlog = std::make_shared<CBackLog>();
    services.backlog = m_backlog;
    m_audio = seams.audio;
    if (!m_audio) {
        m_silentAudio = std::make_unique<headless::CHeadlessAudioDevice>();
        m_audio = m_silentAudio.get();
    }
    m_sound = std::make_shared<CEngineSound>(std::make_shared<CVelnoraPackFileFactory>(context.files()), *m_audio,
                                             seams.clock, context.tweens());
    services.sound = m_sound;
    // Full-window videos run on the engine's clock and report to its log.
    m_player = std::make_shared<CFfmpegPlayer>(
        std::make_shared<CVelnoraPackFileFactory>(context.files()), m_audio, [this] { return m_engine->now(); },
        m_renderer, [this](const std::string& line) { m_engine->reportText(ITagContext::LEVEL_ERROR, nullptr, line); });
    m_video = std::make_shared<CEngineVideo>(m_player);
    services.video = m_video;
    m_save = std::make_shared<CSaveData>();
    services.save = m_save;
    // Lua runs before the engine boots: scenario files carry Lua sections.
    m_lua = std::make_shared<CLua>(static_cast<size_t>(options.luaMemoryMegabytes) << 20);
    services.lua = m_lua;
    m_http = std::make_shared<CVelnoraHttp>(*m_network, seams.clock,
                                            std::make_shared<CVelnoraPackFileFactory>(context.files()));
    m_http->setDownloadLimit(options.httpMaxDownload);
    services.http = m_http;
    CSystemHost systemHost;
    systemHost.urls = &seams.urls;
    systemHost.libraries = &seams.libraries;
    systemHost.console = logSink ? nullptr : &seams.console;
    systemHost.debugger = m_debugger.get();
    systemHost.startServer = [debugging = m_debugSession.get()](uint16_t port, const std::string& root) {
        debugging->startServer(port, root);
    };
    m_engine = std::make_unique<CVelnora>(seams.clock, seams.window, context.settings(), context.files(), services,
                                          std::move(systemHost));
    m_stage->attach(*m_engine);
    m_luaHost = std::make_unique<CLuaEngineHost>(
        *m_engine, *m_stage,
        CLuaHostSeams { seams.urls, seams.clock, context.glyphs(), std::make_shared<CVelnoraPackFileFactory>(context.files()) });
    m_lua->attach(*m_luaHost, context.files());
    m_lua->registerTags();
    m_debugSession->attach(*m_engine, m_stage.get());
    m_debugSession->setGlyphCache(context.glyphs());
    m_messages->attach(*m_engine, m_stage->stage());
    m_backlog->attach(*m_messages, *m_stage);
    m_messages->setPageSink(m_backlog.get());
    m_save->attach(*m_engine, *m_engine,
                   { .stage = m_stage.get(), .messages = m_messages.get(), .backlog = m_backlog.get(), .sound = m_sound.get() });
    m_messageVars = std::make_unique<CMessageVarSource>(*m_messages);
    m_engine->varSources().messages = m_messageVars.get();
    m_engine->varSources().sounds = m_sound.get();
    m_sound->attach(*m_engine);
    m_sound->setFinishHandler([stage = m_stage.get()](const std::string& slot) -> std::optional<CScriptBlock> {
        const auto& handlers = stage->layerTags().soundFinishHandlers();
        auto it = handlers.find(slot);
        return it == handlers.end() ? std::nullopt : std::optional<CScriptBlock>(it->second);
    });

    registerStageTags(*m_engine, *m_stage);
    registerMessageTags(*m_engine, *m_messages);
    registerBacklogTags(*m_engine, *m_backlog);
    registerSaveTags(*m_engine, *m_save);
    registerHttpTags(*m_engine, m_http);
    registerCloudSyncTag(*m_engine,
                         std::make_shared<CCloudSync>(*m_network, seams.clock, context.files(), m_netTimeout));
    CNativeInputHost nativeHost;
    nativeHost.clock = &seams.clock;
    nativeHost.displayFit = [stage = m_stage] { return stage->stage().getDisplayFit(); };
    nativeHost.messageLayer = currentMessageLayer(*m_messages);
    m_nativeInput = registerNativeInputTags(*m_engine, std::move(nativeHost));
    registerTransitionTags(*m_engine, *m_stage);
    registerUiTags(*m_engine, *m_stage);
    m_soundTags = registerSoundTags(*m_engine, *m_sound,
                                    [messages = m_messages.get()](const CScriptBlock& block) { messages->record(block); });
    m_videoTags = registerVideoTags(*m_engine, *m_stage, std::make_shared<CVelnoraPackFileFactory>(context.files()),
                                    m_video,
                                    [messages = m_messages.get()](const CScriptBlock& block) { messages->record(block); });
    m_backlog->setVoicePlayer([tags = m_soundTags.get()](const CScriptBlock& block) { tags->replayVoice(block); });

    if (!logSink) {
        host::IConsole* console = &seams.console;
        logSink = [console](std::string_view utf8) { console->write(utf8); };
    }
    m_engine->log().setConsole(std::move(logSink));
}

CGameSession::~CGameSession()
{
    // The engine's tags and tweens refer to the stage: the engine goes first.
    // Lua's view of the engine goes with it.
    m_engine.reset();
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

void CGameSession::waitForNetwork()
{
    if (m_engine->status() == STATUS_HTTP)
        m_http->waitForResult(m_netTimeout);
}

bool CGameSession::render()
{
    if (m_player->render())
        return true;
    if (m_nativeInput->needsFrame())
        m_stage->stage().requestFrame();
    if (!m_stage->render())
        return false;
    m_nativeInput->draw(*m_renderer, m_stage->stage().getDisplayFit());
    return true;
}

bool CGameSession::isIdle() const
{
    // the dialog and the text field blink their carets
    return m_engine->isIdle() && !m_nativeInput->needsFrame();
}

bool CGameSession::claimEvent(const host::CHostEvent& event)
{
    return m_nativeInput->claimEvent(event);
}

} // namespace velnora
