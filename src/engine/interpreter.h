#pragma once
// The script position and how one block runs: the caret with its call stack,
// the loaded scripts, read marks, macro files and the tag registry. A block
// runs by expanding its "$" parameters, tracing, asking the Lua tag filter,
// then calling the tag's handler or, for an unknown name, the macro of that
// name. Statuses, waits and modes are the engine's; it hears of jumps and
// calls through the hooks. The tools around a running game see the position
// through IScriptPosition (interpreter_position.cpp).
#include "engine/caret.h"
#include "engine/engine_state.h"
#include "engine/read_marks.h"
#include "script/script_cache.h"
#include "tag/script_position.h"
#include "tag/services.h"
#include "tag/tag_context.h"
#include "tag/tag_registry.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velnora {

class CInterpreter final : public IScriptPosition {
public:
    // What the engine adds to a change of position.
    struct CHooks {
        std::function<void()> jumped; // after every jump, a call's included
        std::function<void()> called; // after a call, before its scope opens
        // The engine's settings, where the debugger's skip target and the
        // Lua handler names live.
        std::function<CEngineState&()> state;
    };

    // `context` places reports (the engine's indent and position) and
    // `lua` runs Lua sections and the tag filter; both outlive this.
    CInterpreter(ITagContext& context, CVelnoraVariables& variables, std::shared_ptr<CFileContext> files,
                 IEngineLua& lua, CHooks hooks);
    CInterpreter(const CInterpreter&) = delete;
    CInterpreter& operator=(const CInterpreter&) = delete;

    // The tags that only move the position or run other blocks: the jump
    // blocks, conditions, jump, call, tag, macroadd and macrodel.
    void registerTags();

    // Boot: the boot file's top, no calls, only "macro.iet" (the file
    // itself loads later in the boot).
    void reset(const std::string& bootFile);
    // Discards every cached script and loads the current and calling files again.
    void reloadScripts();

    // The next queued block, taken off the queue.
    std::optional<CScriptBlock> takePending();
    // The script block at the caret; null at the end of the file.
    const CScriptBlock* current() const;
    void advance() { ++m_caret.index; }
    // Queued blocks first, then the script block.
    const CScriptBlock* peekNext() const;
    // These run next, in order, before anything already queued.
    void insertNext(std::vector<CScriptBlock> blocks);

    void dispatch(CScriptBlock& block, bool direct);
    // Label first, then file; an empty file is the current one, an empty
    // label the file's top. True on failure: nothing changes then.
    [[nodiscard]] bool jumpTo(const std::string& label, const std::string& file);
    // A jump that saves the position and opens a variable scope.
    [[nodiscard]] bool callTo(const std::string& label, const std::string& file);
    // An event handler's own call: the position is saved and an empty one
    // (no file) runs the handler's blocks.
    void callEmpty();
    // Restores the saved position; true on failure (the call stack was
    // empty). The caller closes the call's variable scope once its own
    // return steps are done.
    [[nodiscard]] bool popCall();

    // Its part of a saved game (interpreter_slot.cpp).
    struct CSlotPart {
        std::vector<std::string> macroFiles;
        CCaret caret;
        std::vector<CCaret> callStack; // outermost first
    };
    // Each position keeps the block it points at, for repairPositions.
    CSlotPart captureSlot() const;
    void applySlot(const CSlotPart& part);
    // Finds each position again by its kept block when the script changed
    // since the save; reported either way.
    void repairPositions();

    const std::string& currentFile() const { return m_caret.file; }
    size_t callDepth() const { return m_callStack.size(); }
    // The engine's waits live on the caret and travel with calls.
    CCaret& caret() { return m_caret; }
    const CCaret& caret() const { return m_caret; }
    std::deque<CCaret>& callStack() { return m_callStack; }
    CScriptCache& scripts() { return m_scripts; }
    CReadMarks& readMarks() { return m_readMarks; }
    const CReadMarks& readMarks() const { return m_readMarks; }
    std::vector<std::string>& macroFiles() { return m_macroFiles; }
    CTagRegistry& registry() { return m_registry; }

    // IScriptPosition
    std::vector<CFrame> frames() const override;
    CWaits waits() const override;
    void runBlock(CScriptBlock& block) override { dispatch(block, false); }
    void enqueue(CScriptBlock block) override { m_caret.pending.push_back(std::move(block)); }
    void moveTo(const std::optional<std::string>& file, std::optional<int32_t> index) override;
    const CScriptData* script(const std::string& file) override;
    void setDebugSkipTarget(int32_t index) override { m_hooks.state().debugSkipTarget = index; }
    std::string* luaHandler(const std::string& key) override;
    void setPaused(bool paused) override;
    bool isPaused() const override { return m_hold.paused; }
    void stepOnce() override;
    void setBreakpoint(const std::string& file, int32_t line, bool on) override;
    std::vector<std::pair<std::string, int32_t>> breakpoints() const override;
    // Whether the debugger holds the next block back (a pause, or a
    // breakpoint reached now); a held step is used up by the block it lets run.
    bool holdsNextBlock();

private:
    // The debugger's pause, steps and breakpoints.
    struct CHold {
        bool paused = false;
        int32_t steps = 0;
        // Going on from a breakpoint: the next block runs although it is one.
        bool passBreakpoint = false;
        std::set<std::pair<std::string, int32_t>> breakpoints;
    };
    bool atBreakpoint() const;

    void expandParameters(CScriptBlock& block, std::vector<bool>* expanded);
    void trace(const CScriptBlock& original, const CScriptBlock& expanded, const std::vector<bool>& flags);
    bool runTagFilter(const CScriptBlock& block);
    void callMacro(const CScriptBlock& block);
    CFrame frameOf(const CCaret& caret) const;

    ITagContext& m_context;
    CVelnoraVariables& m_variables;
    IEngineLua& m_lua;
    CHooks m_hooks;
    CScriptCache m_scripts;
    CReadMarks m_readMarks;
    std::vector<std::string> m_macroFiles;
    CCaret m_caret;
    std::deque<CCaret> m_callStack;
    CTagRegistry m_registry;
    CHold m_hold;
};

} // namespace velnora
