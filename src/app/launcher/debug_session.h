#pragma once
// The session's debugging: the debugger channel the log reaches in mode 2,
// and the debug HTTP server the debug tag starts, read through IDebugTarget
// over the engine, the stage's surfaces, the game files and the Lua bridge.
#include "net/debug/debug_target.h"
#include "tag/services.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velnora {

class CVelnora;
class CProcessCommunication;
class CEngineStage;
class CFileFactory;
class CGlyphCache;
class CServerSocket;
namespace host {
class IClock;
class INetwork;
} // namespace host

class CDebugSession : public IEngineDebugger, public IDebugTarget {
public:
    // All must outlive this object; attach the engine before it runs (the
    // stage may be null: no surfaces then).
    CDebugSession(std::shared_ptr<CProcessCommunication> channel, host::INetwork& network, host::IClock& clock,
                  std::shared_ptr<CFileFactory> files, std::string listenAddress);
    ~CDebugSession() override;
    void attach(CVelnora& engine, CEngineStage* stage);
    // The glyph cache GET /font_cache/ writes out.
    void setGlyphCache(std::shared_ptr<CGlyphCache> glyphs) { m_glyphs = std::move(glyphs); }
    void saveFontCache() override;

    // The debug tag's server=PORT (a port already checked): replaces any
    // running server. A failure is logged; the game goes on without one.
    void startServer(uint16_t port, const std::string& root);
    CServerSocket* server() { return m_server.get(); }

    // IEngineDebugger
    void send(const std::string& text) override;
    void poll() override;
    void pollServer() override;
    bool movesWithTime() override { return m_server != nullptr; }

    // IDebugTarget
    std::vector<std::pair<std::string, std::string>> variables() override;
    std::optional<std::string> variable(const std::string& name) override;
    std::vector<std::pair<std::string, int32_t>> trace() override;
    std::string memoryLayer() override;
    std::optional<std::string> readFile(const std::string& name) override;
    std::string runLua(const std::string& code, const std::string& function) override;
    int64_t unixTime() override;

private:
    std::shared_ptr<CProcessCommunication> m_channel;
    host::INetwork& m_network;
    host::IClock& m_clock;
    std::shared_ptr<CFileFactory> m_files;
    std::string m_listenAddress;
    CVelnora* m_engine = nullptr;
    CEngineStage* m_stage = nullptr;
    std::shared_ptr<CGlyphCache> m_glyphs;
    std::unique_ptr<CServerSocket> m_server;
};

} // namespace velnora
