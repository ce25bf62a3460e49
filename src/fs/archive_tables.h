#pragma once
// The process-wide archive state: loaded archives, names no source supplied,
// alias folders and the main archive's path, all under one recursive mutex
// (name resolution also runs on the image-loading thread).
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace velnora {

class CPackArchive;

class CArchiveTables {
public:
    static CArchiveTables& instance();

    std::recursive_mutex& mutex() { return m_mutex; }

    // Callers hold mutex() while using these.
    std::unordered_map<std::string, std::shared_ptr<const CPackArchive>> archives;
    std::unordered_set<std::string> notFound;
    std::map<std::string, std::string> aliases;
    std::string packPath;

private:
    std::recursive_mutex m_mutex;
};

// The main archive's path, chosen once at start-up.
void setPackPath(std::string_view path);
std::string packPath();

// A non-empty folder sets the alias ":name"; an empty one removes it.
void setMagicPath(std::string_view alias, std::string_view directory);
std::optional<std::string> magicPath(std::string_view alias);

// Forgets every loaded archive and every remembered miss.
void clearArchiveCaches();

} // namespace velnora
