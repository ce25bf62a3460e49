/*
 * Resolves names of the form ':alias/rest' to the folder the file context registers for alias,
 * then opens the result through CPackFile; any other name goes to CPackFile unchanged.
 */
#include "fs/velnora_pack_file.h"

#include "fs/file_context.h"

namespace velnora {

std::shared_ptr<CFile> CVelnoraPackFile::clone(bool copy) const
{
    return copy ? std::make_shared<CVelnoraPackFile>(*this) : std::make_shared<CVelnoraPackFile>(m_context);
}

bool CVelnoraPackFile::open(std::string_view name)
{
    if (name.empty() || name[0] != ':')
        return CPackFile::open(name);
    (void)close(); // whatever was open goes; there may be nothing
    size_t end = name.find_first_of("\\/", 1);
    // ':' alone or ':/x' names no alias and fails with nothing open; ':data/a.png' gives alias
    // 'data' and opens that folder plus '/a.png'.
    if (end == 1 || name.size() == 1)
        return true;
    std::string_view alias = name.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    auto directory = m_context->magicPath(alias);
    if (!directory)
        return true;
    std::string resolved = *directory;
    if (end != std::string_view::npos)
        resolved += name.substr(end);
    return CPackFile::open(resolved);
}

} // namespace velnora
