#pragma once
// The "_a"/"_b" pairing of intro and loop files.
#include "fs/file.h"
#include "fs/file_factory.h"
#include "sound/sound.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velnora {

// `path` with "_b" for the "_a" that ends its name before the extension;
// nothing when the name does not end in "_a".
std::optional<std::string> companionName(std::string_view path);

// Opens the companion of `file` through `factory` (a file of the same class
// when there is none); null when there is no such name or it does not open.
std::shared_ptr<CFile> openCompanionFile(const CFile& file, const CFileFactory* factory);

// A sound's loadToMemory: `file` is replaced by an in-memory copy once the
// companion (may be null) has done the same. True on failure.
[[nodiscard]] bool loadToMemory(std::shared_ptr<CFile>& file, ISound* companion);

} // namespace velnora
