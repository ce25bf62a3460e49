/*
 * Writes a download into a temporary file beside its target and renames it into place only on
 * commit. create picks an unused random name and opens it exclusively. write appends bytes and
 * counts them in m_size. commit closes and renames the file. If commit never runs, the destructor
 * closes and removes the temporary.
 */
#include "os/partial_file.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace velnora::os {

namespace {

// Only name collisions use up attempts. After 16 collisions in a row, create gives up.
constexpr int ATTEMPTS = 16;

} // namespace

CPartialFile::CPartialFile(int fd, std::string temporary, std::string target)
    : m_fd(fd)
    , m_temporary(std::move(temporary))
    , m_target(std::move(target))
{
}

std::unique_ptr<CPartialFile> CPartialFile::create(const std::string& target)
{
    std::random_device random;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        char suffix[16];
        // The suffix is "." plus 8 hex digits plus ".part", which is 14 characters and a NUL in 16
        // bytes. For example, 0x1a2b gives ".00001a2b.part".
        std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
        std::string temporary = target + suffix;
        // 0666 less the umask, as the file the download replaces would have been made
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::unique_ptr<CPartialFile>(new CPartialFile(fd, std::move(temporary), target));
        // Any error other than an existing name, such as a missing folder or a denied permission,
        // ends create at once without retrying.
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

CPartialFile::~CPartialFile()
{
    // Once commit has run, m_fd is -1, so a committed file is neither closed again nor unlinked.
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temporary.c_str());
    }
}

bool CPartialFile::write(const void* bytes, size_t size)
{
    // Writing after commit, or after a failed commit, reports failure.
    if (m_fd < 0)
        return true;
    const char* data = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        // A short write is continued from where it stopped. m_size counts every byte that reached
        // the file, even if a later write fails.
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return true;
        }
        data += written;
        size -= static_cast<size_t>(written);
        m_size += static_cast<uint64_t>(written);
    }
    return false;
}

bool CPartialFile::commit()
{
    if (m_fd < 0)
        return true;
    const bool closed = ::close(m_fd) == 0;
    // m_fd is cleared before the rename is tried. Whatever happens, the destructor then leaves the
    // file alone, and this function removes the temporary itself on failure.
    m_fd = -1;
    if (!closed || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        ::unlink(m_temporary.c_str());
        return true;
    }
    return false;
}

} // namespace velnora::os
