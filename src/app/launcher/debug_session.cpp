#include "app/launcher/debug_session.h"

#include "font/glyph_cache.h"

#include "script/game_files.h"

#include "display/script/engine_stage.h"
#include "engine/system_tags_channel.h"
#include "engine/velnora.h"
#include "fs/file.h"
#include "fs/file_factory.h"
#include "gfx/manager/surface_manager.h"
#include "host/clock.h"
#include "net/debug/debug_actor.h"
#include "net/server/server_socket.h"
#include "script/velnora_parser.h"

#include <algorithm>

namespace velnora {

CDebugSession::CDebugSession(std::shared_ptr<CProcessCommunication> channel, host::INetwork& network,
                             host::IClock& clock, std::shared_ptr<CFileFactory> files, std::string listenAddress)
    : m_channel(std::move(channel))
    , m_network(network)
    , m_clock(clock)
    , m_files(std::move(files))
    , m_listenAddress(std::move(listenAddress))
{
}

CDebugSession::~CDebugSession()
{
    // the engine is gone and has queued "EXIT": a second for the debugger to take it
    m_channel->drain(1000);
}

void CDebugSession::attach(CVelnora& engine, CEngineStage* stage)
{
    m_engine = &engine;
    m_stage = stage;
}

void CDebugSession::startServer(uint16_t port, const std::string& root)
{
    m_server = std::make_unique<CServerSocket>(m_network, std::make_shared<CDebugActorFactory>(*this, root));
    if (m_server->start(port, m_listenAddress) && m_engine)
        m_engine->report(2, "debug server: cannot listen on port %u (%d,%d) %s", static_cast<unsigned>(port),
                         m_server->errorCode(), m_server->error().code, m_server->error().text.c_str());
}

void CDebugSession::send(const std::string& text)
{
    m_channel->send(text);
}

void CDebugSession::poll()
{
    m_channel->poll();
}

void CDebugSession::pollServer()
{
    if (m_server)
        m_server->poll();
}

std::vector<std::pair<std::string, std::string>> CDebugSession::variables()
{
    std::vector<std::pair<std::string, std::string>> entries;
    const auto& map = m_engine->variables().map();
    entries.reserve(map.size());
    for (const auto& [name, value] : map)
        entries.emplace_back(name, value.getString());
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::optional<std::string> CDebugSession::variable(const std::string& name)
{
    if (!m_engine->variables().find(name))
        return std::nullopt;
    return m_engine->variables().getString(name);
}

std::vector<std::pair<std::string, int32_t>> CDebugSession::trace()
{
    CInterpreter& interpreter = m_engine->interpreter();
    const auto lineAt = [&](const CCaret& caret) {
        const CScriptData* script = interpreter.scripts().find(caret.file);
        if (!script || caret.index < 0 || static_cast<size_t>(caret.index) >= script->blocks.size())
            return int32_t(0);
        return script->blocks[static_cast<size_t>(caret.index)].line();
    };
    std::vector<std::pair<std::string, int32_t>> lines;
    lines.emplace_back(interpreter.caret().file, lineAt(interpreter.caret()));
    const std::deque<CCaret>& stack = interpreter.callStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        lines.emplace_back(it->file, lineAt(*it));
    return lines;
}

std::string CDebugSession::memoryLayer()
{
    const auto line = [](const CSurfaceManager::SurfaceMap& surfaces) {
        std::vector<std::pair<std::string, size_t>> sorted;
        for (const auto& [name, surface] : surfaces)
            sorted.emplace_back(name, surface ? surface->getByteSize() : 0);
        std::sort(sorted.begin(), sorted.end());
        std::string text;
        uint64_t total = 0;
        for (const auto& [name, bytes] : sorted) {
            text += name + "," + std::to_string(bytes) + ",";
            total += bytes;
        }
        return text + std::to_string(total) + "\n";
    };
    if (!m_stage)
        return "0\n0\n0\n";
    CSurfaceManager& surfaces = m_stage->surfaces();
    const std::shared_ptr<IGraphicsRenderer>& renderer = m_stage->renderer();
    const uint64_t textures = renderer ? renderer->createdTextureBytes() : 0;
    return line(surfaces.getBoundMap()) + line(surfaces.getCacheMap()) + std::to_string(textures) + "\n";
}

void CDebugSession::saveFontCache()
{
    if (m_glyphs)
        (void)m_glyphs->save("_font_cache/", m_files->context()->looseNames());
}

std::optional<std::string> CDebugSession::readFile(const std::string& name)
{
    return readGameFile(m_files->context(), name);
}

std::string CDebugSession::runLua(const std::string& code, const std::string& function)
{
    return m_engine->services().lua->runForServer(code, function);
}

int64_t CDebugSession::unixTime()
{
    return m_clock.unixTime();
}

} // namespace velnora
