/*
 * Finds, opens and memory-loads the "_b" partner of a sound file whose name stem ends in "_a";
 * open and load results are true on failure.
 */
#include "sound/companion.h"

#include "fs/memory_file.h"

namespace velnora {

std::optional<std::string> companionName(std::string_view path)
{
    const size_t leaf = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    const size_t end = dot == std::string_view::npos || (leaf != std::string_view::npos && dot < leaf)
        ? path.size()
        : dot;
    const size_t leafStart = leaf == std::string_view::npos ? 0 : leaf + 1;
    // The stem must end in "_a", so "bgm/op_a.ogg" becomes "bgm/op_b.ogg". A dot inside a
    // directory name is not taken as the extension.
    if (end < leafStart + 2 || path.substr(end - 2, 2) != "_a")
        return std::nullopt;
    std::string name(path);
    name[end - 1] = 'b';
    return name;
}

std::shared_ptr<CFile> openCompanionFile(const CFile& file, const CFileFactory* factory)
{
    const auto name = companionName(file.path());
    if (!name)
        return nullptr;
    std::shared_ptr<CFile> companion = factory ? factory->create() : file.clone(false);
    if (!companion || companion->open(*name))
        return nullptr;
    return companion;
}

bool loadToMemory(std::shared_ptr<CFile>& file, ISound* companion)
{
    std::shared_ptr<CMemoryFile> copy = CMemoryFile::copyOf(*file);
    // The file is swapped only after the copy and the companion's load both succeed.
    if (!copy || (companion && companion->loadToMemory()))
        return true;
    file = std::move(copy);
    return false;
}

} // namespace velnora
