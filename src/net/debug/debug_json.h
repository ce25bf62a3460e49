#pragma once
// The browser debugger's JSON bodies. Every text is written as UTF-8 with
// its escapes; bytes that are not UTF-8 become U+FFFD, never a broken body.
#include "net/debug/debug_target.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velnora {

struct CDebugJson {
    static std::string state(const CDebugState& state);
    static std::string layers(const std::vector<CDebugLayer>& roots);
    // The variables' names and texts, in the engine's encoding, as one object.
    static std::string variables(const std::vector<std::pair<std::string, std::string>>& variables);
    static std::string log(const std::vector<CDebugLogLine>& lines);
    // A breakpoint request {"file": NAME, "line": N, "on": BOOL}; nullopt when it is not one.
    struct CBreakpoint {
        std::string file;
        int32_t line = 0;
        bool on = true;
    };
    static std::optional<CBreakpoint> breakpoint(const std::string& body);
};

} // namespace velnora
