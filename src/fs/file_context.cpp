/*
 * Locked accessors for this context's own archive tables; each holds the tables' recursive mutex
 * for the call and returns copies.
 */
#include "fs/file_context.h"

#include "fs/pack_archive.h"

namespace velnora {

void CFileContext::setPackPath(std::string_view path)
{
    std::lock_guard lock(m_archives.mutex());
    m_archives.packPath = path;
}

std::string CFileContext::packPath()
{
    std::lock_guard lock(m_archives.mutex());
    return m_archives.packPath;
}

void CFileContext::setMagicPath(std::string_view alias, std::string_view directory)
{
    std::lock_guard lock(m_archives.mutex());
    // An empty folder removes the alias instead of storing it.
    if (directory.empty())
        m_archives.aliases.erase(std::string(alias));
    else
        m_archives.aliases[std::string(alias)] = directory;
}

std::optional<std::string> CFileContext::magicPath(std::string_view alias)
{
    std::lock_guard lock(m_archives.mutex());
    auto it = m_archives.aliases.find(std::string(alias));
    if (it == m_archives.aliases.end())
        return std::nullopt;
    return it->second;
}

void CFileContext::clearCaches()
{
    std::lock_guard lock(m_archives.mutex());
    m_archives.archives.clear();
    m_archives.notFound.clear();
    // Cleared while the archive lock is held; the loose-name cache takes its own mutex, so the
    // archive lock always comes first.
    m_looseNames.clear();
}

} // namespace velnora
