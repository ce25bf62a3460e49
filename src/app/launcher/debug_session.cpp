/*
 * Links the engine to the debugger channel and to an optional HTTP debug server. attach hands over
 * the tag context, script position, Lua runner and stage, which the query methods (variables,
 * trace, state, layers, screenPng, scenarioText) read and the controls drive; most of them need
 * attach to have run first. startServer checks the requested root against the game and save
 * folders, makes a fresh random token, and starts a CServerSocket whose actor factory gets this
 * session and the token. It then writes the token to a private file, which stopServer deletes.
 * pollServer counts frames, and screenPng uses that count to capture at most once per frame.
 */
#include "app/launcher/debug_session.h"

#include "font/glyph_cache.h"

#include "script/game_files.h"

#include "display/layer_set.h"
#include "display/script/engine_stage.h"
#include "engine/system_tags_channel.h"
#include "fs/file.h"
#include "fs/file_factory.h"
#include "gfx/image/png.h"
#include "gfx/manager/surface_manager.h"
#include "gfx/memory_surface.h"
#include "base/encoding.h"
#include "host/clock.h"
#include "host/console.h"
#include "net/debug/debug_actor.h"
#include "net/server/server_socket.h"
#include "os/files.h"
#include "base/path_parts.h"
#include "os/private_files.h"
#include "script/velnora_parser.h"
#include "tag/script_position.h"
#include "tag/tag_context.h"
#include "base/dynamic_variables.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace velnora {

namespace {

// 32 random bytes, which hexText shows as 64 hex digits.
constexpr size_t TOKEN_BYTES = 32;

// Two lowercase digits per byte, high half first: byte 0xA7 gives "a7".
std::string hexText(const std::string& bytes)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += DIGITS[c >> 4];
        text += DIGITS[c & 15];
    }
    return text;
}

// An empty listen address counts as loopback, as does any 127.x address; "*" does not, so it draws
// the network warning.
bool isLoopbackAddress(const std::string& address)
{
    return address.empty() || address == "::1" || address == "[::1]" || address.rfind("127.", 0) == 0
        || address == "localhost";
}

// Whether `path` is `folder` or lies below it (both resolved).
bool isInside(const std::string& path, const std::optional<std::string>& folder)
{
    if (!folder)
        return false;
    // Without this case the test below would need the prefix "//", which no resolved path has.
    if (*folder == "/")
        return true;
    // The added slash keeps "/games/a2" from counting as inside "/games/a".
    return path == *folder || path.rfind(*folder + "/", 0) == 0;
}

// Engine text as UTF-8 with unconvertible characters replaced, or the bytes unchanged if
// conversion fails.
std::string utf8(const std::string& text)
{
    return engineToUtf8(text, processEncodingFallback(), os::CONVERT::REPLACE).value_or(text);
}

const char* statusName(ENGINE_STATUS status)
{
    switch (status) {
    case STATUS_RUNNING:
        return "running";
    case STATUS_CLICK_WAIT:
        return "click wait";
    case STATUS_TRANSITION:
        return "transition";
    case STATUS_STOPPED:
        return "stopped";
    case STATUS_WAITING:
        return "waiting";
    case STATUS_HIDDEN:
        return "hidden";
    case STATUS_BACKLOG:
        return "backlog";
    case STATUS_VIDEO:
        return "video";
    case STATUS_HTTP:
        return "http";
    case STATUS_DIALOG:
        return "dialog";
    case STATUS_LOCKED:
        return "locked";
    case STATUS_ENDED:
        return "ended";
    }
    // Reached for any value the switch does not name.
    return "unknown";
}

