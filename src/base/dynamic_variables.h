#pragma once
// CDynamicVariables: one game's settings store (ini. settings, the command
// line, the installation paths). Written during start-up before any other
// thread exists, only read afterwards, hence unlocked.
#include "base/command_line.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace velnora {

inline constexpr std::string_view SETTING_APPLICATION_ARGUMENTS = "ApplicationArguments";
inline constexpr std::string_view SETTING_APPLICATION_PATH = "ApplicationPath";
inline constexpr std::string_view SETTING_GAME_DATA_PATH = "GameDataPath";
inline constexpr std::string_view SETTING_SAVE_DATA_PATH = "SaveDataPath";

class CDynamicVariables {
public:
    using STRING_MAP = ARGUMENT_MAP;

    enum TYPE { TYPE_NONE, TYPE_BOOL, TYPE_INT, TYPE_STRING, TYPE_MAP };

    CDynamicVariables() = default;
    CDynamicVariables(const CDynamicVariables&) = delete;
    CDynamicVariables& operator=(const CDynamicVariables&) = delete;

    // Setting a name replaces its value and its type.
    void setBool(std::string_view name, bool value);
    void setInt(std::string_view name, int32_t value);
    void setString(std::string_view name, std::string value);
    void setMap(std::string_view name, STRING_MAP value);

    // Reading never fails; a missing name gives false, 0, "" or an empty map.
    // A value of another type is converted:
    //   bool   <- int: != 0;  string: atoi != 0 ("true" is false);  map: false
    //   int    <- bool: 0 or 1;  string: atoi (0 for "abc");  map: 0
    //   string <- bool: "0" or "1";  int: decimal;  map: ""
    //   map    <- any scalar: empty
    bool getBool(std::string_view name) const;
    int32_t getInt(std::string_view name) const;
    std::string getString(std::string_view name) const;
    STRING_MAP getMap(std::string_view name) const;

    // A map entry without copying the map: "" when the name or the key is missing.
    std::string getMapValue(std::string_view name, std::string_view key) const;
    bool mapContains(std::string_view name, std::string_view key) const;

    TYPE typeOf(std::string_view name) const;
    bool contains(std::string_view name) const { return typeOf(name) != TYPE_NONE; }
    void erase(std::string_view name);
    void clear() { m_values.clear(); }

private:
    using VALUE = std::variant<bool, int32_t, std::string, STRING_MAP>;

    const VALUE* find(std::string_view name) const;
    const STRING_MAP* findMap(std::string_view name) const;
    void set(std::string_view name, VALUE value);

    std::map<std::string, VALUE, std::less<>> m_values;
};

} // namespace velnora
