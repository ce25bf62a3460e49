#pragma once
// File-system operations on game names ('\' or '/' separated, in the given
// encoding). Each that can fail returns true on failure. Those that look for
// an existing file fold letter case through the game's loose-name cache.
#include "base/encoding.h"
#include "fs/loose_names.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace velnora {

// Creates every missing folder of `path`, then the file itself for writing
// ("wb"). The stream goes to `stream` when not null (the caller closes it).
[[nodiscard]] bool createPathFile(std::string_view path, std::FILE** stream, ENCODING encoding);
// Creates every missing folder of `path` and gives the host path of the file.
std::string makePathFolders(std::string_view path, ENCODING encoding);
// Creates every missing folder of `path`, then replaces the file whole:
// written beside it, flushed, renamed over it, the folder flushed. A crash
// leaves the old file or the new one. True on failure (old file untouched).
[[nodiscard]] bool writeFileDurably(std::string_view path, const void* bytes, size_t size,
                                    ENCODING encoding);
[[nodiscard]] bool removeFile(CLooseNames& names, std::string_view path, ENCODING encoding);
[[nodiscard]] bool setCurrentDirectory(CLooseNames& names, std::string_view path, ENCODING encoding);
// Last-write time in seconds since 1970; 0 when the file cannot be found.
int64_t fileTime(CLooseNames& names, std::string_view path, ENCODING encoding);
// A time of fileTime() as local calendar time.
std::tm localCalendarTime(int64_t seconds);

} // namespace velnora
