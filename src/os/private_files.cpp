/*
 * Provides private storage for one user's secrets. It makes and checks an owner-only folder under
 * the runtime directory, replaces files with owner-only copies, reads kernel randomness and
 * resolves paths. writePrivateFile writes under a fixed ".new" name beside the target, syncs the
 * file, and renames it over the target, so readers see either the old content or the complete new
 * content.
 */
#include "os/private_files.h"

#include "os/environment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velnora::os {

namespace {

// A real folder (not a link) of this user that nobody else can enter; a
// folder of ours that others could enter is closed first.
bool isOwnPrivateFolder(const std::string& path)
{
    struct stat status {};
    // lstat looks at the path itself, so a symbolic link to a folder is rejected rather than
    // followed.
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
        return false;
    // Any group or other permission bit triggers a chmod to 0700. For example, 0755 becomes 0700,
    // while 0700 is accepted as it is.
    return (status.st_mode & 077) == 0 || chmod(path.c_str(), 0700) == 0;
}

bool makePrivateFolder(const std::string& path)
{
    // An existing folder is accepted here and then goes through the same ownership and mode check
    // as a new one.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return isOwnPrivateFolder(path);
}

} // namespace

std::optional<std::string> privateRuntimeFolder(const std::optional<std::string>& base)
{
    // The same private root as the instance locks; never a shared temporary
    // folder, where another user could take the name first.
    const std::string folder = base.value_or(runtimeDirectory()) + "/velnora";
    return makePrivateFolder(folder) ? std::optional<std::string>(folder) : std::nullopt;
}

bool writePrivateFile(const std::string& path, std::string_view bytes)
{
    const std::string temporary = path + ".new";
    (void)unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    // fchmod fixes the mode at 0600 whatever the umask removed from the mode given to open.
    bool failed = fchmod(fd, 0600) != 0;
    for (size_t done = 0; !failed && done < bytes.size();) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin without progress.
        failed = written <= 0;
        done += written > 0 ? static_cast<size_t>(written) : 0;
    }
    // fsync and close are called even after a failure, so the descriptor is always released. The
    // data is on disk before the rename makes the name point to it.
    failed = fsync(fd) != 0 || failed;
    failed = close(fd) != 0 || failed;
    if (failed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        (void)unlink(temporary.c_str());
        return true;
    }
    return false;
}

std::optional<std::string> randomBytes(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t done = 0; done < count;) {
        // With flags 0, getrandom blocks until the kernel's pool is ready. A count of 0 gives an
        // empty string without any call.
        const ssize_t got = getrandom(bytes.data() + done, count - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        done += static_cast<size_t>(got);
    }
    return bytes;
}

std::optional<std::string> resolvedPath(const std::string& path)
{
    // With a null buffer, realpath allocates the result, which is copied and then released with
    // free.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string text(resolved);
    std::free(resolved);
    return text;
}

} // namespace velnora::os