// Walks the front child map depth first and skips null children. A child's path is its parent's
// path, a dot and its own name; kinds 0 to 2 get names and any other kind is "other".
void addLayers(const CLayerSet& set, const std::string& prefix, std::vector<CDebugLayer>& out)
{
    static constexpr const char* KINDS[] = { "container", "object", "layer" };
    const CLayerSet::CHILD_MAP& children = set.getFrontChildMap();
    out.reserve(children.size());
    for (const auto& [name, child] : children) {
        if (!child)
            continue;
        const int32_t kind = child->getKind();
        CDebugLayer layer { .path = prefix + utf8(name),
                            .kind = kind >= 0 && kind <= 2 ? KINDS[kind] : "other",
                            .visible = child->isVisible(),
                            .left = child->getLeft(),
                            .top = child->getTop(),
                            .width = child->getWidth(),
                            .height = child->getHeight(),
                            .alpha = child->getAlpha(),
                            .mode = child->getLayerMode() };
        // Children are filled in before the move below, so they travel with the entry.
        if (!child->isLeaf())
            addLayers(*child, layer.path + ".", layer.children);
        out.push_back(std::move(layer));
    }
}

} // namespace

CDebugSession::CDebugSession(std::shared_ptr<CProcessCommunication> channel, host::INetwork& network,
                             host::IClock& clock, std::shared_ptr<CFileFactory> files, CDebugServerSetup setup)
    : m_channel(std::move(channel))
    , m_network(network)
    , m_clock(clock)
    , m_files(std::move(files))
    , m_setup(std::move(setup))
{
    // Empty folders become "." and then the game folder, so checkedRoot always has two folders to
    // resolve.
    if (m_setup.gameFolder.empty())
        m_setup.gameFolder = ".";
    if (m_setup.saveFolder.empty())
        m_setup.saveFolder = m_setup.gameFolder;
}

CDebugSession::~CDebugSession()
{
    stopServer();
    // the engine is gone and has queued "EXIT": a second for the debugger to take it
    m_channel->drain(1000);
}

// Keeps plain pointers without owning them; the stage may be null, which layers, memoryLayer and
// screenPng check.
void CDebugSession::attach(ITagContext& context, IScriptPosition& position, IEngineLua& lua, CEngineStage* stage)
{
    m_context = &context;
    m_position = &position;
    m_lua = &lua;
    m_stage = stage;
}

// Resolves a server root to a real folder inside the game or save folder, or returns nullopt.
// Relative roots start at the game folder and absolute ones at "/". It tries the longest prefix of
// the parts first and shortens it until one resolves; any ".." among the parts past that prefix
// rejects the root. With the parts data, new and "..", where only gameFolder/data resolves, the
// leftover new and ".." hold ".." and the root is refused.
std::optional<std::string> CDebugSession::checkedRoot(const std::string& root) const
{
    std::string path = engineToUtf8(root, processEncodingFallback(), os::CONVERT::REPLACE).value_or(root);
    std::replace(path.begin(), path.end(), '\\', '/');
    // ":alias" roots name folders the game registered anywhere
    if (!path.empty() && path.front() == ':')
        return std::nullopt;
    const bool absolute = !path.empty() && path.front() == '/';
    const std::vector<std::string> parts = pathParts(path);
    const std::optional<std::string> game = os::resolvedPath(m_setup.gameFolder);
    const std::optional<std::string> save = os::resolvedPath(m_setup.saveFolder);
    // The deepest part that exists decides, with its links resolved; below
    // it nothing exists yet (or it is in an archive), where ".." could climb
    // out once it does.
    for (size_t count = parts.size() + 1; count-- > 0;) {
        std::string prefix = absolute ? std::string() : m_setup.gameFolder;
        for (size_t i = 0; i < count; ++i)
            prefix += "/" + parts[i];
        // An empty prefix comes only from an absolute root at count zero, and stands for "/".
        const std::optional<std::string> resolved = os::resolvedPath(prefix.empty() ? "/" : prefix);
        if (!resolved)
            continue;
        if (std::find(parts.begin() + static_cast<std::ptrdiff_t>(count), parts.end(), "..") != parts.end())
            return std::nullopt;
        if (!isInside(*resolved, game) && !isInside(*resolved, save))
            return std::nullopt;
        return resolved;
    }
    // Reached when not even the starting folder resolves.
    return std::nullopt;
}

void CDebugSession::say(const std::string& text)
{
    if (m_setup.console)
        m_setup.console->write(text);
}

