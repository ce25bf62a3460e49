#pragma once
// [X] mouse (click, rclick, move, wheel)  [X] keys and controller codes 0-319
// [X] text input and composition  [X] touch points  [X] window close, minimise, maximise
//
// Scripted input for headless runs. One event per line, "FRAME EVENT ARGS",
// applied before frame FRAME's update:
//   click X Y       left button down at FRAME, up at FRAME+1 (client pixels,
//                   which are game pixels in a headless window)
//   rclick X Y      the same with the right button
//   press KEY       key code 0-319 down (256-319: the virtual controller;
//                   1 and 2 act where the cursor is, which is outside the
//                   window until a move or a click places it)
//   release KEY     key code up
//   key KEY         down at FRAME, up at FRAME+1
//   move X Y        cursor to X Y
//   wheel up|down   one notch
//   text TEXT       committed UTF-8 text; \\ \# \n \t \s are a backslash,
//                   "#", line feed, tab and space
//   compose CURSOR [TEXT]   the input method's composition (escapes as for
//                   text) with its cursor in characters; no text ends it
//   close | minimise | maximise    the window's buttons
//   touchdown|touchmove|touchup ID X Y    a touch point
// "#" at the start of a line or after a blank starts a comment. Codes 136
// and 137 are not keys here: the wheel event sends them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_event.h"

namespace velnora::headless {

struct CScriptedEvent {
    int64_t frame = 0;
    host::CHostEvent event;
};

struct CInputScriptError {
    int32_t line = 0; // 1-based
    std::string message;
};

// Parses one line (without its line end) and appends its events; returns the
// error text for a bad line.
std::optional<std::string> parseInputLine(std::string_view line, std::vector<CScriptedEvent>& out);

class CInputScript {
public:
    // Parses a whole input file. Every bad line is reported; true on failure.
    [[nodiscard]] bool parse(std::string_view text, std::vector<CInputScriptError>& errors);

    // Events in frame order; within a frame in the order of the file.
    const std::vector<CScriptedEvent>& events() const { return m_events; }
    // The events of frames first..last, both included.
    std::span<const CScriptedEvent> eventsBetween(int64_t first, int64_t last) const;
    bool usesController() const { return m_usesController; }

private:
    std::vector<CScriptedEvent> m_events;
    bool m_usesController = false;
};

// "NAME:LINE: message", for reports to the author.
std::string formatInputError(std::string_view fileName, const CInputScriptError& error);

// Reads and parses an input file. Every problem lands in `messages` as a
// line for the author ("run.txt:3: unknown event ..."); true on failure.
[[nodiscard]] bool loadInputFile(const std::string& path, CInputScript& script, std::vector<std::string>& messages);

} // namespace velnora::headless
