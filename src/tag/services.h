#pragma once
// What the engine asks of the subsystems that plug into it (stage, message
// flow, backlog, sound, save, Lua, video, HTTP, dialog, debugger). Each later
// subsystem implements its interface; until then the null versions of
// null_services.h stand in, so the engine runs headless with none of them.
#include "script/script_block.h"
#include "tag/slot_record.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velnora {

class CVelnoraVariables;

// A Lua call's outcome: its number, or the error text.
struct CLuaResult {
    int32_t value = 0;
    std::optional<std::string> error;
};

class IEngineLua {
public:
    virtual ~IEngineLua() = default;
    // Runs a Lua section of a scenario file; the error text on failure.
    virtual std::optional<std::string> runSection(const std::string& code) = 0;
    // value != 0: the tag was consumed.
    virtual std::optional<CLuaResult> tagFilter(const CScriptBlock& block) = 0;
    // The filter's number (0 = not handled); nullopt without a filter.
    virtual std::optional<CLuaResult> eventFilter(const CScriptBlock& block) = 0;
    // value != 0: the line was consumed; nullopt without a filter.
    virtual std::optional<CLuaResult> logFilter(const std::string& line) = 0;
    // Calls a registered handler by name with the bridge object.
    virtual CLuaResult callHandler(const std::string& name) = 0;
    // The same with a table whose field `file` holds `file` (onSave, onLoad).
    // Until the bridge passes the table, the handler is called without it.
    virtual CLuaResult callFileHandler(const std::string& name, const std::string& file)
    {
        (void)file;
        return callHandler(name);
    }
    // The debug server's POST /lua/FUNCTION: runs `code`; when that succeeds,
    // clears the last message and calls `function` (a dotted path) with the
    // bridge object only. Returns the bridge's last message afterwards.
    virtual std::string runForServer(const std::string& code, const std::string& function)
    {
        (void)code;
        (void)function;
        return {};
    }
};

class IEngineSave {
public:
    virtual ~IEngineSave() = default;
    // origin 0 = an automatic save, 1 = an explicit one (the save tag, the
    // window's exit save). An empty name writes no slot; the globals are
    // written when forced or changed.
    virtual void save(int32_t origin, bool forceGlobals, const std::string& fileName) = 0;
    // Loads a slot, saveg.dat or system.dat by name; true on failure, and
    // then nothing in the running game changed. A slot's rebuilt layers are
    // shown at once unless `showAtOnce` is false (a transition shows them).
    [[nodiscard]] virtual bool load(bool saveGlobalsFirst, const std::string& fileName, bool showAtOnce) = 0;
    // "saveg.dat" and "system.dat", without saving first.
    virtual void loadSystemData() = 0;
    virtual void clearGameTables() = 0;
    // Slot state (with the backlog) to memory and straight back, which
    // rebuilds the display from the script's state.
    virtual void roundTripSlotState() = 0;
    // Returns once every save handed to the background writer is on the
    // disk, and reports those that failed.
    virtual void waitForWrites() { }
    // Reports the background writes that failed since the last call; never waits.
    virtual void reportWrites() { }
};

// The message flow and the current message layer.
class IEngineMessages {
public:
    enum TWEEN_LIST { LIST_NONE, LIST_IN, LIST_HIDE, LIST_SHOW };
    virtual ~IEngineMessages() = default;
    // Current layer, layer stack, fonts, per-layer records, tween lists.
    virtual void reset() = 0;
    virtual std::string currentLayer() = 0;
    virtual void hideGlyph() = 0;
    virtual void showGlyph() = 0;
    virtual void applyTextTweens(TWEEN_LIST list, bool keepOrder) = 0;
    virtual bool areTextTweensDone() = 0;
    virtual bool areClearTweensDone() = 0;
    virtual void finishTextTweens() = 0;
    virtual void finishTextTweensAndRelayout() = 0;
    virtual void setLinksEnabled(bool on) = 0;
    // The current layer's backlog icon layer when enabled and named.
    virtual std::optional<std::string> backlogIcon() = 0;
};

