/*
 * Checks CIni, which parses INI text into sections of key and value pairs, reading multibyte
 * characters in the encoding it was built with, and answers lookups as strings, integers or bools.
 * checkLookups parses each case in a fresh CIni and compares one lookup. It uses a marker string
 * so that a missing key and an empty value stay distinguishable. A later parse replaces everything
 * parsed before.
 */
#include "base/ini.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velnora {
namespace {

using namespace std::string_literals;

struct LookupCase {
    const char* name;
    ENCODING encoding;
    std::string text;
    std::string section;
    std::string key;
    std::optional<std::string> value; // nullopt: the key must be missing
};

void checkLookups(const std::vector<LookupCase>& cases)
{
    const std::string missing = "<missing>";
    for (const auto& c : cases) {
        CIni ini(c.encoding);
        ini.parse(c.text);
        EXPECT_EQ(ini.getValueOr(c.section, c.key, missing), c.value.value_or(missing)) << c.name;
    }
}

TEST(Ini, Syntax)
{
    // Blanks and tabs around keys and values are trimmed, and CR is dropped anywhere. A semicolon
    // starts a comment only at the start of a line. A backslash escapes the next character in
    // sections and keys but stays in values. A line without an equals sign runs into the next
    // line's key with the LF kept. A repeated key or section keeps only the last one. A NUL ends
    // the text after the pair in progress is stored.
    checkLookups({
        {"blanks around equals", ENCODING_UTF8, "[WINDOWS]\nWIDTH = 1280\n", "WINDOWS", "WIDTH", "1280"},
        {"tabs trimmed, inner blanks kept", ENCODING_UTF8, "[S]\n\tk\t=\t a b \t\n", "S", "k", "a b"},
        {"empty value exists", ENCODING_UTF8, "[S]\nk=\n", "S", "k", ""},
        {"comments and CR LF", ENCODING_UTF8, "; c=1\r\n[S]\r\n; x=2\r\nk=v\r\n", "S", "k", "v"},
        {"commented key is absent", ENCODING_UTF8, "; c=1\r\n[S]\r\n; x=2\r\nk=v\r\n", "S", "x", std::nullopt},
        {"semicolon inside a value", ENCODING_UTF8, "[S]\nk=v ; no comment\n", "S", "k", "v ; no comment"},
        {"CR inside a value dropped", ENCODING_UTF8, "[S]\nk=a\rb\n", "S", "k", "ab"},
        {"escaped bracket in section", ENCODING_UTF8, "[a\\]b]\nk=v\n", "a]b", "k", "v"},
        {"escaped equals in key", ENCODING_UTF8, "[S]\na\\=b=c\n", "S", "a=b", "c"},
        {"backslash kept in value", ENCODING_UTF8, "[S]\nk=C:\\dir\\\n", "S", "k", "C:\\dir\\"},
        {"key before any section", ENCODING_UTF8, "W=1\n[WINDOWS]\n", "", "W", "1"},
        {"...is not in the first section", ENCODING_UTF8, "W=1\n[WINDOWS]\n", "WINDOWS", "W", std::nullopt},
        {"repeated key keeps the last", ENCODING_UTF8, "[S]\nk=1\nk=2\n", "S", "k", "2"},
        {"repeated section keeps the last", ENCODING_UTF8, "[S]\na=1\nb=2\n[T]\n[S]\na=3\n", "S", "a", "3"},
        {"...and drops the earlier keys", ENCODING_UTF8, "[S]\na=1\nb=2\n[T]\n[S]\na=3\n", "S", "b", std::nullopt},
        {"line without equals continues", ENCODING_UTF8, "[S]\nfoo\nbar=1\n", "S", "foo\nbar", "1"},
        {"CR dropped from a continued key", ENCODING_UTF8, "[S]\nfoo\r\nbar=1\n", "S", "foo\nbar", "1"},
        {"equals at line start begins a key", ENCODING_UTF8, "[S]\n=a\nb=c\n", "S", "=a\nb", "c"},
        {"last line without LF", ENCODING_UTF8, "[S]\nk= v ", "S", "k", "v"},
        {"key without equals at the end", ENCODING_UTF8, "[S]\nk \n", "S", "k", ""},
        {"section name spans lines", ENCODING_UTF8, "[a\r\nb]\nk=v\n", "a\nb", "k", "v"},
        {"text after the bracket is a key", ENCODING_UTF8, "[S] x=1\n", "S", "x", "1"},
        {"NUL ends the text", ENCODING_UTF8, "[S]\nk=v\0x=y\n"s, "S", "x", std::nullopt},
        {"...after storing the pending pair", ENCODING_UTF8, "[S]\nk=v\0x=y\n"s, "S", "k", "v"},
        {"backslash at the very end", ENCODING_UTF8, "[S]\nk\\", "S", "k", ""},
        {"case-sensitive keys", ENCODING_UTF8, "[S]\nWidth=1\n", "S", "WIDTH", std::nullopt},
    });
}

TEST(Ini, MultibyteCharactersAreNeverSpecial)
{
    // A lead byte always takes its trail bytes with it, so a trail equal to a backslash, bracket,
    // equals sign, semicolon, blank, tab or LF is never treated as syntax. In UTF-8 the count
    // comes from the lead's leading ones, so a stray continuation byte takes nothing with it. A
    // character cut off by the end keeps the bytes that are present.
    checkLookups({
        // "ソ" = 83 5C and "表" = 95 5C end in the byte of "\".
        {"sjis 5C trail in section", ENCODING_SJIS, "[\x83\x5C]\nk=v\n", "\x83\x5C", "k", "v"},
        {"same bytes as utf-8 escape", ENCODING_UTF8, "[\x83\x5C]]\nk=v\n", "\x83]", "k", "v"},
        {"sjis 5C trail before equals", ENCODING_SJIS, "[S]\n\x95\x5C=1\n", "S", "\x95\x5C", "1"},
        {"sjis 5D trail in section", ENCODING_SJIS, "[\x81\x5D]\nk=v\n", "\x81\x5D", "k", "v"},
        {"sjis 5C trail in value", ENCODING_SJIS, "[S]\nk=\x95\x5C\n", "S", "k", "\x95\x5C"},
        {"sjis lead swallows equals", ENCODING_SJIS, "[S]\nk\x81=v=w\n", "S", "k\x81=v", "w"},
        {"sjis lead swallows LF in value", ENCODING_SJIS, "[S]\nk=\x81\nx=1\n", "S", "k", "\x81\nx=1"},
        {"sjis lead swallows LF in comment", ENCODING_SJIS, "[S]\n;\x81\nk=v\n", "S", "k", std::nullopt},
        {"utf-8 continuation byte does not", ENCODING_UTF8, "[S]\n;\x81\nk=v\n", "S", "k", "v"},
        {"sjis escape takes a whole character", ENCODING_SJIS, "[\\\x83\x5C]\nk=v\n", "\x83\x5C", "k", "v"},
        {"euc lead swallows bracket", ENCODING_EUCJP, "[\xA4]x]\nk=v\n", "\xA4]x", "k", "v"},
        {"euc lead swallows semicolon", ENCODING_EUCJP, "\xA4;=1\n", "", "\xA4;", "1"},
        {"utf-8 lead counts its ones", ENCODING_UTF8, "[\xE3\x81]]\nk=v\n", "\xE3\x81]", "k", "v"},
        {"utf-8 lead swallows equals", ENCODING_UTF8, "[S]\n\xC3=a=b\n", "S", "\xC3=a", "b"},
        {"sjis trim keeps a trail blank", ENCODING_SJIS, "[S]\nk=\x81 \n", "S", "k", "\x81 "},
        {"utf-8 trim drops it", ENCODING_UTF8, "[S]\nk=\x81 \n", "S", "k", "\x81"},
        {"sjis trail tab in key kept", ENCODING_SJIS, "[S]\nk\x81\t=1\n", "S", "k\x81\t", "1"},
        {"truncated at the end", ENCODING_UTF8, "[S]\nk=\xF0\x9F", "S", "k", "\xF0\x9F"},
        {"japanese text", ENCODING_UTF8, "[設定]\n名前 = 値\n", "設定", "名前", "値"},
    });
}

TEST(Ini, TypedReads)
{
    CIni ini(ENCODING_UTF8);
    ini.parse("[S]\nint=1280\nlead= 12abc\nneg=-5\nplus=+7\nword=abc\nempty=\nhex=0x10\n"
              "true=true\ntwo=2\nzero=0\nhuge=99999999999\ntiny=-99999999999\n");
    struct Case {
        const char* key;
        int32_t intValue;
        bool boolValue;
    };
    // getIntOr reads an optional sign and leading digits and clamps to the int32_t range. Text
    // with no leading digit gives 0, not the default, while an empty or missing value gives the
    // default. getBoolOr is true for a nonzero integer, so "true" and "0x10" read as false.
    const Case cases[] = {
        {"int", 1280, true},   {"lead", 12, true},   {"neg", -5, true},    {"plus", 7, true},
        {"word", 0, false},    {"empty", 42, true},  {"missing", 42, true}, {"hex", 0, false},
        {"true", 0, false},    {"two", 2, true},     {"zero", 0, false},
        {"huge", INT32_MAX, true}, {"tiny", INT32_MIN, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.getIntOr("S", c.key, 42), c.intValue) << c.key;
        EXPECT_EQ(ini.getBoolOr("S", c.key, true), c.boolValue) << c.key;
    }
    EXPECT_EQ(ini.getIntOr("T", "int", 42), 42);
    // getValue gives an empty string for a missing key or section. getValueOr falls back only when
    // the key is missing, not when its value is empty.
    EXPECT_EQ(ini.getValue("S", "missing"), "");
    EXPECT_EQ(ini.getValue("T", "int"), "");
    EXPECT_EQ(ini.getValueOr("S", "empty", "d"), "");
    EXPECT_EQ(ini.getValueOr("S", "missing", "d"), "d");
}

TEST(Ini, SectionsAreOrderedBytewiseAndReplacedByParse)
{
    CIni ini(ENCODING_UTF8);
    // Section names sort by byte value, so the unnamed section comes first and the three-byte
    // UTF-8 name comes after "b". Keys within a section are sorted the same way.
    ini.parse("top=1\n[\xE3\x81\x82]\na=1\n[b]\nz=2\ny=3\n");
    std::vector<std::string> names;
    for (const auto& [name, pairs] : ini.sections())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"", "b", "\xE3\x81\x82"}));
    ASSERT_NE(ini.findSection("b"), nullptr);
    EXPECT_EQ(ini.findSection("b")->begin()->first, "y");
    // A second parse drops sections that the new text does not contain.
    ini.parse("[c]\n");
    EXPECT_EQ(ini.findSection("b"), nullptr);
    EXPECT_NE(ini.findSection("c"), nullptr);
}


} // namespace
} // namespace velnora
