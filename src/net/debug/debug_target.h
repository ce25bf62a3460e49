#pragma once
// What the debug server reads of a running game. The session implements it
// over the engine, the surface manager, the game files and the Lua bridge.
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velnora {

// One node of the layer tree (names in UTF-8; position relative to the parent).
struct CDebugLayer {
    std::string path; // dotted names from the root
    std::string kind; // "container", "object" or "layer"
    bool visible = true;
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    float alpha = 1;
    int32_t mode = 0;
    std::vector<CDebugLayer> children;
};

// The script position and the engine's state (UTF-8 names).
struct CDebugState {
    int32_t status = 0;
    std::string statusName;
    bool paused = false;
    // What the engine waits for: "click", "time", "text", "sound", "video", "http".
    std::vector<std::string> waits;
    // The running block's file and line (the current position's first,
    // then each caller's call outwards); paused, the block to run next.
    std::vector<std::pair<std::string, int32_t>> stack;
    std::vector<std::pair<std::string, int32_t>> breakpoints;
    int64_t frame = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// One line of the engine's log, numbered from 1 in the order written.
struct CDebugLogLine {
    uint64_t serial = 0;
    int32_t level = 0;
    std::string text; // UTF-8
};

class IDebugTarget {
public:
    enum CONTROL : int32_t { CONTROL_PAUSE, CONTROL_STEP, CONTROL_CONTINUE };

    virtual ~IDebugTarget() = default;
    // Every variable as (name, text), in ascending name order.
    virtual std::vector<std::pair<std::string, std::string>> variables() = 0;
    // One variable's text; nullopt when it does not exist (it is not created).
    virtual std::optional<std::string> variable(const std::string& name) = 0;
    // The script position, then each call-stack frame from the innermost
    // caller outwards: file name and source line.
    virtual std::vector<std::pair<std::string, int32_t>> trace() = 0;
    // The three lines of GET /memory_layer.
    virtual std::string memoryLayer() = 0;
    // Writes the glyph cache to the font-cache folder "_font_cache/".
    virtual void saveFontCache() { }
    // A game file's bytes; nullopt when it does not open.
    virtual std::optional<std::string> readFile(const std::string& name) = 0;
    // Runs Lua for POST /lua/FUNCTION; the bridge's last message.
    virtual std::string runLua(const std::string& code, const std::string& function) = 0;
    // Seconds since 1970 for the Date line.
    virtual int64_t unixTime() = 0;

    // The browser debugger's views; the defaults have nothing to show.
    virtual std::optional<CDebugState> state() { return std::nullopt; }
    // The root's children.
    virtual std::vector<CDebugLayer> layers() { return {}; }
    // The current picture as PNG, encoded away from the frame; an invalid
    // future or an empty text when there is no picture.
    virtual std::shared_future<std::string> screenPng() { return {}; }
    // Log lines numbered above `after`, oldest first.
    virtual std::vector<CDebugLogLine> log(uint64_t after) { return {}; }
    // A scenario file of the call stack as UTF-8 text; nullopt for another file.
    virtual std::optional<std::string> scenarioText(const std::string& file) { return std::nullopt; }
    // Pause, step, continue; true when there is no scenario to hold.
    virtual bool control(CONTROL what) { return true; }
    // True when it cannot be set.
    virtual bool setBreakpoint(const std::string& file, int32_t line, bool on) { return true; }
};

} // namespace velnora
