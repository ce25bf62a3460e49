/*
 * Implements each engine service interface with empty bodies, so the engine runs with that service
 * absent. Queries return fixed answers: empty optionals, strings, lists and null records.
 * Visibility, video, backlog permission and stepping return false, and so does movesWithTime.
 * Tween checks, HTTP completion, backlog opening and load all return true.
 */
#pragma once
// Stand-ins for subsystems that are not there: nothing is drawn, played or
// saved, text tweens are always done, nothing is ever found.
#include "tag/services.h"

namespace velnora {

class CNullLua : public IEngineLua {
public:
    // Every filter returns nullopt, and callHandler returns a default-constructed result for any
    // name.
    std::optional<std::string> runSection(const std::string&) override { return std::nullopt; }
    std::optional<CLuaResult> tagFilter(const CScriptBlock&) override { return std::nullopt; }
    std::optional<CLuaResult> eventFilter(const CScriptBlock&) override { return std::nullopt; }
    std::optional<CLuaResult> logFilter(const std::string&) override { return std::nullopt; }
    CLuaResult callHandler(const std::string&) override { return {}; }
};

class CNullSave : public IEngineSave {
public:
    void save(int32_t, bool, const std::string&) override { }
    // load returns true for any slot, name and flag; save writes nothing.
    bool load(bool, const std::string&, bool) override { return true; }
    void loadSystemData() override { }
    void clearGameTables() override { }
    void roundTripSlotState() override { }
};

class CNullMessages : public IEngineMessages {
public:
    void reset() override { }
    std::string currentLayer() override { return {}; }
    void hideGlyph() override { }
    void showGlyph() override { }
    void applyTextTweens(TWEEN_LIST, bool) override { }
    // Both tween checks report done on their first call.
    bool areTextTweensDone() override { return true; }
    bool areClearTweensDone() override { return true; }
    void finishTextTweens() override { }
    void finishTextTweensAndRelayout() override { }
    void setLinksEnabled(bool) override { }
    std::optional<std::string> backlogIcon() override { return std::nullopt; }
};

class CNullStage : public IEngineStage {
public:
    void stepTweens(uint32_t) override { }
    void update() override { }
    void rebuildLayerTree() override { }
    void cancelTransition() override { }
    void finishTransition() override { }
    // Returns false for any layer name, as isVideoPlaying does.
    bool setLayerVisible(const std::string&, bool) override { return false; }
    void fadeLayer(const std::string&, bool) override { }
    void pauseVideos(bool) override { }
    bool isVideoPlaying(const std::string&) override { return false; }
    void setAvoidOverlay(const std::string&) override { }
    // False here, as in the sound and debugger classes.
    bool movesWithTime() override { return false; }
};

class CNullSound : public IEngineSound {
public:
    void updateChannels() override { }
    void applyVolumes(CVelnoraVariables&) override { }
    void recreate() override { }
    void setPaused(bool) override { }
    std::optional<CSlotState> slot(const std::string&) override { return std::nullopt; }
    // Both return null, so there is no sound part in a slot; restoreRecords ignores what it is
    // given.
    std::unique_ptr<ISlotRecord> captureRecords() override { return nullptr; }
    std::unique_ptr<ISlotRecord> blankRecords() override { return nullptr; }
    void restoreRecords(const ISlotRecord&) override { }
    void clearRecords() override { }
    bool movesWithTime() override { return false; }
};

class CNullBacklog : public IEngineBacklog {
public:
    void resetSettings() override { }
    bool isAllowed() override { return false; }
    std::vector<std::string> hiddenLayers() override { return {}; }
    // open returns true even though isAllowed is false, and step always returns false.
    bool open() override { return true; }
    bool step(bool, bool) override { return false; }
    void close() override { }
};

class CNullVideo : public IEngineVideo {
public:
    bool hasVideo() override { return false; }
    // The skip setting is always 0.
    int32_t skipSetting() override { return 0; }
    void stop() override { }
};

class CNullHttp : public IEngineHttp {
public:
    // A request is never pending, and cancel has nothing to stop.
    bool isFinished() override { return true; }
    void cancel() override { }
};

class CNullDebugger : public IEngineDebugger {
public:
    void send(const std::string&) override { }
    void poll() override { }
    void pollServer() override { }
    bool movesWithTime() override { return false; }
};

} // namespace velnora
