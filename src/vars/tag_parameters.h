#pragma once
// What a tag handler of this subsystem receives: the block's parameters
// after "$" expansion (reports go through ITagReport).
#include <map>
#include <string>
#include <string_view>

namespace velnora {

class CTagParameters {
public:
    CTagParameters() = default;
    CTagParameters(std::initializer_list<std::pair<const std::string, std::string>> values) : m_values(values) {}

    void set(std::string_view key, std::string_view value) { m_values.insert_or_assign(std::string(key), std::string(value)); }
    bool has(std::string_view key) const { return m_values.find(key) != m_values.end(); }
    // "" when the parameter is absent.
    const std::string& get(std::string_view key) const;
    // Present and not exactly "0": the boolean rule of system tags.
    bool flag(std::string_view key) const { return has(key) && get(key) != "0"; }
    const std::map<std::string, std::string, std::less<>>& values() const { return m_values; }

private:
    std::map<std::string, std::string, std::less<>> m_values;
};

} // namespace velnora
