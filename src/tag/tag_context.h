#pragma once
// What a tag handler may ask of the engine while its block runs: report at
// the block, the script position, statuses and modes, events, the transition
// wait, and the stores the game is made of. Tag libraries receive this, never
// the engine, so they build below it.
#include "base/dynamic_variables.h"
#include "base/tag_report.h"
#include "fs/file_context.h"
#include "host/host_window.h"
#include "input/velnora_input.h"
#include "input/velnora_touch.h"
#include "script/script_block.h"
#include "tag/status.h"
#include "tag/tag_registry.h"
#include "vars/var_sources.h"
#include "vars/velnora_variables.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

class ITagContext {
public:
    // The levels tags report at (1 error, 2 warning, 3 trace).
    using LEVEL = ITagReport::LEVEL;
    using enum ITagReport::LEVEL;

    virtual ~ITagContext() = default;

    // Reports at levels 1 (error), 2 (warning) and 3 (trace). The text is
    // finished and in the engine encoding; `block` (may be null) places it.
    virtual bool isReportEnabled(int32_t level) const = 0;
    virtual void reportText(int32_t level, const CScriptBlock* block, const std::string& text) = 0;

    // The scenario file running now.
    virtual const std::string& currentFile() const = 0;
    // These blocks run next, in order, before the rest of the file.
    virtual void insertNext(std::vector<CScriptBlock> blocks) = 0;
    // The block that runs next; null at the end of the file.
    virtual const CScriptBlock* peekNext() const = 0;
    // The interpreter holds until the clock reaches `time` (at least 1).
    virtual void waitUntil(uint32_t time) = 0;

    virtual ENGINE_STATUS status() const = 0;
    // Enters 2, 4, 7, 8 or 9 as their tags do: previous status kept, no entry action.
    virtual void enterStatusDirectly(ENGINE_STATUS status) = 0;
    virtual void restoreStatus() = 0;
    virtual bool isSkipping() const = 0;
    // The debugger's skip to a block runs: handlers leave out what would
    // stop or show something.
    virtual bool isDebugSkipping() const = 0;
    // Whether message text marks blocks as read.
    virtual void setReadMarking(bool on) = 0;
    // 0 none, 1 autosave.dat at exit, 2 also at every click wait.
    virtual void setAutoSaveMode(int32_t mode) = 0;

    // Not a failure: false when the script position moved (or a Lua filter
    // asked to stop), so the caller must not go on as if nothing happened.
    virtual bool runEventBlock(const CScriptBlock& block) = 0;
    virtual void raiseLayerEvent(int32_t kind, bool penetrating, const CScriptBlock& block) = 0;
    // Runs at the start of the next frame.
    virtual void addDeferredCall(std::function<void()> call) = 0;

    // A timed transition waits in status 2 (click or skip may cut it short)
    // or 4 (only its tween ends it); nothing changes in status 13.
    virtual void beginTransitionWait(ENGINE_STATUS status) = 0;
    // The transition ended (by itself, or finished by a click): the status
    // before its wait returns. A second call does nothing.
    virtual void endTransition(bool clicked) = 0;
    // The running transition's tween in the tween table.
    virtual void setTransitionTweenId(uint32_t id) = 0;
    virtual uint32_t transitionTweenId() const = 0;

    // The time of this frame.
    virtual uint32_t now() const = 0;
    virtual CTagRegistry& registry() = 0;
    virtual CVelnoraVariables& variables() = 0;
    // What the var tag reads of subsystems; they set their own source.
    virtual CVarSources& varSources() = 0;
    // The generator of the var tag's random and of unnamed message layers.
    virtual std::mt19937& random() = 0;
    virtual CVelnoraInput& input() = 0;
    virtual CVelnoraTouch& touch() = 0;
    virtual host::IHostWindow& window() = 0;
    virtual const CDynamicVariables& settings() const = 0;
    virtual CFileContext& files() = 0;

    // A finished message at `block`, UTF-8 as written in our sources: it is
    // converted here. Text already in the engine encoding (names, paths)
    // goes in as an argument of the printf-style form instead.
    void reportAt(int32_t level, const CScriptBlock& block, std::string_view utf8);
    // printf-style reports over reportText; formats are UTF-8 as written in
    // our sources, arguments in the engine encoding; cut at 10240 bytes as
    // the engine's fixed buffer would.
    void report(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void reportAt(int32_t level, const CScriptBlock& block, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
};

} // namespace velnora
