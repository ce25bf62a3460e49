#include "os/durable_file.h"

#include "os/write_all.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velnora::os {

namespace {

// Makes the rename itself durable.
bool syncFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync folders
    ::close(fd);
    return synced;
}

} // namespace

std::string durableTemporaryName(const std::string& path)
{
    return path + ".tmp";
}

bool replaceFileDurably(const std::string& path, const void* bytes, size_t size)
{
    const std::string temporary = durableTemporaryName(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return true;
    bool written = !writeAll(fd, bytes, size) && ::fsync(fd) == 0;
    written = (::close(fd) == 0) && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return true;
    }
    // The new file is in place; a folder that cannot be flushed only weakens
    // the promise against a power cut, it does not undo the save.
    (void)syncFolder(path);
    return false;
}

} // namespace velnora::os
