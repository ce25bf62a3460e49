#include "app/launcher/lua_engine_host.h"

#include "display/script/engine_stage.h"
#include "engine/velnora.h"
#include "font/glyph_cache.h"
#include "fs/file_factory.h"
#include "fs/host_path.h"
#include "host/clock.h"
#include "host/url_opener.h"

#include <filesystem>

namespace velnora {

namespace {

ILuaEngine::CScriptFrame frameOf(const CCaret& caret)
{
    return { caret.file, caret.index, std::vector<CScriptBlock>(caret.pending.begin(), caret.pending.end()) };
}

} // namespace

CLuaEngineHost::CLuaEngineHost(CVelnora& engine, CEngineStage& stage, CLuaHostSeams seams)
    : m_engine(engine)
    , m_stage(stage)
    , m_seams(std::move(seams))
{
}

ITagContext& CLuaEngineHost::context()
{
    return m_engine;
}

void CLuaEngineHost::dispatch(CScriptBlock& block)
{
    m_engine.dispatch(block, false);
}

void CLuaEngineHost::enqueue(CScriptBlock block)
{
    m_engine.interpreter().caret().pending.push_back(std::move(block));
}

ILuaEngine::CWaitReason CLuaEngineHost::waitReason()
{
    const CCaret& caret = m_engine.interpreter().caret();
    CWaitReason reason;
    if (caret.waitTime)
        reason.time = caret.targetTime;
    reason.textTween = caret.waitScenario1;
    reason.textClearTween = caret.waitScenario2;
    if (caret.waitSound)
        reason.sound = caret.soundSlot;
    if (caret.waitVideo)
        reason.video = caret.videoLayer;
    return reason;
}

std::vector<ILuaEngine::CScriptFrame> CLuaEngineHost::scriptStack()
{
    std::vector<CScriptFrame> frames;
    for (const CCaret& caller : m_engine.interpreter().callStack())
        frames.push_back(frameOf(caller));
    frames.push_back(frameOf(m_engine.interpreter().caret()));
    return frames;
}

void CLuaEngineHost::setScriptPosition(const std::optional<std::string>& file, std::optional<int32_t> index)
{
    CCaret& caret = m_engine.interpreter().caret();
    if (file) {
        // Only a file that loads: the interpreter must find what it runs next.
        std::string name = *file;
        if (!m_engine.interpreter().scripts().load(name))
            caret.file = name;
    }
    if (index)
        caret.index = std::max(0, *index);
}

const CScriptData* CLuaEngineHost::script(const std::string& file)
{
    std::string name = file;
    if (m_engine.interpreter().scripts().load(name))
        return nullptr;
    return m_engine.interpreter().scripts().find(name);
}

void CLuaEngineHost::setDebugSkipTarget(int32_t index)
{
    m_engine.setDebugSkipTarget(index);
}

std::string* CLuaEngineHost::handlerName(const std::string& key)
{
    CLuaHandlers& handlers = m_engine.state().lua;
    if (key == "onEnterFrame")
        return &handlers.enterFrame;
    if (key == "onClickWaitIn")
        return &handlers.clickWaitIn;
    if (key == "onClickWaitOut")
        return &handlers.clickWaitOut;
    if (key == "onSave")
        return &handlers.save;
    if (key == "onLoad")
        return &handlers.load;
    if (key == "onInputEvent")
        return &handlers.input;
    if (key == "onDebugSkipOut")
        return &handlers.debugSkipOut;
    return nullptr;
}

uint32_t CLuaEngineHost::timerTime()
{
    // The system timer in a window; a headless run's clock is virtual, so it
    // stays deterministic there.
    return m_seams.clock.timeGetTime();
}

bool CLuaEngineHost::loadFontCache(const std::string& name)
{
    if (!m_seams.glyphs || !m_seams.files || name.empty())
        return true;
    std::string directory = name;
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
        return false;
    }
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
    if (files && target.size() > 1 && target[0] == ':' && end != 1) {
        const std::string alias = target.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        if (const std::optional<std::string> directory = files->magicPath(alias))
            target = hostPath(*directory, engineEncoding()) + (end == std::string::npos ? "" : target.substr(end));
    }
    if (files)
        target = files->looseNames().match(target).value_or(target);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(target, error);
    if (!error)
        target = absolute.lexically_normal().string();
    return m_seams.urls.openDocument(target, option, block);
}

} // namespace velnora
