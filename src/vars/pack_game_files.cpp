/*
 * Adapts the engine's pack file reader to the IGameFile interface: open builds a CVelnoraPackFile
 * on the shared file context and wraps it, and each read goes straight to that pack file.
 */
#include "vars/pack_game_files.h"

#include "fs/file_context.h"
#include "fs/velnora_pack_file.h"

namespace velnora {

namespace {

class CPackGameFile : public IGameFile {
public:
    explicit CPackGameFile(std::unique_ptr<CVelnoraPackFile> file) : m_file(std::move(file)) {}
    size_t read(void* buffer, size_t length) override { return m_file->read(buffer, length); }

private:
    std::unique_ptr<CVelnoraPackFile> m_file;
};

} // namespace

std::unique_ptr<IGameFile> CPackGameFiles::open(std::string_view name)
{
    auto file = std::make_unique<CVelnoraPackFile>(m_files);
    // A true result from open is taken as failure, and the unopened reader is dropped.
    if (file->open(name))
        return nullptr;
    return std::make_unique<CPackGameFile>(std::move(file));
}

void CPackGameFiles::clearCaches()
{
    m_files->clearCaches();
}

} // namespace velnora
