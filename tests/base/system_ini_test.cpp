/*
 * Checks how loadSystemIni fills a CDynamicVariables store with "ini." settings from the [WINDOWS]
 * section of an INI text, and which engine encoding it returns. The first test compares every row
 * of the systemIniRows table with the store when no file is given. The table-driven test loads one
 * small file per case into a cleared store and reads back one setting with the getter that matches
 * the expected type. The last two tests cover CHARSET and how lines are split.
 */
#include "base/dynamic_variables.h"
#include "base/encoding.h"
#include "base/system_ini.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace velnora {
namespace {

using namespace std::string_literals;

class SystemIni : public ::testing::Test {
protected:
    CDynamicVariables& store() { return m_store; }

    CDynamicVariables m_store;
};

TEST_F(SystemIni, MissingFileKeepsEveryDefault)
{
    // std::nullopt stands for a missing file: nothing is parsed, the defaults are stored and the
    // encoding falls back to ENCODING_SJIS.
    EXPECT_EQ(loadSystemIni(m_store, std::nullopt), ENCODING_SJIS);
    // The row count is fixed at 21, so adding or removing a setting in the table must be matched
    // here.
    EXPECT_EQ(systemIniRows().size(), 21u);
    for (const auto& row : systemIniRows()) {
        switch (row.type) {
        case SYSTEM_INI_ROW::TYPE_INT:
            EXPECT_EQ(store().typeOf(row.setting), CDynamicVariables::TYPE_INT) << row.setting;
            EXPECT_EQ(store().getInt(row.setting), row.intDefault) << row.setting;
            break;
        case SYSTEM_INI_ROW::TYPE_BOOL:
            EXPECT_EQ(store().typeOf(row.setting), CDynamicVariables::TYPE_BOOL) << row.setting;
            // Bool rows are checked against false rather than a per-row default, so every boolean
            // setting must default to off.
            EXPECT_FALSE(store().getBool(row.setting)) << row.setting;
            break;
        case SYSTEM_INI_ROW::TYPE_STRING:
            EXPECT_EQ(store().typeOf(row.setting), CDynamicVariables::TYPE_STRING) << row.setting;
            EXPECT_EQ(store().getString(row.setting), row.textDefault) << row.setting;
            break;
        }
    }
    // These literal checks prove the table's own defaults; the loop above only proves that the
    // store matches the table.
    EXPECT_EQ(store().getInt("ini.Width"), 800);
    EXPECT_EQ(store().getInt("ini.Height"), 600);
    EXPECT_EQ(store().getInt("ini.SavePathCSIDL"), -1);
    EXPECT_EQ(store().getString("ini.Boot"), "main.iet");
    EXPECT_EQ(store().getString("ini.Charset"), "SHIFT_JIS");
}

// One table row: the file text, the store name to read back, and an expected value whose
// alternative picks getInt, getBool or getString.
struct Case {
    const char* name;
    std::string file;
    const char* setting;
    std::variant<int32_t, bool, std::string> expected;
};

TEST_F(SystemIni, Settings)
{
    // Only an exact upper-case [WINDOWS] header opens the section, and keys before it are ignored.
    // A repeated header starts over, so HEIGHT=2 is lost and Height returns to 600. An empty
    // number keeps its default, while an empty string replaces it. Text that is not a number reads
    // as 0, and any nonzero number is true. Surrounding blanks are stripped, so " start.iet "
    // reads "start.iet". An embedded NUL, kept in the text by the s suffix, stops parsing.
    const Case cases[] = {
        {"blanks around equals", "[WINDOWS]\nWIDTH = 1280\n", "ini.Width", 1280},
        {"empty value keeps the default", "[WINDOWS]\nWIDTH=\n", "ini.Width", 800},
        {"non-number reads 0", "[WINDOWS]\nWIDTH=wide\n", "ini.Width", 0},
        {"true is not a boolean", "[WINDOWS]\nFRAMELESS=true\n", "ini.Frameless", false},
        {"2 is true", "[WINDOWS]\nFRAMELESS=2\n", "ini.Frameless", true},
        {"key before the section", "WIDTH=1280\n[WINDOWS]\n", "ini.Width", 800},
        {"lower-case section", "[windows]\nWIDTH=1280\n", "ini.Width", 800},
        {"second section counts", "[WINDOWS]\nWIDTH=1\nHEIGHT=2\n[WINDOWS]\nWIDTH=3\n", "ini.Width", 3},
        {"first section forgotten", "[WINDOWS]\nWIDTH=1\nHEIGHT=2\n[WINDOWS]\nWIDTH=3\n", "ini.Height", 600},
        {"CR LF and comments", "; game\r\n[WINDOWS]\r\n;WIDTH=1\r\nWIDTH=640\r\n", "ini.Width", 640},
        {"empty string replaces the default", "[WINDOWS]\nBOOT=\n", "ini.Boot", ""s},
        {"string kept verbatim", "[WINDOWS]\nBOOT= start.iet \n", "ini.Boot", "start.iet"s},
        {"japanese title", "[WINDOWS]\nSCREEN_SAVER_TITLE=設定してください\n", "ini.ScreenSaverTitle",
         "設定してください"s},
        {"csidl", "[WINDOWS]\nSAVEPATH_CSIDL=26\n", "ini.SavePathCSIDL", 26},
        {"last line without LF", "[WINDOWS]\nHEIGHT=720", "ini.Height", 720},
        {"NUL ends the file", "[WINDOWS]\nWIDTH=1\n\0HEIGHT=2\n"s, "ini.Height", 600},
        {"side picture", "[WINDOWS]\nSIDE_PICTURE=side.png\n", "ini.SidePicture", "side.png"s},
        {"prevent multiple", "[WINDOWS]\nPREVENT_MULTIPLE_PROCESS=game\n", "ini.PreventMultipleProcess", "game"s},
        {"force software", "[WINDOWS]\nFORCE_SOFTWARE_RENDER=1\n", "ini.ForceSoftwareRender", true},
        {"debug", "[WINDOWS]\nDEBUG_MODE=2\nDEBUG_LEVEL=3\n", "ini.DebugLevel", 3},
    };
    for (const auto& c : cases) {
        // Clearing the store for each case stops values leaking from one case into the next. The
        // "empty value keeps the default" case then shows that loadSystemIni writes the defaults
        // itself.
        m_store.clear();
        loadSystemIni(m_store, c.file);
        if (const auto* i = std::get_if<int32_t>(&c.expected))
            EXPECT_EQ(store().getInt(c.setting), *i) << c.name;
        else if (const auto* b = std::get_if<bool>(&c.expected))
            EXPECT_EQ(store().getBool(c.setting), *b) << c.name;
        else
            EXPECT_EQ(store().getString(c.setting), std::get<std::string>(c.expected)) << c.name;
    }
}

TEST_F(SystemIni, CharsetChoosesTheEngineEncoding)
{
    // Only the exact text UTF-8 selects ENCODING_UTF8, though blanks around the equals sign and a
    // trailing CR are accepted. Lower case, a missing hyphen, another charset or no CHARSET key
    // all give ENCODING_SJIS.
    const std::pair<const char*, ENCODING> cases[] = {
        {"[WINDOWS]\nCHARSET=UTF-8\n", ENCODING_UTF8},
        {"[WINDOWS]\nCHARSET = UTF-8\r\n", ENCODING_UTF8},
        {"[WINDOWS]\nCHARSET=utf-8\n", ENCODING_SJIS},
        {"[WINDOWS]\nCHARSET=UTF8\n", ENCODING_SJIS},
        {"[WINDOWS]\nCHARSET=EUC-JP\n", ENCODING_SJIS},
        {"[WINDOWS]\n", ENCODING_SJIS},
    };
    for (const auto& [file, encoding] : cases) {
        EXPECT_EQ(loadSystemIni(m_store, std::string_view(file)), encoding) << file;
    }
}

TEST_F(SystemIni, ReadsAsUtf8WhateverTheGameEncoding)
{
    // In Shift-JIS 0x95 would take the LF as its trail byte and swallow the WIDTH line.
    loadSystemIni(m_store, "[WINDOWS]\nSIDE_PICTURE=\x95\nWIDTH=5\n"s);
    // Width reads 5 only if the line after the stray byte was still split at its LF.
    EXPECT_EQ(store().getInt("ini.Width"), 5);
}

} // namespace
} // namespace velnora
