#pragma once
// The session's debugging: the debugger channel the log reaches in mode 2,
// and the debug HTTP server the debug tag starts, read through IDebugTarget
// over the tag context, the script position, the stage's surfaces, the game
// files and the Lua bridge.
#include "net/debug/debug_target.h"
#include "tag/services.h"

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace velnora {

class ITagContext;
class IScriptPosition;
class CProcessCommunication;
class CEngineStage;
class CFileFactory;
class CGlyphCache;
class CLayerSet;
class CServerSocket;
namespace host {
class IClock;
class IConsole;
class INetwork;
} // namespace host

// Where the debug server may serve from and whom it tells what.
struct CDebugServerSetup {
    // --debug-address ("" = loopback).
    std::string listenAddress;
    // Host paths; a server root must lie inside one of them once its links
    // are resolved ("" = the current folder; the save folder defaults to the game's).
    std::string gameFolder;
    std::string saveFolder;
    // Where the token and the warnings are said.
    host::IConsole* console = nullptr;
    // The folder the token folder goes in (tests); else the user's runtime folder.
    std::optional<std::string> runtimeBase;
    // --debug-server=PORT: the server listens there whatever port the debug tag names.
    std::optional<uint16_t> port;
};

class CDebugSession : public IEngineDebugger, public IDebugTarget {
public:
    // All must outlive this object; attach the game before it runs (the
    // stage may be null: no surfaces then). The engine takes the session as
    // its debugger, so the game comes after it.
    CDebugSession(std::shared_ptr<CProcessCommunication> channel, host::INetwork& network, host::IClock& clock,
                  std::shared_ptr<CFileFactory> files, CDebugServerSetup setup);
    ~CDebugSession() override;
    void attach(ITagContext& context, IScriptPosition& position, IEngineLua& lua, CEngineStage* stage);
    // The glyph cache GET /font_cache/ writes out.
    void setGlyphCache(std::shared_ptr<CGlyphCache> glyphs) { m_glyphs = std::move(glyphs); }
    void saveFontCache() override;

    // The debug tag's server=PORT (a port already checked): replaces any
    // running server with one on a new token, which goes to the console
    // (with the page's address carrying it in the fragment) and to the
    // token file. A root outside the game and save folders is
    // refused and a failure logged; the game goes on without a server.
    void startServer(uint16_t port, const std::string& root);
    // The --debug-server port's server over the game folder, before the game
    // boots; nothing without that option.
    void startRequestedServer();
    CServerSocket* server() { return m_server.get(); }
    // The token POST /lua needs and the file that holds it ("" when none).
    const std::string& token() const { return m_token; }
    const std::string& tokenFile() const { return m_tokenFile; }
    // The root resolved to a host folder when the server may serve it.
    std::optional<std::string> checkedRoot(const std::string& root) const;

    // IEngineDebugger
    void send(const std::string& text) override;
    void poll() override;
    void pollServer() override;
    bool movesWithTime() override { return m_server != nullptr; }
    void logged(int32_t level, const std::string& line) override;

    // IDebugTarget
    std::vector<std::pair<std::string, std::string>> variables() override;
    std::optional<std::string> variable(const std::string& name) override;
    std::vector<std::pair<std::string, int32_t>> trace() override;
    std::string memoryLayer() override;
    std::optional<std::string> readFile(const std::string& name) override;
    std::string runLua(const std::string& code, const std::string& function) override;
    int64_t unixTime() override;
    std::optional<CDebugState> state() override;
    std::vector<CDebugLayer> layers() override;
    std::shared_future<std::string> screenPng() override;
    std::vector<CDebugLogLine> log(uint64_t after) override;
    std::optional<std::string> scenarioText(const std::string& file) override;
    bool control(CONTROL what) override;
    bool setBreakpoint(const std::string& file, int32_t line, bool on) override;

    // The front page's tree below `root` as GET /velnora/api/layers shows it.
    static std::vector<CDebugLayer> layerTree(const CLayerSet& root);

    // The debugger page's address on a server listening on `listenAddress`.
    static std::string pageAddress(const std::string& listenAddress, uint16_t port);

    // The log lines the browser debugger keeps (the newest of them).
    static constexpr size_t LOG_LINES = 2000;

private:
    void say(const std::string& text);
    void stopServer();
    void writeToken(uint16_t port, const std::optional<std::string>& servedFolder);

    std::shared_ptr<CProcessCommunication> m_channel;
    host::INetwork& m_network;
    host::IClock& m_clock;
    std::shared_ptr<CFileFactory> m_files;
    CDebugServerSetup m_setup;
    ITagContext* m_context = nullptr;
    IScriptPosition* m_position = nullptr;
    IEngineLua* m_lua = nullptr;
    CEngineStage* m_stage = nullptr;
    std::shared_ptr<CGlyphCache> m_glyphs;
    std::unique_ptr<CServerSocket> m_server;
    std::string m_token;
    std::string m_tokenFile;
    bool m_warnedNetwork = false;
    // Frames polled so far: the browser debugger's frame number.
    int64_t m_frame = 0;
    std::deque<CDebugLogLine> m_log;
    uint64_t m_logSerial = 0;
    // The picture being encoded or last encoded, and the frame it shows.
    std::shared_future<std::string> m_picture;
    int64_t m_pictureFrame = -1;
};

} // namespace velnora
