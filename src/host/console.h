#pragma once
// Where the trace log goes in console mode.
#include <string_view>

namespace velnora::host {

class IConsole {
public:
    virtual ~IConsole() = default;
    // Writes UTF-8 text as it stands (lines carry their own line feeds).
    virtual void write(std::string_view utf8) = 0;
};

} // namespace velnora::host
