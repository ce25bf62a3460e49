#pragma once
// What the bridge asks of the engine beyond the tag context: the script
// position and its queue, statuses set directly, the handler names, and the
// services of the layers above the tags (surfaces, fonts, the shell opener).
// The program implements it over its engine; a default answers "not
// available" so tests and partial hosts need only what they use.
#include "script/script_block.h"
#include "script/velnora_parser.h"
#include "tag/tag_context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velnora {

class ILuaEngine {
public:
    // One call-stack entry or the current position.
    struct CScriptFrame {
        std::string file;
        int32_t index = 0;
        std::vector<CScriptBlock> reserved;
    };
    // What the engine waits for; each present member is a reason.
    struct CWaitReason {
        std::optional<uint32_t> time;
        bool textTween = false;
        bool textClearTween = false;
        std::optional<std::string> sound;
        std::optional<std::string> video;
    };

    virtual ~ILuaEngine() = default;

    virtual ITagContext& context() = 0;
    // Runs the tag at once as a scenario tag (traced and recorded).
    virtual void dispatch(CScriptBlock& block) = 0;
    // Appends to the queue that runs before the next scenario tag.
    virtual void enqueue(CScriptBlock block) = 0;
    virtual CWaitReason waitReason() = 0;
    // The call stack, oldest first, and the current position last.
    virtual std::vector<CScriptFrame> scriptStack() = 0;
    // Changes the current position only; the call stack stays.
    virtual void setScriptPosition(const std::optional<std::string>& file, std::optional<int32_t> index) = 0;
    // The parsed script of `file` (loaded when needed); null when it cannot be.
    virtual const CScriptData* script(const std::string& file) = 0;
    virtual void setDebugSkipTarget(int32_t index) = 0;
    // The handler name stored under an engine key (onEnterFrame, onClickWaitIn,
    // onClickWaitOut, onSave, onLoad, onInputEvent, onDebugSkipOut); null for others.
    virtual std::string* handlerName(const std::string& key) = 0;

    // Milliseconds of the system timer for `now`; the frame time without one.
    virtual uint32_t timerTime() { return context().now(); }

    // Services of the layers above; true on failure. Without a glyph cache
    // loading a font cache finds nothing.
    [[nodiscard]] virtual bool loadFontCache(const std::string& name) { (void)name; return true; }
    [[nodiscard]] virtual bool bindSurface(const std::string& name, bool async)
    {
        (void)name;
        (void)async;
        return true;
    }
    virtual void unbindSurface(const std::string& name) { (void)name; }
    virtual void clearSurfaceLoadQueue() { }
    virtual bool isLoadingSurface(const std::string& name) { (void)name; return false; }
    // Opens the file or document (UTF-8) with the desktop's opener; true on failure.
    [[nodiscard]] virtual bool openDocument(const std::string& file, const std::string& option, bool block)
    {
        (void)file;
        (void)option;
        (void)block;
        return true;
    }
};

} // namespace velnora
