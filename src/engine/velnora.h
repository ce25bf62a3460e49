#pragma once
// The engine: owns every subsystem, registers the scenario tags, boots the
// first scenario and advances the game once per frame.
//
// Its operations live in several files:
//   velnora.cpp           construction, boot, reload
//   interpreter.cpp       (CInterpreter) dispatch, macros, jumps and calls
//   velnora_dispatch.cpp  the execution step, read marks, what a jump, call or return adds
//   velnora_status.cpp    statuses, event blocks, window buttons
//   velnora_update.cpp    the frame update and the interpreter loop
//   modes.cpp             (CModes) automatic mode, skips, avoid, hide, backlog, right-click
//   velnora_report.cpp    the engine log
//   velnora_snapshot.cpp  the save port: the engine's part of a slot, read marks, onSave/onLoad
//   control_tags.cpp      the control-flow tags
//   subsystem_tags.cpp    the tags of lower subsystems (var, file, keyconfig, events)
#include "engine/caret.h"
#include "engine/engine_log.h"
#include "engine/engine_state.h"
#include "engine/event_blocks.h"
#include "engine/interpreter.h"
#include "engine/modes.h"
#include "engine/read_marks.h"
#include "engine/system_tags.h"
#include "input/key_config.h"
#include "input/velnora_input.h"
#include "input/velnora_touch.h"
#include "script/script_cache.h"
#include "tag/engine_snapshot.h"
#include "tag/services.h"
#include "tag/status.h"
#include "tag/tag_context.h"
#include "tag/tag_registry.h"
#include "vars/var_sources.h"
#include "vars/velnora_variables.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace velnora {

namespace host {
class IClock;
class IHostWindow;
} // namespace host

class CDynamicVariables;
class CFileContext;

class CVelnora final : public ITagContext, public IEngineSnapshot, private CModes::IHost {
public:
    using STATUS = ENGINE_STATUS;
    using CCaret = velnora::CCaret;

    // `clock` and `window` must outlive the engine.
    // `settings` is the game's settings store, filled by start-up; it must
    // outlive the engine. Game files open in the game's file context `files`.
    CVelnora(host::IClock& clock, host::IHostWindow& window, const CDynamicVariables& settings,
             std::shared_ptr<CFileContext> files, CEngineServices services = {}, CSystemHost systemHost = {});
    ~CVelnora();
    CVelnora(const CVelnora&) = delete;
    CVelnora& operator=(const CVelnora&) = delete;

    // (Re)initialises the engine and loads the boot script; true on failure.
    [[nodiscard]] bool boot(bool reboot);
    void update(uint32_t now);
    // The frame of a window drag: no input, Lua, mode keys or interpreter.
    void updateInModalLoop(uint32_t now);
    // Whether the engine waits for the player and nothing else: until input
    // arrives, further frames would change nothing, so a window may sleep.
    // Only the waits for a click or a button qualify, with no timer, mode,
    // tween, animation, sound, video, Lua frame handler or debugger running.
    bool isIdle() const;

    // Interpreter (velnora_dispatch.cpp).
    void dispatch(CScriptBlock& block, bool direct) { m_interpreter.dispatch(block, direct); }
    // Label first, then file, as the tags write them; an empty file is the
    // current one, an empty label the file's top. True on failure (no such
    // file or label): nothing changes then.
    [[nodiscard]] bool jumpTo(const std::string& label, const std::string& file)
    {
        return m_interpreter.jumpTo(label, file);
    }
    // Discards every cached script and loads the current and calling files again.
    void reloadScripts() { m_interpreter.reloadScripts(); }

    // Statuses and events (velnora_status.cpp).
    STATUS status() const override { return m_status; }
    void setStatus(STATUS status) override;
    void restoreStatus() override;
    void enterStatusDirectly(STATUS status) override;
    bool runEventBlock(const CScriptBlock& block) override;
    void raiseLayerEvent(int32_t kind, bool penetrating, const CScriptBlock& block) override;
    // A window button (0 close, 1 maximise, 2 minimise). Not a failure:
    // true when a script consumed it, so the window must not act.
    bool windowButtonEvent(int32_t kind);
    // The window's exit save, when the user closes the window.
    void exitSave();
    void endTransition(bool clicked) override;
    void beginTransitionWait(STATUS status) override;
    void setTransitionTweenId(uint32_t id) override { m_transitionTweenId = id; }
    uint32_t transitionTweenId() const override { return m_transitionTweenId; }

    // Modes (modes.cpp).
    void setAutoMode(bool on, bool force = false) { m_modes.setAutoMode(on, force); }
    void setSkipEnabled(bool on) { m_modes.setSkipEnabled(on); }
    void setCommandSkip(bool on, bool force = false) { m_modes.setCommandSkip(on, force); }
    void setAvoid(bool on) { m_modes.setAvoid(on); }
    bool isSkipping() const override { return m_modes.isSkipping(); }
    void onMouseMove() { m_modes.onMouseMove(); }
    void setDebugSkipTarget(int32_t index) { m_state.debugSkipTarget = index; }
    bool isDebugSkipping() const override { return m_modes.isDebugSkipping(); }
    void setReadMarking(bool on) override { m_state.readMarking = on; }
    void setAutoSaveMode(int32_t mode) override { m_state.autoSaveMode = mode; }

    // Log (velnora_report.cpp).
    bool isReportEnabled(int32_t level) const override { return m_log.isEnabled(level); }
    void reportText(int32_t level, const CScriptBlock* block, const std::string& text) override;

