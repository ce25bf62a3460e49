#pragma once
// A plain map from variable name to value. Names are compared bytewise.
#include "vars/expr/variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velnora {

class CVariables {
public:
    struct CNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    using CMap = std::unordered_map<std::string, CVariant, CNameHash, std::equal_to<>>;

    CVariables() = default;
    CVariables(const CVariables&) = default;
    CVariables& operator=(const CVariables&) = default;

    virtual ~CVariables();
    virtual const CVariant* find(std::string_view name) const;
    virtual int32_t getInt(std::string_view name) const;
    virtual std::string getString(std::string_view name) const;
    virtual void setInt(std::string_view name, int32_t value);
    virtual void setString(std::string_view name, std::string_view text);
    // Empty name: everything. An exact name: that entry. Otherwise every entry
    // below "name." (a whole array at once).
    virtual void erase(std::string_view name);

    const CMap& map() const { return m_map; }

protected:
    CMap& mutableMap() { return m_map; }
    // The stored entry, created as the integer 0 when absent.
    CVariant& entry(std::string_view name);
    // Removes every entry for which `remove` is true.
    void eraseIf(const std::function<bool(std::string_view)>& remove);

private:
    CMap m_map;
};

// Whether `name` begins with `prefix`.
inline bool startsWith(std::string_view name, std::string_view prefix)
{
    return name.substr(0, prefix.size()) == prefix;
}

} // namespace velnora
