#pragma once
// Files the layer and screenshot tags write below the save folder.
#include <cstdint>
#include <string>
#include <vector>

namespace velnora {

class CLooseNames;

// Writes `bytes` to the engine path `name` ("\" or "/" folders, engine
// encoding), missing folders made: first beside it, then renamed into place,
// so an old file is never left half overwritten. True on failure.
[[nodiscard]] bool writeWholeFile(CLooseNames& names, const std::string& name, const std::vector<uint8_t>& bytes);

} // namespace velnora
