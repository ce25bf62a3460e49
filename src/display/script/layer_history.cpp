#include "display/script/layer_history.h"

#include <algorithm>

#include "save/serializer/serializer.h"

namespace velnora {

namespace {

enum KEY : uint32_t { KEY_PATHS = 1, KEY_NAMES = 2, KEY_PARAMS = 3, KEY_LINES = 4, KEY_SOURCES = 5 };

} // namespace

bool CLayerHistory::isWithin(std::string_view path, std::string_view base)
{
    return path.starts_with(base) && (path.size() == base.size() || path[base.size()] == '.');
}

void CLayerHistory::record(const std::string& path, const CScriptBlock& tag)
{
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

void CLayerHistory::save(CSerializer& serializer) const
{
    std::vector<std::string> paths, names, sources;
    std::vector<int32_t> lines;
    std::vector<CScriptBlock::PARAMS> params;
    for (const CEntry& entry : m_entries) {
        paths.push_back(entry.path);
        names.push_back(entry.tag.name());
        sources.push_back(entry.tag.sourceName());
        lines.push_back(entry.tag.line());
        params.push_back(entry.tag.params());
    }
    serializer.write(KEY_PATHS, paths);
    serializer.write(KEY_NAMES, names);
    serializer.write(KEY_PARAMS, params);
    serializer.write(KEY_LINES, lines);
    serializer.write(KEY_SOURCES, sources);
}

void CLayerHistory::load(CSerializer& serializer)
{
    m_entries.clear();
    std::vector<std::string> paths, names, sources;
    std::vector<int32_t> lines;
    std::vector<CScriptBlock::PARAMS> params;
    if (!serializer.read(KEY_PATHS, paths) || !serializer.read(KEY_NAMES, names) || !serializer.read(KEY_PARAMS, params))
        return;
    serializer.read(KEY_LINES, lines);
    serializer.read(KEY_SOURCES, sources);
    // Damaged data: only the entries every list has.
    const size_t count = std::min({ paths.size(), names.size(), params.size() });
    for (size_t i = 0; i < count; ++i) {
        CScriptBlock tag(names[i], params[i], i < lines.size() ? lines[i] : 0);
        if (i < sources.size())
            tag.setSourceName(sources[i]);
        m_entries.push_back({ paths[i], std::move(tag) });
    }
}

} // namespace velnora
