#pragma once
// Builds pack archives of every format version, as the engine reads them.
#include "fs/pack_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velnora {

struct SPackEntry {
    std::string name;  // '\' separated, as looked up
    std::string bytes; // the plain contents
};

// The complete archive file. `base` is the offset at which the archive will
// sit in its file (non-zero when it is appended to a program file). Fails on
// a version outside 0 to 9, a name too long for version 0, or more than 4 GiB.
// `indexKey` scrambles the index of versions 3, 5, 7 and 9.
std::optional<std::vector<uint8_t>> buildPackArchive(const std::vector<SPackEntry>& entries, int version,
                                                     uint32_t base = 0,
                                                     const PACK_INDEX_KEY& indexKey = defaultPackIndexKey());

} // namespace velnora
