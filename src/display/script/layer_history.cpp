#include "display/script/layer_history.h"

#include <algorithm>
#include <iterator>

namespace velnora {

namespace {

// The layer tags that change a layer, the layer event tags, the layer
// tweens and layer videos. A save file is outside data: this list is all a
// loaded history may run, so a tag that starts recording joins it here.
constexpr std::string_view kRecordedTags[] = {
    "lyc", "lyprop", "lyevent", "lyedit", "anime", "lytween", "lytweendel", "video",
    "setonclick", "setonrollover", "setonrollout", "setondragin", "setondrag", "setondragout",
    "delonclick", "delonrollover", "delonrollout", "delondragin", "delondrag", "delondragout",
    "setonvideofinish",
};

} // namespace

bool CLayerHistory::isRecordedTag(std::string_view name)
{
    return std::find(std::begin(kRecordedTags), std::end(kRecordedTags), name) != std::end(kRecordedTags);
}

bool CLayerHistory::isWithin(std::string_view path, std::string_view base)
{
    return path.starts_with(base) && (path.size() == base.size() || path[base.size()] == '.');
}

void CLayerHistory::record(const std::string& path, const CScriptBlock& tag)
{
    if (!isRecordedTag(tag.name()))
        return;
    m_entries.push_back({ path, tag });
}

void CLayerHistory::merge(const std::string& path, const CScriptBlock& tag,
                          std::initializer_list<std::string_view> keys)
{
    auto matches = [&](const CEntry& entry) {
        if (entry.path != path || entry.tag.name() != tag.name())
            return false;
        for (std::string_view key : keys) {
            const std::string name(key);
            if (!entry.tag.has(name) || !tag.has(name) || entry.tag.param(name) != tag.param(name))
                return false;
        }
        return true;
    };
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        if (matches(*entry)) {
            for (const auto& [key, value] : tag.params())
                entry->tag.set(key, value);
            return;
        }
    }
    record(path, tag);
}

void CLayerHistory::remove(const std::string& path)
{
    std::erase_if(m_entries, [&](const CEntry& entry) { return isWithin(entry.path, path); });
}

void CLayerHistory::removeTags(const std::string& path, std::string_view tagName)
{
    std::erase_if(m_entries, [&](const CEntry& entry) { return entry.path == path && entry.tag.name() == tagName; });
}

void CLayerHistory::rename(const std::string& from, const std::string& to)
{
    for (CEntry& entry : m_entries) {
        if (!isWithin(entry.path, from))
            continue;
        entry.path = to + entry.path.substr(from.size());
        // The replayed tag must address the new place too.
        if (entry.tag.has("id"))
            entry.tag.set("id", entry.path);
    }
}

CLayerHistory::PATH_MAP CLayerHistory::toPathMap() const
{
    PATH_MAP paths;
    for (const CEntry& entry : m_entries)
        paths[entry.path].push_back(entry.tag);
    return paths;
}

// The order between paths is lost, which replay does not use: it takes the
// paths in byte order anyway.
CLayerHistory CLayerHistory::fromPathMap(const PATH_MAP& paths)
{
    CLayerHistory history;
    for (const auto& [path, tags] : paths)
        for (const CScriptBlock& tag : tags)
            history.m_entries.push_back({ path, tag });
    return history;
}

} // namespace velnora
