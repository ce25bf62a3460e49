#pragma once
// The system.ini settings: section WINDOWS, stored as "ini." settings.
#include "base/encoding.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velnora {

struct SYSTEM_INI_ROW {
    enum TYPE { TYPE_INT, TYPE_BOOL, TYPE_STRING };
    std::string_view key;     // in section WINDOWS
    std::string_view setting; // name in the settings store
    TYPE type;
    int32_t intDefault;       // TYPE_INT and TYPE_BOOL
    std::string_view textDefault;
};

inline constexpr std::string_view SYSTEM_INI_FILE = "system.ini";
inline constexpr std::string_view SYSTEM_INI_SECTION = "WINDOWS";

class CDynamicVariables;

std::span<const SYSTEM_INI_ROW> systemIniRows();

// Writes the defaults into the settings store `store`, then the values `bytes` gives
// (none when the file was not found; the text ends at a NUL byte), and gives
// the game's encoding: UTF-8 when ini.Charset is exactly "UTF-8", else Shift-JIS.
ENCODING loadSystemIni(CDynamicVariables& store, std::optional<std::string_view> bytes);

} // namespace velnora
