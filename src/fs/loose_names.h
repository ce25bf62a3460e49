#pragma once
// Case-insensitive matching of host paths, for game folders whose names mix
// letter cases. Folder listings are cached by path and revalidated by the
// folder's identity and modification time, so a miss costs a stat. Each game
// keeps its own cache (in its file context); the cache locks itself, since
// names are also resolved on the image-loading thread.
#include "os/files.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velnora {

class CLooseNames {
public:
    CLooseNames() = default;
    CLooseNames(const CLooseNames&) = delete;
    CLooseNames& operator=(const CLooseNames&) = delete;

    // An existing path equal to `path` but for ASCII letter case, component by
    // component (an exact name wins over a folded one); nullopt when none.
    [[nodiscard]] std::optional<std::string> match(const std::string& path) { return match(path, 0); }
    // False when a cached listing proves that no file of that name exists in any
    // letter case (the first folder of a relative path, the folder of an absolute
    // one); an archived open then costs one stat instead of a failed open.
    bool mayExist(const std::string& path);
    // For an absolute path: false when a cached listing proves that no name in
    // its folder starts with its leaf in any letter case, so a run of numbered
    // names (an archive's patches) costs one stat instead of one per number.
    // True for relative paths.
    bool mayExistWithPrefix(const std::string& path);
    void clear();

private:
    struct SListing {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t modifiedNs = 0;
        bool racy = false;
        std::unordered_map<std::string, std::vector<std::string>> names; // folded -> actual, sorted
    };

    std::optional<std::string> match(const std::string& path, int depth);
    std::optional<std::string> lookup(const std::string& dir, const os::SFileStatus& status, const std::string& leaf);
    static bool hasPrefix(const SListing& listing, const std::string& foldedPrefix);
    static std::optional<std::string> find(const SListing& listing, const std::string& leaf);
    bool rebuild(const std::string& dir, const os::SFileStatus& status);

    std::mutex m_mutex;
    std::unordered_map<std::string, SListing> m_listings;
};

} // namespace velnora