// Clearing the token as well leaves no stale token once the server is gone.
void CDebugSession::stopServer()
{
    m_server.reset();
    m_token.clear();
    if (!m_tokenFile.empty())
        (void)os::removeFile(m_tokenFile); // gone already is as good
    m_tokenFile.clear();
}

void CDebugSession::startRequestedServer()
{
    if (m_setup.port)
        startServer(*m_setup.port, "");
}

void CDebugSession::startServer(uint16_t port, const std::string& root)
{
    // the launcher's port stays what the author opened in the browser
    if (m_setup.port)
        port = *m_setup.port;
    // The root is checked before stopServer runs, so a refused root leaves any running server as
    // it was.
    const std::optional<std::string> served = checkedRoot(root);
    if (!served) {
        if (m_context)
            m_context->report(1, "debug server: server_root %s is outside the game and save folders; not started",
                             root.c_str());
        say("velnora: debug server not started: server_root " + root
            + " is outside the game and save folders\n");
        return;
    }
    stopServer();
    const std::optional<std::string> random = os::randomBytes(TOKEN_BYTES);
    // Without a random source the token stays empty; the server still starts, but no token file is
    // written.
    m_token = random ? hexText(*random) : std::string();
    m_server = std::make_unique<CServerSocket>(
        m_network, std::make_shared<CDebugActorFactory>(*this, root, CDebugAccess { m_token, m_setup.listenAddress }));
    if (m_server->start(port, m_setup.listenAddress)) {
        if (m_context)
            m_context->report(2, "debug server: cannot listen on port %u (%d,%d) %s", static_cast<unsigned>(port),
                             m_server->errorCode(), m_server->error().code, m_server->error().text.c_str());
        return;
    }
    // The network warning is printed once per session, and only after listening succeeds.
    if (!isLoopbackAddress(m_setup.listenAddress) && !m_warnedNetwork) {
        m_warnedNetwork = true;
        say("velnora: the debug server listens on " + m_setup.listenAddress
            + ": the game's variables and files are readable from the network\n");
    }
    if (m_token.empty()) {
        say("velnora: no random source for the debug server's token; POST /lua is refused\n");
        return;
    }
    // The served folder is passed so that the token file is never placed where this server hands
    // out files.
    writeToken(m_server->port(), served);
}

// Wildcard, empty and localhost addresses become 127.0.0.1. A bare IPv6 address such as ::1 is
// wrapped in brackets, and an address already starting with "[" is kept.
std::string CDebugSession::pageAddress(const std::string& listenAddress, uint16_t port)
{
    std::string host = listenAddress;
    if (host.empty() || host == "*" || host == "localhost")
        host = "127.0.0.1";
    else if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port) + "/velnora/";
}

void CDebugSession::writeToken(uint16_t port, const std::optional<std::string>& servedFolder)
{
    const std::string header = std::string(CDebugActor::TOKEN_HEADER) + ": " + m_token;
    std::optional<std::string> folder = os::privateRuntimeFolder(m_setup.runtimeBase);
    // A folder that can't be resolved, or that lies inside the served folder, is dropped, and then
    // no token file is written.
    if (folder) {
        const std::optional<std::string> resolved = os::resolvedPath(*folder);
        // never where the server itself would hand it out
        if (!resolved || isInside(*resolved, servedFolder))
            folder.reset();
    }
    const std::string file = folder ? *folder + "/debug-" + std::to_string(port) + ".token" : std::string();
    // m_tokenFile is kept only when writePrivateFile returns false, the written case, so
    // stopServer deletes only a file that was written.
    if (!file.empty() && !os::writePrivateFile(file, m_token + "\n"))
        m_tokenFile = file;
    say("velnora: debug server on port " + std::to_string(port) + "; POST /lua needs the header " + header
        + (m_tokenFile.empty() ? std::string(" (no private folder for the token file)")
                               : " (also in " + m_tokenFile + ")")
        + "\n");
    // the token rides in the fragment, which the browser never sends on
    say("velnora: debugger page " + pageAddress(m_setup.listenAddress, port) + "#token=" + m_token + "\n");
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
    // m_frame counts server polls; it is the frame number that screenPng and state use.
    ++m_frame;
    if (m_server)
        m_server->poll();
}

