/*
 * Thin POSIX wrappers for opening, inspecting, listing, creating, removing and renaming files, and
 * for the working folder, local time and the file clock. No function keeps state, so each call
 * stands alone. The bool-returning calls report true on failure. The others signal failure with
 * nullptr or nullopt, except absolutePath, which hands back its input.
 */
#include "os/files.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace velnora::os {

std::FILE* openFile(const std::string& path, const char* mode, bool* missing)
{
    if (missing)
        *missing = false;
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (!file) {
        if (missing)
            *missing = errno == ENOENT || errno == ENOTDIR;
        return nullptr;
    }
    // Opening a folder for reading can succeed, so reading modes check the stream's own descriptor
    // and refuse a folder; fstat looks at the file actually opened rather than at the path again.
    if (mode[0] == 'r') {
        struct stat status;
        if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
            std::fclose(file);
            return nullptr;
        }
    }
    return file;
}

std::optional<SFileStatus> fileStatus(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return std::nullopt;
    SFileStatus result;
    result.directory = S_ISDIR(status.st_mode);
    result.size = status.st_size;
    result.modified = status.st_mtim.tv_sec;
    // Seconds and nanoseconds are folded into one count: 5 s and 20 ns give 5000000020.
    result.modifiedNs = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    result.device = status.st_dev;
    result.inode = status.st_ino;
    return result;
}

std::optional<std::vector<std::string>> listDirectory(const std::string& path)
{
    // An empty path lists the current folder.
    DIR* dir = opendir(path.empty() ? "." : path.c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    closedir(dir);
    return names;
}

bool makeDirectory(const std::string& path)
{
    // Zero means the folder was made; any error but EEXIST is a failure, so a path that already
    // exists under that name is accepted.
    if (mkdir(path.c_str(), 0777) == 0)
        return false;
    return errno != EEXIST;
}

bool removeFile(const std::string& path) { return unlink(path.c_str()) != 0; }

bool renameFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) != 0; }

bool changeDirectory(const std::string& path) { return chdir(path.c_str()) != 0; }

std::optional<std::string> currentDirectory()
{
    std::string buffer(4096, '\0');
    if (!getcwd(buffer.data(), buffer.size()))
        return std::nullopt;
    // getcwd writes a terminated string into the zero-filled buffer; cutting at the first zero
    // leaves just the path.
    buffer.resize(buffer.find('\0'));
    return buffer;
}

std::tm localTime(int64_t seconds)
{
    std::tm result {};
    time_t t = static_cast<time_t>(seconds);
    localtime_r(&t, &result);
    return result;
}

int64_t fileClockNs()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string absolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // On error the input comes back unchanged; otherwise "." and ".." are folded lexically, so
    // "a/../b" under /home gives /home/b.
    return error ? path : absolute.lexically_normal().string();
}

} // namespace velnora::os
