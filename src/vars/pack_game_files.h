#pragma once
// The game file system the var and file tags use in the engine: every name
// opens as a CVelnoraPackFile (loose files, pack archives, aliases).
#include "vars/var_sources.h"

namespace velnora {

class CPackGameFiles : public IGameFiles {
public:
    std::unique_ptr<IGameFile> open(std::string_view name) override;
    void clearCaches() override;
};

} // namespace velnora