// Pairs sort by name, then by value, with each value read as a string.
std::vector<std::pair<std::string, std::string>> CDebugSession::variables()
{
    std::vector<std::pair<std::string, std::string>> entries;
    const auto& map = m_context->variables().map();
    entries.reserve(map.size());
    for (const auto& [name, value] : map)
        entries.emplace_back(name, value.getString());
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::optional<std::string> CDebugSession::variable(const std::string& name)
{
    // Checking first lets an unknown name give nullopt rather than whatever getString returns for
    // it.
    if (!m_context->variables().find(name))
        return std::nullopt;
    return m_context->variables().getString(name);
}

std::vector<std::pair<std::string, int32_t>> CDebugSession::trace()
{
    // the current position first, then its callers
    const std::vector<IScriptPosition::CFrame> frames = m_position->frames();
    std::vector<std::pair<std::string, int32_t>> lines;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        lines.emplace_back(it->file, it->line);
    return lines;
}

// Three lines: bound surfaces, cached surfaces, then renderer texture bytes. Each surface line
// lists name,bytes pairs sorted by name and ends with the total, so a=100 and b=50 give
// "a,100,b,50,150". A null surface counts as 0.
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
    // Without a stage every line holds just a zero total.
    if (!m_stage)
        return "0\n0\n0\n";
    CSurfaceManager& surfaces = m_stage->surfaces();
    const std::shared_ptr<IGraphicsRenderer>& renderer = m_stage->renderer();
    const uint64_t textures = renderer ? renderer->createdTextureBytes() : 0;
    return line(surfaces.getBoundMap()) + line(surfaces.getCacheMap()) + std::to_string(textures) + "\n";
}

void CDebugSession::saveFontCache()
{
    // Does nothing until a glyph cache is set.
    if (m_glyphs)
        (void)m_glyphs->save("_font_cache/", m_files->context()->looseNames());
}

std::optional<std::string> CDebugSession::readFile(const std::string& name)
{
    return readGameFile(m_files->context(), name);
}

std::string CDebugSession::runLua(const std::string& code, const std::string& function)
{
    return m_lua->runForServer(code, function);
}

int64_t CDebugSession::unixTime()
{
    return m_clock.unixTime();
}

void CDebugSession::logged(int32_t level, const std::string& line)
{
    // kept only for a browser that may ask
    if (!m_server)
        return;
    // Serials start at 1 and only grow, so log(0) returns every line kept; past LOG_LINES the
    // oldest line goes.
    m_log.push_back({ ++m_logSerial, level, utf8(line) });
    if (m_log.size() > LOG_LINES)
        m_log.pop_front();
}

// A browser passes the last serial it has and gets only newer lines.
std::vector<CDebugLogLine> CDebugSession::log(uint64_t after)
{
    std::vector<CDebugLogLine> lines;
    for (const CDebugLogLine& line : m_log)
        if (line.serial > after)
            lines.push_back(line);
    return lines;
}

