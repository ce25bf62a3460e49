/*
 * Keeps named CVariant values in a hash map whose transparent hash and std::equal_to<> let
 * string_view names be looked up without building a std::string. Readers get 0 or an empty string
 * for absent names, writers create the entry on first use through entry, and erase removes one
 * name, everything, or a whole dotted group.
 */
#include "vars/expr/variables.h"

namespace velnora {

CVariables::~CVariables() = default;

const CVariant* CVariables::find(std::string_view name) const
{
    auto it = m_map.find(name);
    // The pointer refers into the map and stays valid until that entry is erased.
    return it == m_map.end() ? nullptr : &it->second;
}

int32_t CVariables::getInt(std::string_view name) const
{
    const CVariant* value = find(name);
    return value ? value->getInt() : 0;
}

std::string CVariables::getString(std::string_view name) const
{
    const CVariant* value = find(name);
    return value ? value->getString() : std::string();
}

CVariant& CVariables::entry(std::string_view name)
{
    auto it = m_map.find(name);
    if (it == m_map.end())
        it = m_map.emplace(std::string(name), CVariant()).first;
    return it->second;
}

void CVariables::setInt(std::string_view name, int32_t value)
{
    entry(name).setInt(value);
}

void CVariables::setString(std::string_view name, std::string_view text)
{
    entry(name).setString(text);
}

void CVariables::erase(std::string_view name)
{
    if (name.empty()) {
        m_map.clear();
        return;
    }
    // An exact match wins, so erasing "a" when both "a" and "a.1" exist removes only "a".
    auto it = m_map.find(name);
    if (it != m_map.end()) {
        m_map.erase(it);
        return;
    }
    std::string prefix(name);
    prefix += '.';
    // With no exact entry, "arr" removes "arr.0" and "arr.x.y" but not "array", because the dot is
    // part of the prefix.
    eraseIf([&](std::string_view key) { return startsWith(key, prefix); });
}

void CVariables::eraseIf(const std::function<bool(std::string_view)>& remove)
{
    for (auto it = m_map.begin(); it != m_map.end();) {
        // map::erase returns the following iterator, so the loop never advances an erased one.
        if (remove(it->first))
            it = m_map.erase(it);
        else
            ++it;
    }
}

} // namespace velnora
