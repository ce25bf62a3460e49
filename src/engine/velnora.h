#pragma once
// The engine: owns every subsystem, registers the scenario tags, boots the
// first scenario and advances the game once per frame.
//
// Its operations live in several files:
//   velnora.cpp           construction, boot, reload
//   velnora_dispatch.cpp  execution step, dispatch, jumps, calls, macros
//   velnora_status.cpp    statuses, event blocks, window buttons
//   velnora_update.cpp    the frame update and the interpreter loop
//   velnora_modes.cpp     automatic mode, skips, avoid, hide, backlog, right-click
//   velnora_report.cpp    the engine log
//   control_tags.cpp      the control-flow tags
//   subsystem_tags.cpp    the tags of lower subsystems (var, file, keyconfig, events)
#include "engine/caret.h"
#include "engine/engine_log.h"
#include "engine/engine_state.h"
#include "engine/event_blocks.h"
#include "engine/read_marks.h"
#include "engine/services.h"
#include "engine/status.h"
#include "engine/tag_registry.h"
#include "input/key_config.h"
#include "input/velnora_input.h"
#include "input/velnora_touch.h"
#include "script/script_cache.h"
#include "vars/var_sources.h"
#include "vars/velnora_variables.h"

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

class CVelnora {
public:
    using STATUS = ENGINE_STATUS;
    using CCaret = velnora::CCaret;

    // `clock` and `window` must outlive the engine.
    // `settings` is the game's settings store, filled by start-up; it must
    // outlive the engine. Game files open in the game's file context `files`.
    CVelnora(host::IClock& clock, host::IHostWindow& window, const CDynamicVariables& settings,
             std::shared_ptr<CFileContext> files, CEngineServices services = {});
    ~CVelnora();
    CVelnora(const CVelnora&) = delete;
    CVelnora& operator=(const CVelnora&) = delete;

    // (Re)initialises the engine and loads the boot script; true on failure.
    [[nodiscard]] bool boot(bool reboot);
    void update(uint32_t now);
    // The frame of a window drag: no input, Lua, mode keys or interpreter.
    void updateInModalLoop(uint32_t now);

    // Interpreter (velnora_dispatch.cpp).
    void dispatch(CScriptBlock& block, bool direct);
    // Label first, then file, as the tags write them; an empty file is the
    // current one, an empty label the file's top. True on failure (no such
    // file or label): nothing changes then.
    [[nodiscard]] bool jumpTo(const std::string& label, const std::string& file);
    // A jump that saves the position and opens a variable scope.
    [[nodiscard]] bool callTo(const std::string& label, const std::string& file);
    // True on failure: the call stack was empty.
    [[nodiscard]] bool returnFromCall();
    // Discards every cached script and loads the current and calling files again.
    void reloadScripts();

    // Statuses and events (velnora_status.cpp).
    STATUS status() const { return m_status; }
    STATUS previousStatus() const { return m_previousStatus; }
    void setStatus(STATUS status);
    void restoreStatus();
    // Enters 2, 4, 7, 8 or 9 as their tags do: previous status kept, no entry action.
    void enterStatusDirectly(STATUS status);
    // Not a failure: false when the script position moved (or a Lua filter
    // asked to stop), so the caller must not go on as if nothing happened.
    bool runEventBlock(const CScriptBlock& block);
    void raiseLayerEvent(int32_t kind, bool penetrating, const CScriptBlock& block);
    // A window button (0 close, 1 maximise, 2 minimise). Not a failure:
    // true when a script consumed it, so the window must not act.
    bool windowButtonEvent(int32_t kind);
    // The window's exit save, when the user closes the window.
    void exitSave();
    // The transition ended (by itself, or finished by a click): the status
    // before its wait returns. A second call does nothing.
    void endTransition(bool clicked);
    // A timed transition waits in status 2 (click or skip may cut it short)
    // or 4 (only its tween ends it); nothing changes in status 13.
    void beginTransitionWait(STATUS status);
    // The running transition's tween in the tween table.
    void setTransitionTweenId(uint32_t id) { m_transitionTweenId = id; }
    uint32_t transitionTweenId() const { return m_transitionTweenId; }

