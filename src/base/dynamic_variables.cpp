/*
 * Stores settings by name as a variant of bool, int32_t, string or string map, and converts on
 * every read. Every setter goes through set, which replaces both value and type. Every reader goes
 * through find, and the typed getters visit the result with one lambda per alternative. An absent
 * name, or a map read as a scalar, gives the empty result of the requested type.
 */
#include "base/dynamic_variables.h"

#include "base/atoi.h"

namespace velnora {

namespace {

// Merges the lambdas into one visitor whose call operator is overloaded by alternative; the
// deduction guide lets TOverloaded{...} be written without template arguments.
template <class... F>
struct TOverloaded : F... {
    using F::operator()...;
};
template <class... F>
TOverloaded(F...) -> TOverloaded<F...>;

} // namespace

void CDynamicVariables::set(std::string_view name, VALUE value)
{
    // The transparent comparator allows lookup by string_view, so a std::string key is built only
    // when the name is new.
    auto it = m_values.find(name);
    if (it == m_values.end())
        m_values.emplace(std::string(name), std::move(value));
    else
        it->second = std::move(value);
}

// in_place_type names the alternative explicitly, so overload resolution cannot convert a bool or
// an int32_t into another alternative.
void CDynamicVariables::setBool(std::string_view name, bool value)
{
    set(name, VALUE(std::in_place_type<bool>, value));
}

void CDynamicVariables::setInt(std::string_view name, int32_t value)
{
    set(name, VALUE(std::in_place_type<int32_t>, value));
}

void CDynamicVariables::setString(std::string_view name, std::string value)
{
    set(name, VALUE(std::in_place_type<std::string>, std::move(value)));
}

void CDynamicVariables::setMap(std::string_view name, STRING_MAP value)
{
    set(name, VALUE(std::in_place_type<STRING_MAP>, std::move(value)));
}

const CDynamicVariables::VALUE* CDynamicVariables::find(std::string_view name) const
{
    const auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : &it->second;
}

const CDynamicVariables::STRING_MAP* CDynamicVariables::findMap(std::string_view name) const
{
    const VALUE* value = find(name);
    // get_if gives nullptr when the name holds a scalar, so map readers treat it as missing.
    return value ? std::get_if<STRING_MAP>(value) : nullptr;
}

bool CDynamicVariables::getBool(std::string_view name) const
{
    const VALUE* value = find(name);
    if (!value)
        return false;
    // Strings go through atoi32, so "true" is false and " 12abc" is true.
    return std::visit(TOverloaded{[](bool b) { return b; }, [](int32_t i) { return i != 0; },
                                  [](const std::string& s) { return atoi32(s) != 0; },
                                  [](const STRING_MAP&) { return false; }},
                      *value);
}

int32_t CDynamicVariables::getInt(std::string_view name) const
{
    const VALUE* value = find(name);
    if (!value)
        return 0;
    // A string beyond 32 bits saturates: "99999999999" reads as 2147483647.
    return std::visit(TOverloaded{[](bool b) { return b ? 1 : 0; }, [](int32_t i) { return i; },
                                  [](const std::string& s) { return atoi32(s); },
                                  [](const STRING_MAP&) { return 0; }},
                      *value);
}

std::string CDynamicVariables::getString(std::string_view name) const
{
    const VALUE* value = find(name);
    if (!value)
        return {};
    return std::visit(TOverloaded{[](bool b) { return std::string(b ? "1" : "0"); },
                                  [](int32_t i) { return std::to_string(i); },
                                  [](const std::string& s) { return s; },
                                  [](const STRING_MAP&) { return std::string(); }},
                      *value);
}

CDynamicVariables::STRING_MAP CDynamicVariables::getMap(std::string_view name) const
{
    const STRING_MAP* map = findMap(name);
    // Copies the whole map; getMapValue and mapContains avoid the copy for single lookups.
    return map ? *map : STRING_MAP();
}

std::string CDynamicVariables::getMapValue(std::string_view name, std::string_view key) const
{
    const STRING_MAP* map = findMap(name);
    if (!map)
        return {};
    const auto it = map->find(key);
    return it == map->end() ? std::string() : it->second;
}

bool CDynamicVariables::mapContains(std::string_view name, std::string_view key) const
{
    const STRING_MAP* map = findMap(name);
    return map && map->find(key) != map->end();
}

CDynamicVariables::TYPE CDynamicVariables::typeOf(std::string_view name) const
{
    const VALUE* value = find(name);
    if (!value)
        return TYPE_NONE;
    static_assert(std::variant_size_v<VALUE> == 4);
    // Relies on the variant order bool, int32_t, string, map matching TYPE_BOOL to TYPE_MAP: index
    // 2 (string) gives TYPE_BOOL + 2 = TYPE_STRING.
    return static_cast<TYPE>(TYPE_BOOL + value->index());
}

void CDynamicVariables::erase(std::string_view name)
{
    // Erasing a name that is not there does nothing.
    const auto it = m_values.find(name);
    if (it != m_values.end())
        m_values.erase(it);
}

} // namespace velnora