// The display tree: tweens, layers, transitions, videos, the avoid overlay.
class IEngineStage {
public:
    virtual ~IEngineStage() = default;
    virtual void stepTweens(uint32_t now) = 0;
    virtual void update() = 0;
    // Cancels layer tweens, new root, message layers "backlog" and "".
    virtual void rebuildLayerTree() = 0;
    virtual void cancelTransition() = 0;
    // Finishes the transition tween at once and ends the transition.
    virtual void finishTransition() = 0;
    virtual bool setLayerVisible(const std::string& name, bool visible) = 0;
    // Alpha to 0, or from 0 to the group alpha, over 1000 ms.
    virtual void fadeLayer(const std::string& name, bool in) = 0;
    virtual void pauseVideos(bool paused) = 0;
    virtual bool isVideoPlaying(const std::string& layer) = 0;
    // An empty name removes the overlay.
    virtual void setAvoidOverlay(const std::string& image) = 0;
    // Whether the picture changes with time alone (a tween, a transition,
    // content that read the frame clock in the last update), so the frames
    // must keep coming while the player does nothing. Unknown stages do.
    virtual bool movesWithTime() { return true; }
    // Whether the picture is drawn by the software renderer.
    virtual bool drawsInSoftware() { return false; }
};

class IEngineSound {
public:
    struct CSlotState {
        int32_t playState = 0; // 0 stopped, 1 playing once, 2 looping
        uint32_t startTime = 0;
        int32_t channel = 0;
    };
    virtual ~IEngineSound() = default;
    virtual void updateChannels() = 0;
    virtual void applyVolumes(CVelnoraVariables& variables) = 0;
    virtual void recreate() = 0;
    virtual void setPaused(bool paused) = 0;
    // The SE slot, nullopt when there is none of that name.
    virtual std::optional<CSlotState> slot(const std::string& name) = 0;
    // The records the sound tags keep for a saved game, as a slot part the
    // save manager stores unopened (one section); null when there are none.
    virtual std::unique_ptr<ISlotRecord> captureRecords() = 0;
    // An empty part to read a slot into; null when there are none.
    virtual std::unique_ptr<ISlotRecord> blankRecords() = 0;
    // A load, after its soft reset and while its records replay: the part
    // comes back (keys its file did not hold keep the current records) and
    // the music and looping effects it holds start again.
    virtual void restoreRecords(const ISlotRecord& records) = 0;
    // Boot starts without records; recreating the sound keeps them.
    virtual void clearRecords() = 0;
    // Whether any channel plays: streams need refilling and endings firing.
    virtual bool movesWithTime() { return true; }
};

class IEngineBacklog {
public:
    virtual ~IEngineBacklog() = default;
    // Boot returns its settings to their defaults.
    virtual void resetSettings() = 0;
    // Whether the player's backlog key may open it.
    virtual bool isAllowed() = 0;
    // The layers faded out while it shows.
    virtual std::vector<std::string> hiddenLayers() = 0;
    // True when it declines to open.
    virtual bool open() = 0;
    // Roles 7 and 8; true while it stays open.
    virtual bool step(bool back, bool forward) = 0;
    virtual void close() = 0;
};

class IEngineVideo {
public:
    virtual ~IEngineVideo() = default;
    virtual bool hasVideo() = 0;
    virtual int32_t skipSetting() = 0;
    virtual void stop() = 0;
};

class IEngineHttp {
public:
    virtual ~IEngineHttp() = default;
    virtual bool isFinished() = 0;
    virtual void cancel() = 0;
};

class IEngineDebugger {
public:
    virtual ~IEngineDebugger() = default;
    // Sends one message (the text with its terminating NUL).
    virtual void send(const std::string& text) = 0;
    virtual void poll() = 0;
    virtual void pollServer() = 0;
    // Each line the log writes (engine encoding, without its line feed).
    virtual void logged(int32_t level, const std::string& line) { }
    // Whether a peer may talk to it between frames (a running server): its
    // sockets are polled once a frame, so the frames must keep coming.
    virtual bool movesWithTime() { return true; }
};

// Every seam; a null member is replaced by its null version.
struct CEngineServices {
    std::shared_ptr<IEngineLua> lua;
    std::shared_ptr<IEngineSave> save;
    std::shared_ptr<IEngineMessages> messages;
    std::shared_ptr<IEngineStage> stage;
    std::shared_ptr<IEngineSound> sound;
    std::shared_ptr<IEngineBacklog> backlog;
    std::shared_ptr<IEngineVideo> video;
    std::shared_ptr<IEngineHttp> http;
    std::shared_ptr<IEngineDebugger> debugger;

    // Fills every empty member with its null version.
    void completeWithNulls();
};

} // namespace velnora
