#pragma once
// The game file system the var and file tags use in the engine: every name
// opens as a CVelnoraPackFile (loose files, pack archives, aliases).
#include "vars/var_sources.h"

namespace velnora {

class CFileContext;

class CPackGameFiles : public IGameFiles {
public:
    // Names open in the game's file context `files`.
    explicit CPackGameFiles(std::shared_ptr<CFileContext> files)
        : m_files(std::move(files))
    {
    }
    std::unique_ptr<IGameFile> open(std::string_view name) override;
    void clearCaches() override;

private:
    std::shared_ptr<CFileContext> m_files;
};

} // namespace velnora