    // The script position (velnora_dispatch.cpp).
    const std::string& currentFile() const override { return m_interpreter.currentFile(); }
    void insertNext(std::vector<CScriptBlock> blocks) override { m_interpreter.insertNext(std::move(blocks)); }
    const CScriptBlock* peekNext() const override { return m_interpreter.peekNext(); }
    void waitUntil(uint32_t time) override { m_interpreter.caret().targetTime = std::max<uint32_t>(time, 1); }

    void addDeferredCall(std::function<void()> call) override { m_deferred.push_back(std::move(call)); }

    CVarSources& varSources() override { return m_varSources; }
    CTagRegistry& registry() override { return m_interpreter.registry(); }
    CVelnoraVariables& variables() override { return m_variables; }
    CVelnoraInput& input() override { return m_input; }
    CVelnoraTouch& touch() override { return m_touch; }
    std::mt19937& random() override { return m_random; }
    host::IHostWindow& window() override { return m_window; }
    const CDynamicVariables& settings() const override { return m_settings; }
    CFileContext& files() override { return *m_files; }
    uint32_t now() const override { return m_now; }

    // What the Lua bridge and the debug server see of the script position.
    IScriptPosition& scriptPosition() { return m_interpreter; }
    const CEngineServices& services() const { return m_services; }
    // Where the log's lines go besides a log file (the console by default).
    void setLogConsole(CEngineLog::SINK sink) { m_log.setConsole(std::move(sink)); }

private:
    // The engine's own parts: its system tags and its white-box tests reach
    // them; everything else goes through the tag context and the ports.
    friend struct CEngineParts;
    CInterpreter& interpreter() { return m_interpreter; }
    CEventBlocks& events() { return m_events; }
    CEngineState& state() { return m_state; }
    CEngineLog& log() { return m_log; }

    enum FLOW { FLOW_CONTINUE, FLOW_STOP, FLOW_END_FRAME };

    // IEngineSnapshot (velnora_snapshot.cpp; the reset and the lock in
    // velnora.cpp), reached through the port: the save manager's view.
    std::unique_ptr<ISlotRecord> captureSlot() override;
    std::unique_ptr<ISlotRecord> blankSlot() override;
    // The scenario state returns to what boot gives it, the system state
    // (variables, read marks, scripts) stays and no boot file is loaded.
    void softReset() override;
    void applySlot(ISlotRecord& record) override;
    void repairPositions() override { m_interpreter.repairPositions(); }
    // Status 13 while a loaded slot is replayed; unlocking runs on (status 0).
    void lockStatus(bool locked) override;
    READ_MARKS readMarks() const override;
    void setReadMarks(const READ_MARKS& marks) override;
    void onSave(const std::string& fileName) override;
    void onLoad(const std::string& fileName) override;
    void callFileHandler(std::string& name, const char* what, const std::string& fileName);

    void registerTags(CSystemHost systemHost);
    // Boot's steps up to the new layer tree (everything but the first-boot
    // data and the boot file).
    void resetScenarioState(const std::string& bootFile);
    void registerControlTags();
    void waitTag(const CScriptBlock& block);
    void registerSubsystemTags();
    void engineEventTag(const CScriptBlock& block);

    // velnora_dispatch.cpp
    FLOW step();
    // Not a failure: true when the position moved, so the block must not run.
    bool markRead();
    void endScript();

    // velnora_update.cpp
    void runDeferredCalls();
    void callLuaHandler(std::string& name, const char* errorFormat, bool unregister);
    void interpreterLoop();
    FLOW waitingPass();
    FLOW waitingInputs();
    FLOW clickWait();
    FLOW timeAndWaits();
    FLOW passTransition();
    FLOW passHidden();
    FLOW passBacklog();
    FLOW passVideo();
    FLOW passHttp();

    void endDebugSkip();
    void showReloadMessage();

    // velnora_status.cpp
    // True on failure: the call stack was empty.
    [[nodiscard]] bool returnFromCall() override;
    FLOW pushedKeys();
    void updateHoldGesture();
    void runEngineEvent(CEventBlocks::KIND kind) override;
    void leaveWait(bool called) override;
    CVelnoraKeyConfig& keyConfig() override { return *m_keyConfig; }

    // The order of these members is the construction order.
    host::IClock& m_clock;
    host::IHostWindow& m_window;
    const CDynamicVariables& m_settings;
    std::shared_ptr<CFileContext> m_files;
    CVelnoraInput m_input;
    CVelnoraTouch m_touch;
    CEngineServices m_services;
    std::unique_ptr<CVelnoraKeyConfig> m_keyConfig;
    CVelnoraVariables m_variables;
    CInterpreter m_interpreter;
    // The interpreter's position, where the engine keeps its waits.
    CCaret& m_caret;
    std::deque<CCaret>& m_callStack;
    CModes m_modes;
    CEngineState& m_state;
    std::deque<CScriptBlock> m_eventQueue;
    CEventBlocks m_events;

    CEngineLog m_log;
    STATUS m_status = STATUS_RUNNING;
    STATUS m_previousStatus = STATUS_RUNNING;
    uint32_t m_now = 0;
    bool m_booted = false;
    bool m_filteringLog = false;
    std::vector<std::function<void()>> m_deferred;
    uint32_t m_transitionTweenId = 0;
    bool m_transitionWait = false;
    CVarSources m_varSources;
    std::mt19937 m_random;
};

} // namespace velnora
