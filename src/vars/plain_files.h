#pragma once
// Plain host files named by scripts: the save folder's files and the
// destinations of the file tag. Script names may use '\' and, unless the
// engine encoding is UTF-8, Shift-JIS; relative names are relative to the
// current folder (the game's home folder) or to a given base folder.
#include "app/config/encoding.h"
#include "vars/var_sources.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace velnora {

std::filesystem::path plainPath(std::string_view name, ENCODING encoding);
// `name` below `folder` (an absolute name stays as it is).
std::filesystem::path plainPathIn(std::string_view folder, std::string_view name, ENCODING encoding);

// Whether the path opens as a regular file for reading.
bool plainFileOpens(const std::filesystem::path& path);
// Last-write time in seconds since 1970 UTC; nullopt when it cannot be read.
std::optional<int64_t> plainFileTime(const std::filesystem::path& path);
// True on failure.
bool removePlainFile(const std::filesystem::path& path);

enum class COPY_RESULT { OK, CANNOT_CREATE };
// Copies `source` to `destination` in blocks of `blockSize`, creating missing
// folders. The bytes go to a temporary file beside the destination that is
// renamed over it at the end, so a failed copy leaves the old file intact.
COPY_RESULT copyToPlainFile(IGameFile& source, const std::filesystem::path& destination, size_t blockSize);

} // namespace velnora
