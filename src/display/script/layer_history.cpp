#include "display/script/layer_history.h"

#include <algorithm>

#include "save/serializer/serializer.h"

namespace velnora {

namespace {

enum KEY : uint32_t { KEY_COUNT = 1, KEY_ENTRIES = 2, KEY_PATH = 1, KEY_TAG = 2 };

} // namespace

bool CLayerHistory::isWithin(std::string_view path, std::string_view base)
{
    return path.starts_with(base) && (path.size() == base.size() || path[base.size()] == '.');
}

void CLayerHistory::record(const std::string& path, const CScriptBlock& tag)
{
    m_entries.push_back({ path, tag });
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
    serializer.write(KEY_COUNT, static_cast<uint32_t>(m_entries.size()));
    serializer.beginObject(KEY_ENTRIES);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        serializer.beginObject(static_cast<uint32_t>(i + 1));
        serializer.write(KEY_PATH, m_entries[i].path);
        serializer.beginObject(KEY_TAG);
        m_entries[i].tag.save(serializer);
        serializer.endObject();
        serializer.endObject();
    }
    serializer.endObject();
}

void CLayerHistory::load(CSerializer& serializer)
{
    m_entries.clear();
    uint32_t count = 0;
    if (!serializer.read(KEY_COUNT, count) || !serializer.beginObject(KEY_ENTRIES))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        if (!serializer.beginObject(i + 1))
            break;
        CEntry entry;
        if (serializer.read(KEY_PATH, entry.path) && serializer.beginObject(KEY_TAG)) {
            entry.tag.load(serializer);
            serializer.endObject();
            m_entries.push_back(std::move(entry));
        }
        serializer.endObject();
    }
    serializer.endObject();
}

} // namespace velnora
