/*
 * Adapts the Lua engine's host interface to the rest of the engine. Script flow calls go straight
 * to the script position, surface and font calls go to the stage and its managers, and time,
 * files, glyphs and URL opening come from the seams given at construction. Results are reshaped
 * into the ILuaEngine types, and the bool results follow true-on-failure. openDocument is the one
 * method with real logic: it tells addresses and absolute paths from game files and resolves the
 * latter to absolute host paths.
 */
#include "app/launcher/lua_engine_host.h"

#include "display/script/engine_stage.h"
#include "font/glyph_cache.h"
#include "fs/file_factory.h"
#include "fs/host_path.h"
#include "host/clock.h"
#include "host/url_opener.h"
#include "os/files.h"
#include "tag/script_position.h"

namespace velnora {

CLuaEngineHost::CLuaEngineHost(ITagContext& context, IScriptPosition& position, CEngineStage& stage,
                               CLuaHostSeams seams)
    : m_context(context)
    , m_position(position)
    , m_stage(stage)
    , m_seams(std::move(seams))
{
}

ITagContext& CLuaEngineHost::context()
{
    return m_context;
}

void CLuaEngineHost::dispatch(CScriptBlock& block)
{
    m_position.runBlock(block);
}

void CLuaEngineHost::enqueue(CScriptBlock block)
{
    m_position.enqueue(std::move(block));
}

ILuaEngine::CWaitReason CLuaEngineHost::waitReason()
{
    IScriptPosition::CWaits waits = m_position.waits();
    // The sound and video waits are moved out of the local copy into the engine's form.
    return { waits.time, waits.textTween, waits.textClearTween, std::move(waits.sound), std::move(waits.video) };
}

std::vector<ILuaEngine::CScriptFrame> CLuaEngineHost::scriptStack()
{
    std::vector<CScriptFrame> frames;
    for (IScriptPosition::CFrame& frame : m_position.frames())
        frames.push_back({ std::move(frame.file), frame.index, std::move(frame.pending) });
    return frames;
}

void CLuaEngineHost::setScriptPosition(const std::optional<std::string>& file, std::optional<int32_t> index)
{
    m_position.moveTo(file, index);
}

const CScriptData* CLuaEngineHost::script(const std::string& file)
{
    return m_position.script(file);
}

void CLuaEngineHost::setDebugSkipTarget(int32_t index)
{
    m_position.setDebugSkipTarget(index);
}

std::string* CLuaEngineHost::handlerName(const std::string& key)
{
    return m_position.luaHandler(key);
}

uint32_t CLuaEngineHost::timerTime()
{
    // The system timer in a window; a headless run's clock is virtual, so it
    // stays deterministic there.
    return m_seams.clock.timeGetTime();
}

bool CLuaEngineHost::loadFontCache(const std::string& name)
{
    // Without a glyph cache or file factory, or with no name, loading counts as failed.
    if (!m_seams.glyphs || !m_seams.files || name.empty())
        return true;
    std::string directory = name;
    // The cache name is treated as a folder, so a separator is added when it is missing.
    if (directory.back() != '/' && directory.back() != '\\')
        directory += '/';
    return m_seams.glyphs->load(directory, m_stage.renderer(), *m_seams.files, m_stage.loaders());
}

bool CLuaEngineHost::bindSurface(const std::string& name, bool async)
{
    CSurfaceManager& surfaces = m_stage.surfaces();
    if (async) {
        // Queued for the loader thread, or bound at once when already cached.
        (void)surfaces.getSurface(name, true);
        // An asynchronous request always reports success at once, because a failure shows only
        // later.
        return false;
    }
    // Inverted because the surface manager reports success with true.
    return !surfaces.bindSurface(name);
}

void CLuaEngineHost::unbindSurface(const std::string& name)
{
    m_stage.surfaces().unbind(name);
}

void CLuaEngineHost::clearSurfaceLoadQueue()
{
    m_stage.surfaces().clearLoadQueue();
}

bool CLuaEngineHost::isLoadingSurface(const std::string& name)
{
    return m_stage.surfaces().isQueued(name);
}

bool CLuaEngineHost::openDocument(const std::string& file, const std::string& option, bool block)
{
    // Addresses ("scheme:...") and absolute paths go on as they are.
    const size_t colon = file.find(':');
    const bool address = colon != std::string::npos && colon > 1 && file.find_first_of("/\\") > colon;
    if (address || file.empty() || file[0] == '/')
        return m_seams.urls.openDocument(file, option, block);
    // Anything else is a game file: an alias ":name/" first, then the loose
    // file of that name in any letter case, as an absolute path the desktop
    // can open.
    std::string target = hostPath(file, ENCODING_UTF8);
    CFileContext* files = m_seams.files ? m_seams.files->context().get() : nullptr;
    const size_t end = target.find('/');
    // ":movies/intro.mp4" looks up the alias "movies" and, if found, becomes that folder's host
    // path plus "/intro.mp4"; ":/..." has an empty alias and is left alone.
    if (files && target.size() > 1 && target[0] == ':' && end != 1) {
        const std::string alias = target.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        if (const std::optional<std::string> directory = files->magicPath(alias))
            target = hostPath(*directory, processEncodingFallback()) + (end == std::string::npos ? "" : target.substr(end));
    }
    // Without a file context the converted path is opened as it stands.
    if (files)
        target = files->looseNames().match(target).value_or(target);
    return m_seams.urls.openDocument(os::absolutePath(target), option, block);
}

} // namespace velnora
