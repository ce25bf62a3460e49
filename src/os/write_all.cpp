/*
 * Writes a whole buffer by repeating write() after short writes and EINTR, returning true on
 * failure.
 */
#include "os/write_all.h"

#include <cerrno>

#include <unistd.h>

namespace velnora::os {

bool writeAll(int fd, const void* bytes, size_t size)
{
    const char* data = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin without progress.
        if (written <= 0)
            return true;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return false;
}

} // namespace velnora::os
