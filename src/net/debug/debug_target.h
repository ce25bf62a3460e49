#pragma once
// What the debug server reads of a running game. The session implements it
// over the engine, the surface manager, the game files and the Lua bridge.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velnora {

class IDebugTarget {
public:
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
};

} // namespace velnora
