#pragma once
// File-system services over POSIX. Paths are host paths: UTF-8, '/' separated.
//   [X] open for reading (directories refused) and writing
//   [X] status, directory listing, mkdir, remove, chdir, getcwd
//   [X] local calendar time
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace velnora::os {

struct SFileStatus {
    bool directory = false;
    int64_t size = 0;
    int64_t modified = 0;   // seconds since 1970-01-01
    int64_t modifiedNs = 0; // the same in nanoseconds
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Opens a stream; for reading, a directory is refused. `missing` is set when
// the failure was that the path (or one of its folders) does not exist.
std::FILE* openFile(const std::string& path, const char* mode, bool* missing = nullptr);

std::optional<SFileStatus> fileStatus(const std::string& path);
// The names in a folder, without "." and "..".
std::optional<std::vector<std::string>> listDirectory(const std::string& path);

// Each returns true on failure. An existing folder is not a failure of makeDirectory.
[[nodiscard]] bool makeDirectory(const std::string& path);
[[nodiscard]] bool removeFile(const std::string& path);
// Replaces `to` atomically when it exists (both on the same file system).
[[nodiscard]] bool renameFile(const std::string& from, const std::string& to);
[[nodiscard]] bool changeDirectory(const std::string& path);
std::optional<std::string> currentDirectory();
// `path` made absolute against the current folder, with "." and ".." folded
// (links are not resolved); `path` itself when that fails.
std::string absolutePath(const std::string& path);

// Seconds since 1970 as local calendar time.
std::tm localTime(int64_t seconds);
// The clock file times are stamped from, in nanoseconds.
int64_t fileClockNs();

} // namespace velnora::os
