/*
 * Finds the user's data, runtime, documents and desktop folders from XDG environment variables and
 * the user-dirs.dirs file, falling back to folders under HOME, or under /tmp when HOME is unset.
 * Values from XDG_DATA_HOME, XDG_RUNTIME_DIR, TMPDIR and XDG_CACHE_HOME count only when absolute;
 * a relative one is treated as unset. runtimeDirectory also checks that its folder is owned by
 * this user and closed to others, and creates one when the given one fails that check.
 */
#include "os/environment.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velnora::os {

namespace {

std::string homeDirectory()
{
    return environmentVariable("HOME").value_or("/tmp");
}

// XDG_<NAME>_DIR="$HOME/..." from user-dirs.dirs.
std::optional<std::string> userDirectory(std::string_view key)
{
    // A line XDG_DOCUMENTS_DIR="$HOME/Docs" gives the home folder + "/Docs". Lines without the
    // closing quote, or whose value is still relative, are skipped, and an unreadable file gives
    // nullopt.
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

// A real folder (not a link) of this user that nobody else may enter.
bool isPrivateFolder(const std::string& path)
{
    // O_NOFOLLOW makes a symbolic link fail the open, and fstat on that same descriptor checks the
    // folder actually opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info { };
    // The mask 077 means no group or other permission bit is set.
    const bool mine = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0;
    ::close(fd);
    return mine;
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
    if (std::optional<std::string> runtime = absoluteVariable("XDG_RUNTIME_DIR"); runtime && isPrivateFolder(*runtime))
        return *runtime;
    // A shared temporary folder would let another user take our names first:
    // a folder of our own there, else one in the home folder.
    const std::string own = absoluteVariable("TMPDIR").value_or("/tmp") + "/velnora-" + std::to_string(::geteuid());
    (void)::mkdir(own.c_str(), 0700);
    // mkdir's result is ignored because a folder that already exists is fine; this check decides.
    // One made by another user fails it, and the cache folder is used instead.
    if (isPrivateFolder(own))
        return own;
    // The cache folder and its velnora subfolder are created with mode 0700 if missing and
    // returned without the ownership check.
    const std::string cache = absoluteVariable("XDG_CACHE_HOME").value_or(homeDirectory() + "/.cache");
    (void)::mkdir(cache.c_str(), 0700);
    const std::string home = cache + "/velnora";
    (void)::mkdir(home.c_str(), 0700);
    return home;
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
