#pragma once
// One running game, whatever the window: the engine services (with the stage
// drawing through a software renderer at the game size unless the runner
// brings another renderer, and sound on the runner's audio device), the
// engine with every
// tag registered, the log sink, the boot, and the per-frame update and render.
// The headless runner and the window runners each drive one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "app/launcher/launcher_options.h"

namespace velnora {

class CVelnora;
class CGameContext;
class CEngineStage;
class CProcessCommunication;
class CSoftwareRenderer;
class CMessageFlow;
class CMessageVarSource;
class CBackLog;
class CSaveData;
class CLua;
class CLuaEngineHost;
class CNativeInput;
class CEngineSound;
class CSoundTags;
class CEngineVideo;
class CVideoTags;
class CFfmpegPlayer;
class CVelnoraHttp;
class CDebugSession;
namespace os {
class CNetwork;
} // namespace os
class IGraphicsRenderer;
class ILayer;

namespace host {
class IClock;
class IHostWindow;
class IInterProcess;
class IUrlOpener;
class ILibraryLoader;
class IConsole;
class IAudioDevice;
struct CHostEvent;
} // namespace host

// The platform's objects a session works with; all must outlive the session.
struct CGameSeams {
    host::IClock& clock;
    host::IHostWindow& window;
    host::IInterProcess& interProcess;
    host::IUrlOpener& urls;
    host::ILibraryLoader& libraries;
    host::IConsole& console;
    // Where sounds play; without one they play to a silent device that
    // follows the frame times.
    host::IAudioDevice* audio = nullptr;
};

// A renderer other than the software one, already initialised; its output
// may have any size (the stage fits the game picture into it).
struct CSessionRenderer {
    using LAYER_FACTORY = std::function<std::shared_ptr<ILayer>(const std::shared_ptr<IGraphicsRenderer>&)>;
    std::shared_ptr<IGraphicsRenderer> renderer;
    // Hands the renderer the stage's layer class, which needs the stage first.
    std::function<void(LAYER_FACTORY)> setLayerFactory;
};

class CGameSession {
public:
    using LOG_SINK = std::function<void(std::string_view utf8)>;

    // The game picture is ini.Width x ini.Height of the settings store (start-up
    // must have run). Without `logSink` the log goes to the platform console.
    // Without `renderer` the session draws in software at the game size.
    // `context` holds the game's own state and must outlive the session.
    CGameSession(CGameContext& context, const CGameSeams& seams, const CLauncherOptions& options,
        LOG_SINK logSink = {}, CSessionRenderer renderer = {});
    ~CGameSession();
    CGameSession(const CGameSession&) = delete;
    CGameSession& operator=(const CGameSession&) = delete;

    // Loads the boot script; true on failure.
    [[nodiscard]] bool boot();
    void update(uint32_t now);
    // The frame's picture in the renderer's output; false when power saving skipped it.
    bool render();
    // Whether only input can change what the next frames show (see CVelnora::isIdle).
    bool isIdle() const;
    // The dialog and the text input see a window event before the engine;
    // true when they consumed it.
    bool claimEvent(const host::CHostEvent& event);

    CVelnora& engine() { return *m_engine; }
    CEngineStage& stage() { return *m_stage; }
    // The software renderer every frame is drawn into (format 1, the game
    // size); only for sessions made without another renderer.
    CSoftwareRenderer& renderer() { return *m_software; }
    // Null when the session draws through another renderer.
    CSoftwareRenderer* softwareRenderer() { return m_software.get(); }
    // Whichever renderer draws the frames.
    IGraphicsRenderer& output() { return *m_renderer; }
    CMessageFlow& messages() { return *m_messages; }
    CEngineSound& sound() { return *m_sound; }
    CSaveData& saves() { return *m_save; }
    CLua& lua() { return *m_lua; }
    // Headless runs: while the engine waits for an HTTP reply, waits on the
    // real clock (up to the time-out) until the reply is complete, so the
    // frame that sees it does not depend on the server's speed.
    void waitForNetwork();
    CDebugSession& debugging() { return *m_debugSession; }

private:
    std::shared_ptr<CSoftwareRenderer> m_software;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CEngineStage> m_stage;
    std::unique_ptr<host::IAudioDevice> m_silentAudio;
    host::IAudioDevice* m_audio = nullptr;
    std::shared_ptr<CEngineSound> m_sound;
    std::shared_ptr<CSoundTags> m_soundTags;
    std::shared_ptr<CFfmpegPlayer> m_player;
    std::shared_ptr<CEngineVideo> m_video;
    std::shared_ptr<CVideoTags> m_videoTags;
    std::shared_ptr<CProcessCommunication> m_debugger;
    std::unique_ptr<os::CNetwork> m_network;
    std::shared_ptr<CVelnoraHttp> m_http;
    std::shared_ptr<CDebugSession> m_debugSession;
    uint32_t m_netTimeout = 30000;
    std::shared_ptr<CMessageFlow> m_messages;
    std::unique_ptr<CMessageVarSource> m_messageVars;
    std::shared_ptr<CBackLog> m_backlog;
    std::shared_ptr<CSaveData> m_save;
    std::shared_ptr<CLua> m_lua;
    std::unique_ptr<CVelnora> m_engine;
    std::unique_ptr<CLuaEngineHost> m_luaHost;
    std::shared_ptr<CNativeInput> m_nativeInput;
};

} // namespace velnora
