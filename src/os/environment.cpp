#include "os/environment.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace velnora::os {

namespace {

std::string homeDirectory()
{
    return environmentVariable("HOME").value_or("/tmp");
}

// XDG_<NAME>_DIR="$HOME/..." from user-dirs.dirs.
std::optional<std::string> userDirectory(std::string_view key)
{
    std::string config = environmentVariable("XDG_CONFIG_HOME").value_or(homeDirectory() + "/.config");
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = std::string(key) + "=\"";
    while (std::getline(file, line)) {
        if (!line.starts_with(prefix) || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.starts_with("$HOME"))
            value = homeDirectory() + value.substr(5);
        if (value.starts_with('/'))
            return value;
    }
    return std::nullopt;
}

std::optional<std::string> absoluteVariable(std::string_view name)
{
    std::optional<std::string> value = environmentVariable(name);
    if (value && value->starts_with('/'))
        return value;
    return std::nullopt;
}

} // namespace

std::optional<std::string> environmentVariable(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::string dataHome()
{
    return absoluteVariable("XDG_DATA_HOME").value_or(homeDirectory() + "/.local/share");
}

std::string runtimeDirectory()
{
    return absoluteVariable("XDG_RUNTIME_DIR").value_or(absoluteVariable("TMPDIR").value_or("/tmp"));
}

std::string documentsDirectory()
{
    return userDirectory("XDG_DOCUMENTS_DIR").value_or(homeDirectory() + "/Documents");
}

std::string desktopDirectory()
{
    return userDirectory("XDG_DESKTOP_DIR").value_or(homeDirectory() + "/Desktop");
}

} // namespace velnora::os
