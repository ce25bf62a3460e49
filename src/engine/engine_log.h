#pragma once
// Where finished log lines go: debug mode 1 writes them to the console sink,
// mode 2 collects them for the debugger channel, which the frame update sends
// and empties once per frame. Indentation, position prefixes and the Lua log
// filter are the engine's part (CVelnora::report).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/tag_report.h"

namespace velnora {

class CEngineLog {
public:
    enum MODE : int32_t { MODE_OFF = 0, MODE_CONSOLE = 1, MODE_DEBUGGER = 2 };
    // The levels tags report at (1 error, 2 warning, 3 trace).
    using LEVEL = ITagReport::LEVEL;
    using enum ITagReport::LEVEL;
    // Receives UTF-8 text including its line feed.
    using SINK = std::function<void(std::string_view utf8)>;

    void setMode(int32_t mode) { m_mode = mode; }
    void setLevel(int32_t level) { m_level = level; }
    int32_t mode() const { return m_mode; }
    int32_t level() const { return m_level; }
    bool isEnabled(int32_t level) const { return m_mode != MODE_OFF && m_level >= level; }

    // Its part of a saved game.
    struct CSlotPart {
        int32_t mode = MODE_OFF;
        int32_t level = 0;
    };
    CSlotPart captureSlot() const { return { m_mode, m_level }; }
    void applySlot(const CSlotPart& part)
    {
        m_mode = part.mode;
        m_level = part.level;
    }

    void setConsole(SINK sink) { m_console = std::move(sink); }
    // Writes one line (engine encoding, without its line feed).
    void write(const std::string& line);
    // The text collected for the debugger; empties it.
    std::string takeDebuggerText();
    bool hasDebuggerText() const { return !m_debugger.empty(); }

private:
    int32_t m_mode = MODE_OFF;
    int32_t m_level = 0;
    SINK m_console;
    std::string m_debugger;
};

} // namespace velnora
