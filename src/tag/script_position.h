#pragma once
// The interpreter's position as the tools around a running game see it (the
// Lua bridge and the debug server): the current position with its call
// stack, what it waits for, the scripts it runs, and the debugger's controls.
// The interpreter implements it; nobody else needs the engine to reach these.
#include "script/script_block.h"
#include "script/velnora_parser.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velnora {

class IScriptPosition {
public:
    // One position: a call-stack entry or the current one.
    struct CFrame {
        std::string file;
        int32_t index = 0; // the next block
        // That block's line; 0 when its script is not loaded or the index is past its end.
        int32_t line = 0;
        // Blocks queued to run before the next script block.
        std::vector<CScriptBlock> pending;
    };
    // What the current position waits for; each present member is a reason.
    struct CWaits {
        std::optional<uint32_t> time;
        bool textTween = false;
        bool textClearTween = false;
        std::optional<std::string> sound;
        std::optional<std::string> video;
    };

    virtual ~IScriptPosition() = default;

    // The call stack, oldest first, then the current position.
    virtual std::vector<CFrame> frames() const = 0;
    virtual CWaits waits() const = 0;
    // Runs the block at once as a scenario tag (expanded, traced, filtered).
    virtual void runBlock(CScriptBlock& block) = 0;
    // Appends to the blocks queued before the next script block.
    virtual void enqueue(CScriptBlock block) = 0;
    // Moves the current position only; the call stack stays. A file that
    // does not load is left as it was, so the interpreter finds what it runs.
    virtual void moveTo(const std::optional<std::string>& file, std::optional<int32_t> index) = 0;
    // The parsed script of `file`, loaded when needed; null when it cannot be.
    virtual const CScriptData* script(const std::string& file) = 0;
    // The debugger's skip to a block index of the current file (0 = none).
    virtual void setDebugSkipTarget(int32_t index) = 0;
    // Where the name of the Lua handler stored under an engine key lives
    // (onEnterFrame, onClickWaitIn, onClickWaitOut, onSave, onLoad,
    // onInputEvent, onDebugSkipOut); null for other keys.
    virtual std::string* luaHandler(const std::string& key) = 0;

    // The debugger's hold on the scenario. Paused, no further block runs
    // (frames, tweens and the debug server go on); a step lets one block
    // run, then holds again; a breakpoint pauses before the first block of
    // its scenario line, and going on from there runs that block.
    virtual void setPaused(bool paused) = 0;
    virtual bool isPaused() const = 0;
    virtual void stepOnce() = 0;
    // Sets or clears a breakpoint at a source line of a scenario file.
    virtual void setBreakpoint(const std::string& file, int32_t line, bool on) = 0;
    // Every breakpoint in (file, line) order.
    virtual std::vector<std::pair<std::string, int32_t>> breakpoints() const = 0;
};

} // namespace velnora
