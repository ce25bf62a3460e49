/*
 * Keeps owned tweens under counting ids in two hash maps. New ones go to the main map, or to the
 * secondary map while update walks the main one, and are merged in once the walk ends. Lookups,
 * finish and cancel search both maps, and a cancelled tween stays until an update sees it report
 * done.
 */
#include "tween/tween_table.h"

#include <cassert>
#include <vector>

namespace velnora {

CTweenTable::ID CTweenTable::registerTween(std::unique_ptr<ITween> tween)
{
    assert(tween);
    // After a wrap of the counter, skip ids still in use.
    while (contains(m_nextId))
        ++m_nextId;
    const ID id = m_nextId++;
    (m_updating ? m_secondary : m_main).emplace(id, std::move(tween));
    return id;
}

void CTweenTable::update(uint32_t now)
{
    if (m_updating)
        return; // a completion action cannot advance the table re-entrantly
    m_updating = true;
    for (auto it = m_main.begin(); it != m_main.end();) {
        if (it->second->update(now))
            it = m_main.erase(it);
        else
            ++it;
    }
    m_updating = false;
    // Ids are unique across both maps, since registration skips any id found in either, so this
    // emplace never meets an existing key.
    for (auto& entry : m_secondary)
        m_main.emplace(entry.first, std::move(entry.second));
    m_secondary.clear();
}

ITween* CTweenTable::find(ID id) const
{
    if (auto it = m_main.find(id); it != m_main.end())
        return it->second.get();
    if (auto it = m_secondary.find(id); it != m_secondary.end())
        return it->second.get();
    return nullptr;
}

bool CTweenTable::contains(ID id) const
{
    return find(id) != nullptr;
}

bool CTweenTable::finishById(ID id)
{
    ITween* tween = find(id);
    if (!tween)
        return false;
    tween->finish();
    return true;
}

bool CTweenTable::cancelById(ID id)
{
    ITween* tween = find(id);
    if (!tween)
        return false;
    tween->cancel();
    return true;
}

void CTweenTable::clear()
{
    if (m_updating) {
        // From a completion action: stop everything; the walk removes them.
        for (auto& entry : m_main)
            entry.second->cancel();
        for (auto& entry : m_secondary)
            entry.second->cancel();
        return;
    }
    // Both maps are moved out and emptied before any tween is cancelled, so the tweens are
    // cancelled and destroyed outside the table.
    TABLE main = std::move(m_main);
    TABLE secondary = std::move(m_secondary);
    m_main.clear();
    m_secondary.clear();
    for (auto& entry : main)
        entry.second->cancel();
    for (auto& entry : secondary)
        entry.second->cancel();
}

} // namespace velnora
