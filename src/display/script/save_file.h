#pragma once
// Files the layer and screenshot tags write below the save folder.
#include <cstdint>
#include <string>
#include <vector>

namespace velnora {

class CFileContext;

// Writes `bytes` to the engine path `name` ("\" or "/" folders, the game's
// encoding), missing folders made: first beside it, then renamed into place,
// so an old file is never left half overwritten. True on failure.
[[nodiscard]] bool writeWholeFile(CFileContext& files, const std::string& name, const std::vector<uint8_t>& bytes);

} // namespace velnora