    // Modes (velnora_modes.cpp).
    void setAutoMode(bool on, bool force = false);
    void setSkipEnabled(bool on);
    void setCommandSkip(bool on, bool force = false);
    void setControlSkip(bool on);
    void setAvoid(bool on);
    bool isSkipping() const;
    void onMouseMove();
    void setDebugSkipTarget(int32_t index) { m_state.debugSkipTarget = index; }
    // The debugger's skip to a block runs: handlers leave out what would
    // stop or show something.
    bool isDebugSkipping() const { return m_state.debugSkipTarget != 0; }

    // Log (velnora_report.cpp). Formats are UTF-8 as written in our sources.
    void report(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void reportAt(int32_t level, const CScriptBlock& block, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // A finished message in the engine encoding, at a block or (null) without one.
    void reportText(int32_t level, const CScriptBlock* block, const std::string& text);

    // What the var tag reads of message layers, layers and sounds; the
    // subsystems that own them set these and must outlive the engine's use.
    struct CVarSources {
        IVarMessages* messages = nullptr;
        IVarLayers* layers = nullptr;
        IVarSounds* sounds = nullptr;
    };
    void setVarSources(const CVarSources& sources) { m_varSources = sources; }
    CVarSources& varSources() { return m_varSources; }

    // Runs at the start of the next frame.
    void addDeferredCall(std::function<void()> call) { m_deferred.push_back(std::move(call)); }

    CTagRegistry& registry() { return m_registry; }
    CVelnoraVariables& variables() { return m_variables; }
    CVelnoraInput& input() { return m_input; }
    CVelnoraTouch& touch() { return m_touch; }
    CVelnoraKeyConfig& keyConfig() { return *m_keyConfig; }
    CScriptCache& scripts() { return m_scripts; }
    CReadMarks& readMarks() { return m_readMarks; }
    CCaret& caret() { return m_caret; }
    std::deque<CCaret>& callStack() { return m_callStack; }
    std::vector<std::string>& macroFiles() { return m_macroFiles; }
    CEventBlocks& events() { return m_events; }
    CEngineState& state() { return m_state; }
    CEngineLog& log() { return m_log; }
    // The generator of the var tag's random and of chgmsg's unnamed layers.
    std::mt19937& random() { return m_random; }
    const CEngineServices& services() const { return m_services; }
    host::IHostWindow& window() { return m_window; }
    const CDynamicVariables& settings() const { return m_settings; }
    const std::shared_ptr<CFileContext>& files() const { return m_files; }
    uint32_t now() const { return m_now; }

private:
    enum FLOW { FLOW_CONTINUE, FLOW_STOP, FLOW_END_FRAME };

    void registerTags();
    void registerControlTags();
    void waitTag(const CScriptBlock& block);
    void registerSubsystemTags();
    void engineEventTag(const CScriptBlock& block);
    void resetModes();

    // velnora_dispatch.cpp
    FLOW step();
    void expandParameters(CScriptBlock& block, std::vector<bool>* expanded);
    void trace(const CScriptBlock& original, const CScriptBlock& expanded, const std::vector<bool>& flags);
    bool runTagFilter(const CScriptBlock& block);
    void callMacro(const CScriptBlock& block);
    // Not a failure: true when the position moved, so the block must not run.
    bool markRead();
    void endScript();

    // velnora_update.cpp
    bool handleModeKeys();
    void runDeferredCalls();
    void callLuaHandler(std::string& name, const char* errorFormat, bool unregister);
    void autoHideCursor();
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

    // velnora_modes.cpp
    FLOW pushedKeys();
    // Not a failure: true when it entered or left the right-click routine.
    bool rightClick();
    void enterHide();
    void leaveHide();
    bool enterBacklog();
    void leaveBacklog();
    void fadeLayers(const std::vector<std::string>& layers, bool in);
    void endDebugSkip();
    void updateHoldGesture();
    void showReloadMessage();
    void runEngineEvent(CEventBlocks::KIND kind);
    void leaveWait(bool called);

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
    CScriptCache m_scripts;
    CReadMarks m_readMarks;
    std::vector<std::string> m_macroFiles;
    CCaret m_caret;
    std::deque<CCaret> m_callStack;
    std::deque<CScriptBlock> m_eventQueue;
    CEventBlocks m_events;
    CTagRegistry m_registry;

    CEngineLog m_log;
    CEngineState m_state;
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
