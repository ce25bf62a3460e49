#pragma once
// One game's archive state: loaded archives, names no source supplied, alias
// folders and the main archive's path, all under one recursive mutex (name
// resolution also runs on the image-loading thread). It lives in the game's
// file context.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace velnora {

class CPackArchive;

class CArchiveTables {
public:
    CArchiveTables() = default;
    CArchiveTables(const CArchiveTables&) = delete;
    CArchiveTables& operator=(const CArchiveTables&) = delete;

    std::recursive_mutex& mutex() { return m_mutex; }

    // Callers hold mutex() while using these.
    std::unordered_map<std::string, std::shared_ptr<const CPackArchive>> archives;
    std::unordered_set<std::string> notFound;
    std::map<std::string, std::string> aliases;
    std::string packPath;

private:
    std::recursive_mutex m_mutex;
};

} // namespace velnora