std::optional<CDebugState> CDebugSession::state()
{
    // nullopt until attach has run.
    if (!m_context || !m_position)
        return std::nullopt;
    CDebugState state;
    state.status = m_context->status();
    state.statusName = statusName(m_context->status());
    state.paused = m_position->isPaused();
    const IScriptPosition::CWaits waits = m_position->waits();
    if (m_context->status() == STATUS_CLICK_WAIT)
        state.waits.emplace_back("click");
    if (waits.time)
        state.waits.emplace_back("time");
    if (waits.textTween || waits.textClearTween)
        state.waits.emplace_back("text");
    if (waits.sound)
        state.waits.emplace_back("sound");
    if (waits.video || m_context->status() == STATUS_VIDEO)
        state.waits.emplace_back("video");
    if (m_context->status() == STATUS_HTTP)
        state.waits.emplace_back("http");
    // A position points at its next block. A caller's running block is the
    // call before it, and so is a waiting tag's; paused, the next block is
    // the one about to run.
    const std::vector<IScriptPosition::CFrame> frames = m_position->frames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        // Paused, an innermost frame at index 5 shows block 5; otherwise it shows block 4, as
        // every caller does.
        const int32_t index = it == frames.rbegin() && state.paused ? it->index : it->index - 1;
        const CScriptData* script = it->file.empty() ? nullptr : m_position->script(it->file);
        const bool known = script && index >= 0 && static_cast<size_t>(index) < script->blocks.size();
        // An index outside the script, or a frame with no file, falls back to the frame's own
        // line.
        state.stack.emplace_back(utf8(it->file), known ? script->blocks[static_cast<size_t>(index)].line() : it->line);
    }
    for (const auto& [file, line] : m_position->breakpoints())
        state.breakpoints.emplace_back(utf8(file), line);
    state.frame = m_frame;
    state.width = static_cast<int32_t>(m_context->settings().getInt("ini.Width"));
    state.height = static_cast<int32_t>(m_context->settings().getInt("ini.Height"));
    return state;
}

std::vector<CDebugLayer> CDebugSession::layerTree(const CLayerSet& root)
{
    std::vector<CDebugLayer> roots;
    addLayers(root, "", roots);
    return roots;
}

std::vector<CDebugLayer> CDebugSession::layers()
{
    // Empty when there is no stage or no root layer set.
    if (!m_stage || !m_stage->stage().getRoot())
        return {};
    return layerTree(*m_stage->stage().getRoot());
}

// The capture runs on the calling thread and PNG encoding on another. Every caller gets the same
// shared future, which yields an empty string for a zero-width picture or a failed encode. With no
// renderer the result is an empty future.
std::shared_future<std::string> CDebugSession::screenPng()
{
    if (!m_stage || !m_stage->renderer())
        return {};
    // one picture per frame, and one encoding at a time for every client
    const bool busy = m_picture.valid() && m_picture.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    if (busy || (m_picture.valid() && m_pictureFrame == m_frame))
        return m_picture;
    // only the copy is the frame's; the encoding runs beside it
    auto picture = std::make_shared<CSurface>();
    m_stage->renderer()->captureScreen(*picture);
    m_pictureFrame = m_frame;
    // The lambda holds the surface's shared pointer, so the copy lives until encoding ends.
    m_picture = std::async(std::launch::async, [picture] {
                    std::vector<uint8_t> bytes;
                    if (picture->getWidth() == 0 || CPng().encode(*picture, bytes, 1, {}))
                        return std::string();
                    return std::string(bytes.begin(), bytes.end());
                }).share();
    return m_picture;
}

// file is a UTF-8 name matched against each frame's converted name; the file is read under its
// engine name and returned as UTF-8.
std::optional<std::string> CDebugSession::scenarioText(const std::string& file)
{
    if (!m_position)
        return std::nullopt;
    // only the files the game runs now, which the page shows
    for (const IScriptPosition::CFrame& frame : m_position->frames()) {
        if (frame.file.empty() || utf8(frame.file) != file)
            continue;
        std::optional<std::string> bytes = readFile(frame.file);
        if (!bytes)
            return std::nullopt;
        return utf8(*bytes);
    }
    return std::nullopt;
}

// Returns true when nothing is attached, and false once the request is passed on.
bool CDebugSession::control(CONTROL what)
{
    if (!m_position)
        return true;
    switch (what) {
    case CONTROL_PAUSE:
        m_position->setPaused(true);
        break;
    case CONTROL_STEP:
        m_position->stepOnce();
        break;
    case CONTROL_CONTINUE:
        m_position->setPaused(false);
        break;
    }
    return false;
}

bool CDebugSession::setBreakpoint(const std::string& file, int32_t line, bool on)
{
    if (!m_position)
        return true;
    // The page's UTF-8 name is turned back into the engine encoding, the reverse of the conversion
    // that state applies to breakpoints.
    m_position->setBreakpoint(utf8ToEngine(file, processEncodingFallback(), os::CONVERT::REPLACE).value_or(file), line, on);
    return false;
}

} // namespace velnora
