/*
 * Holds the table of system.ini settings and loads them into a settings store. Each row names a
 * key in section WINDOWS, the store setting it fills, its type and its default. loadSystemIni
 * writes every default first, then, when file bytes are given, parses them and overwrites each
 * setting the file supplies. Last, it picks the game encoding from ini.Charset.
 */
#include "base/system_ini.h"

#include "base/dynamic_variables.h"
#include "base/encoding.h"
#include "base/ini.h"

#include <array>
#include <string>

namespace velnora {

namespace {

using ROW = SYSTEM_INI_ROW;

// TYPE_INT and TYPE_BOOL rows take their default from intDefault, TYPE_STRING rows from
// textDefault; the other field is ignored.
constexpr std::array<ROW, 21> ROWS{{
    {"WIDTH", "ini.Width", ROW::TYPE_INT, 800, ""},
    {"HEIGHT", "ini.Height", ROW::TYPE_INT, 600, ""},
    {"SIDECUT", "ini.SideCut", ROW::TYPE_BOOL, 0, ""},
    {"SIDE_PICTURE", "ini.SidePicture", ROW::TYPE_STRING, 0, ""},
    {"SURFACE_CACHE_SIZE", "ini.SurfaceCacheSize", ROW::TYPE_INT, 0, ""},
    {"FONT_CACHE_SIZE", "ini.FontCacheSize", ROW::TYPE_INT, 0, ""},
    {"POWER_SAVING", "ini.PowerSaving", ROW::TYPE_INT, 0, ""},
    {"BOOT", "ini.Boot", ROW::TYPE_STRING, 0, "main.iet"},
    {"CHARSET", "ini.Charset", ROW::TYPE_STRING, 0, "SHIFT_JIS"},
    {"NO_SAVE", "ini.NoSave", ROW::TYPE_BOOL, 0, ""},
    {"DEBUG_MODE", "ini.DebugMode", ROW::TYPE_INT, 0, ""},
    {"DEBUG_LEVEL", "ini.DebugLevel", ROW::TYPE_INT, 0, ""},
    {"SCREEN_SAVER", "ini.ScreenSaver", ROW::TYPE_BOOL, 0, ""},
    {"SCREEN_SAVER_TITLE", "ini.ScreenSaverTitle", ROW::TYPE_STRING, 0, ""},
    {"SAVEPATH", "ini.SavePath", ROW::TYPE_STRING, 0, ""},
    {"SAVEPATH_CSIDL", "ini.SavePathCSIDL", ROW::TYPE_INT, -1, ""},
    {"FRAMELESS", "ini.Frameless", ROW::TYPE_BOOL, 0, ""},
    {"RESIZABLE", "ini.Resizable", ROW::TYPE_BOOL, 0, ""},
    {"FIXED_ASPECT_RATIO", "ini.FixedAspectRatio", ROW::TYPE_BOOL, 0, ""},
    {"FORCE_SOFTWARE_RENDER", "ini.ForceSoftwareRender", ROW::TYPE_BOOL, 0, ""},
    {"PREVENT_MULTIPLE_PROCESS", "ini.PreventMultipleProcess", ROW::TYPE_STRING, 0, ""},
}};

void writeDefault(CDynamicVariables& store, const ROW& row)
{
    switch (row.type) {
    case ROW::TYPE_INT: return store.setInt(row.setting, row.intDefault);
    case ROW::TYPE_BOOL: return store.setBool(row.setting, row.intDefault != 0);
    case ROW::TYPE_STRING: return store.setString(row.setting, std::string(row.textDefault));
    }
}

// Each read falls back to the value the store holds, the default just written.
void writeFromIni(CDynamicVariables& store, const CIni& ini, const ROW& row)
{
    const std::string_view section = SYSTEM_INI_SECTION;
    // For WIDTH, a missing key or "WIDTH=" keeps 800, since getIntOr treats an empty value as
    // missing, while "BOOT=" sets ini.Boot to "" because getValueOr returns an empty value that
    // exists.
    switch (row.type) {
    case ROW::TYPE_INT: return store.setInt(row.setting, ini.getIntOr(section, row.key, store.getInt(row.setting)));
    case ROW::TYPE_BOOL:
        return store.setBool(row.setting, ini.getBoolOr(section, row.key, store.getBool(row.setting)));
    case ROW::TYPE_STRING:
        return store.setString(row.setting, ini.getValueOr(section, row.key, store.getString(row.setting)));
    }
}

} // namespace

std::span<const SYSTEM_INI_ROW> systemIniRows()
{
    return ROWS;
}

ENCODING loadSystemIni(CDynamicVariables& store, std::optional<std::string_view> bytes)
{
    // Defaults go in first, so a missing file, or a key the file lacks, still leaves every row's
    // setting set.
    for (const ROW& row : ROWS)
        writeDefault(store, row);
    if (bytes) {
        // Read before the engine encoding is known, hence as UTF-8.
        CIni ini(ENCODING_UTF8);
        ini.parse(*bytes);
        for (const ROW& row : ROWS)
            writeFromIni(store, ini, row);
    }
    // The parser trims values, so " UTF-8 " still selects UTF-8, while "utf-8" or a missing key
    // selects Shift-JIS.
    return store.getString("ini.Charset") == "UTF-8" ? ENCODING_UTF8 : ENCODING_SJIS;
}

} // namespace velnora
