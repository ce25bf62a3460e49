#pragma once
// Replacing a file so that a crash or power cut at any moment leaves either
// the complete old file or the complete new one.
#include <cstddef>
#include <string>

namespace velnora::os {

// Writes the bytes to a temporary file in the folder of `path`, flushes it to
// the disk, renames it over `path` and flushes the folder. Only that file and
// that folder are flushed. True on failure: `path` is then untouched and the
// temporary file is gone.
[[nodiscard]] bool replaceFileDurably(const std::string& path, const void* bytes, size_t size);

// The temporary name replaceFileDurably writes beside `path`.
std::string durableTemporaryName(const std::string& path);

} // namespace velnora::os
