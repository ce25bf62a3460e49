#pragma once
// Plain files named by scripts: the save folder's files and the destinations
// of the file tag. Names are game names ('\' or '/', the engine encoding);
// relative names are relative to the current folder (the home folder).
#include "base/encoding.h"
#include "fs/file_context.h"
#include "vars/var_sources.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velnora {

// `name` below `folder`; a name that is already absolute stays as it is.
std::string nameInFolder(std::string_view folder, std::string_view name);

// The game's file context `files` folds the names' letter case.
// Whether the name opens as a plain file for reading.
bool plainFileOpens(const std::shared_ptr<CFileContext>& files, std::string_view name, ENCODING encoding);
// Last-write time in seconds since 1970 UTC; nullopt when there is no file.
std::optional<int64_t> plainFileTime(const std::shared_ptr<CFileContext>& files, std::string_view name,
                                     ENCODING encoding);
// True on failure.
[[nodiscard]] bool removePlainFile(CFileContext& files, std::string_view name, ENCODING encoding);

enum class COPY_RESULT { OK, CANNOT_CREATE };
// Copies `source` to `destination` in blocks of `blockSize`, creating missing
// folders. The bytes go to a temporary file beside the destination that is
// renamed over it at the end, so a failed copy leaves the old file intact.
COPY_RESULT copyToPlainFile(IGameFile& source, std::string_view destination, size_t blockSize, ENCODING encoding);

} // namespace velnora
