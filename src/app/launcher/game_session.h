#pragma once
// One running game, whatever the window: the engine services (with the stage
// drawing through a software renderer at the game size unless the runner
// brings another renderer, and sound on the runner's audio device), the
// engine with every tag library installed (tag_installs.h), the log sink, the
// boot, and the per-frame update and render. The runners know the game only
// through it: events, status, variables, the exit save. Both build theirs
// with createSession (session_setup.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "app/launcher/launcher_options.h"
#include "tag/status.h"

namespace velnora {

class CVelnora;
class CVelnoraVariables;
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
class IPlatform;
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

    // The platform's own, around `window` (the platform's or one over it).
    static CGameSeams of(host::IPlatform& platform, host::IHostWindow& window);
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
    // The frame of a window drag: no input, Lua, mode keys or interpreter.
    void updateInModalLoop(uint32_t now);
    // Whether only input can change what the next frames show (see CVelnora::isIdle).
    bool isIdle() const;
    // A window event: the dialog and the text input see it first, then the
    // engine (routeWindowEvent). True when the window is to close.
    bool routeEvent(const host::CHostEvent& event, host::IHostWindow& window);
    // A window button (0 close, 1 maximise, 2 minimise) offered to the
    // scenario; true when a script consumed it, so the window must not act.
    bool windowButtonEvent(int32_t kind);
    // The window's exit save, when the user closes the window.
    void exitSave();
    ENGINE_STATUS status() const;
    bool isSkipping() const;
    CVelnoraVariables& variables();

    // Tests reach into the engine between frames.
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
    void createStage(CGameContext& context, CSessionRenderer renderer);
    void createServices(CGameContext& context, const CGameSeams& seams, const CLauncherOptions& options);
    void createEngine(CGameContext& context, const CGameSeams& seams, bool ownLog);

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

// How the main window hands host events to the engine: window buttons are
// offered to the scenario first, mouse movement restarts the cursor's
// auto-hide countdown, touches go to the touch state and the rest to input.
// True when the window is to close.
bool routeWindowEvent(CVelnora& engine, host::IHostWindow& window, const host::CHostEvent& event);

} // namespace velnora
