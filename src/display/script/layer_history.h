#pragma once
// The layer tags that built the current layers, in the order they ran, so
// that loading a save can rebuild the tree by running them again. Entries
// are keyed by the layer path they addressed.
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_block.h"

namespace velnora {

class CLayerHistory {
public:
    struct CEntry {
        std::string path;
        CScriptBlock tag;
    };
    // The saved form: each path's blocks in their order, paths in byte order.
    using PATH_MAP = std::map<std::string, std::vector<CScriptBlock>>;

    // The tags whose blocks a history holds. A block of any other tag is not
    // kept, and loading a slot replays nothing else from it.
    static bool isRecordedTag(std::string_view name);

    // Both keep the tag only when it is a recorded one.
    void record(const std::string& path, const CScriptBlock& tag);
    // The newest entry of `path` with the tag's name whose `keys` parameters
    // all equal the tag's (a key missing on either side does not match)
    // takes every parameter of the tag; without one the tag is recorded.
    void merge(const std::string& path, const CScriptBlock& tag, std::initializer_list<std::string_view> keys);
    // The entries of `path` and of every path below it ("path." prefix).
    void remove(const std::string& path);
    // Moves those entries to the same places under `to`.
    void rename(const std::string& from, const std::string& to);
    // Only the entries of exactly `path` whose tag is `tagName`.
    void removeTags(const std::string& path, std::string_view tagName);
    void clear() { m_entries.clear(); }

    const std::vector<CEntry>& entries() const { return m_entries; }

    PATH_MAP toPathMap() const;
    static CLayerHistory fromPathMap(const PATH_MAP& paths);

    // `path` is `base` or lies below it.
    static bool isWithin(std::string_view path, std::string_view base);

private:
    std::vector<CEntry> m_entries;
};

} // namespace velnora
