/*
 * Free functions that keep the main archive path, the alias folders and the caches in one
 * function-local static CArchiveTables. Each takes its recursive mutex for the whole call, and
 * readers get copies rather than references into the tables.
 */
#include "fs/archive_tables.h"

#include "fs/loose_names.h"
#include "fs/pack_archive.h"

namespace velnora {

CArchiveTables& CArchiveTables::instance()
{
    // Built on the first call, which the language makes thread-safe; every function below shares
    // this one object.
    static CArchiveTables tables;
    return tables;
}

void setPackPath(std::string_view path)
{
    auto& tables = CArchiveTables::instance();
    std::lock_guard lock(tables.mutex());
    tables.packPath = path;
}

std::string packPath()
{
    auto& tables = CArchiveTables::instance();
    std::lock_guard lock(tables.mutex());
    return tables.packPath;
}

void setMagicPath(std::string_view alias, std::string_view directory)
{
    auto& tables = CArchiveTables::instance();
    std::lock_guard lock(tables.mutex());
    // An empty folder erases the alias, so magicPath then gives nullopt; erasing an absent alias
    // changes nothing.
    if (directory.empty())
        tables.aliases.erase(std::string(alias));
    else
        tables.aliases[std::string(alias)] = directory;
}

std::optional<std::string> magicPath(std::string_view alias)
{
    auto& tables = CArchiveTables::instance();
    std::lock_guard lock(tables.mutex());
    auto it = tables.aliases.find(std::string(alias));
    if (it == tables.aliases.end())
        return std::nullopt;
    return it->second;
}

void clearArchiveCaches()
{
    auto& tables = CArchiveTables::instance();
    std::lock_guard lock(tables.mutex());
    tables.archives.clear();
    tables.notFound.clear();
    clearLooseNameCache();
}

} // namespace velnora
