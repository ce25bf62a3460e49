/*
 * Keeps two maps keyed by tag name, one for handlers and one for hidden parameter names. Each add
 * updates both, so a later registration replaces the hidden list too, and registering with no list
 * removes an earlier one.
 */
#include "tag/tag_registry.h"

#include <algorithm>

namespace velnora {

void CTagRegistry::add(std::string name, HANDLER handler, std::vector<std::string> hidden)
{
    // An empty list is erased rather than stored, so isHidden's lookup misses for tags without
    // hidden parameters.
    if (hidden.empty())
        m_hidden.erase(name);
    else
        m_hidden.insert_or_assign(name, std::move(hidden));
    m_handlers.insert_or_assign(std::move(name), std::move(handler));
}

void CTagRegistry::add(std::initializer_list<std::string_view> names, const HANDLER& handler)
{
    for (std::string_view name : names)
        add(std::string(name), handler);
}

std::vector<std::string> CTagRegistry::names() const
{
    std::vector<std::string> out;
    out.reserve(m_handlers.size());
    for (const auto& entry : m_handlers)
        out.push_back(entry.first);
    // An unordered_map iterates in no fixed order; sorting gives callers a stable list.
    std::sort(out.begin(), out.end());
    return out;
}

const CTagRegistry::HANDLER* CTagRegistry::find(const std::string& name) const
{
    auto it = m_handlers.find(name);
    return it == m_handlers.end() ? nullptr : &it->second;
}

bool CTagRegistry::isHidden(const std::string& name, std::string_view key) const
{
    auto it = m_hidden.find(name);
    return it != m_hidden.end() && std::find(it->second.begin(), it->second.end(), key) != it->second.end();
}

} // namespace velnora
