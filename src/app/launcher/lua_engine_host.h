#pragma once
// The Lua bridge's view of a running game: the tag context, the script
// position with the handler names, the stage's surface cache and the desktop
// opener.
#include "lua/lua_engine.h"

#include <memory>

namespace velnora {

class CEngineStage;
class IScriptPosition;
class CFileFactory;
class CGlyphCache;

namespace host {
class IClock;
class IUrlOpener;
} // namespace host

// What the host reaches besides the engine and the stage; all must outlive it.
struct CLuaHostSeams {
    host::IUrlOpener& urls;
    host::IClock& clock;
    std::shared_ptr<CGlyphCache> glyphs;
    std::shared_ptr<CFileFactory> files;
};

class CLuaEngineHost final : public ILuaEngine {
public:
    // The context, the position and the stage must outlive this.
    CLuaEngineHost(ITagContext& context, IScriptPosition& position, CEngineStage& stage, CLuaHostSeams seams);

    ITagContext& context() override;
    void dispatch(CScriptBlock& block) override;
    void enqueue(CScriptBlock block) override;
    CWaitReason waitReason() override;
    std::vector<CScriptFrame> scriptStack() override;
    void setScriptPosition(const std::optional<std::string>& file, std::optional<int32_t> index) override;
    const CScriptData* script(const std::string& file) override;
    void setDebugSkipTarget(int32_t index) override;
    std::string* handlerName(const std::string& key) override;

    uint32_t timerTime() override;
    [[nodiscard]] bool loadFontCache(const std::string& name) override;

    [[nodiscard]] bool bindSurface(const std::string& name, bool async) override;
    void unbindSurface(const std::string& name) override;
    void clearSurfaceLoadQueue() override;
    bool isLoadingSurface(const std::string& name) override;
    [[nodiscard]] bool openDocument(const std::string& file, const std::string& option, bool block) override;

private:
    ITagContext& m_context;
    IScriptPosition& m_position;
    CEngineStage& m_stage;
    CLuaHostSeams m_seams;
};

} // namespace velnora
