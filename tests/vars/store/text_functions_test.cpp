/*
 * Checks the stand-alone text helpers against tables of inputs and exact outputs: splitting with
 * escapes, character counting in two encodings, URL and Base64 coding, numeric character
 * references, file time formatting, encoding detection and double-to-int truncation.
 */
#include "vars/text_functions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velnora {
namespace {

using LIST = std::vector<std::string>;

TEST(TextFunctions, Explode)
{
    // The escape byte is removed and keeps the next delimiter from splitting; an escaped escape
    // leaves one backslash, a trailing lone escape is dropped, and an empty escape turns escaping
    // off.
    const struct {
        const char* source;
        const char* delimiter;
        const char* escape;
        LIST elements;
    } cases[] = {
        {"a,b,,c", ",", "\\", {"a", "b", "", "c"}},
        {"a\\,b,c", ",", "\\", {"a,b", "c"}},
        {"", ",", "\\", {""}},
        {"a,", ",", "\\", {"a", ""}},
        {"a\\\\,b", ",", "\\", {"a\\", "b"}},
        {"a\\\nb", "\n", "\\", {"a", "b"}}, // the line feed after an escape still splits
        {"a\\", ",", "\\", {"a"}},
        {"a::b:c", "::", "\\", {"a", "b:c"}},
        {"a,b", "", "\\", {"a,b"}},           // an empty delimiter never splits
        {"a^,b|c", "|", "^", {"a,b", "c"}},
        {"a,b", ",", "", {"a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(explodeText(c.source, c.delimiter, c.escape, ENCODING_UTF8), c.elements) << c.source;
}

TEST(TextFunctions, ExplodeKeepsTrailingBytesWhole)
{
    // 0x81 0x5C is one Shift-JIS character whose trailing byte is a backslash.
    EXPECT_EQ(explodeText("\x81\x5C,x", ",", "\\", ENCODING_SJIS), (LIST{"\x81\x5C", "x"}));
    // A lead byte claims the following comma as its trail byte, so that comma does not split.
    EXPECT_EQ(explodeText("\x81,x", ",", "\\", ENCODING_SJIS), (LIST{"\x81,x"}));
}

TEST(TextFunctions, CharacterCount)
{
    EXPECT_EQ(characterCount("\x82\xA0\x82\xA2", ENCODING_SJIS), 2u);
    EXPECT_EQ(characterCount("aあ", ENCODING_UTF8), 2u);
    // A truncated multibyte sequence still counts as one character.
    EXPECT_EQ(characterCount("\xE3\x81", ENCODING_UTF8), 1u);
    EXPECT_EQ(characterCount("", ENCODING_UTF8), 0u);
}

TEST(TextFunctions, UrlEncoding)
{
    EXPECT_EQ(urlEncode("a b-._~/あ"), "a%20b-._~%2F%E3%81%82");
    // Fewer than two characters after '%' leave the text as is, and '+' decodes to a space.
    const struct {
        const char* in;
        std::string out;
    } decodes[] = {
        {"a+b%20c", "a b c"},
        {"%E3%81%82", "あ"},
        {"%4g!", std::string("\x04!")}, // reading stops at the non-digit; both bytes go
        {"%", "%"},
        {"x%4", "x%4"},
        {"%41%", "A%"},
    };
    for (const auto& c : decodes)
        EXPECT_EQ(urlDecode(c.in), c.out) << c.in;
}

TEST(TextFunctions, Base64)
{
    // Output is padded with '=' to a multiple of four: one input byte gives two symbols and '==',
    // and two give three symbols and '='.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {"\xFF\xFE", "//4="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base64Encode(c.in), c.out) << c.in;
}

TEST(TextFunctions, CharacterReferences)
{
    // The code point is cut to 16 bits, so 0x10041 becomes 0x41, and a surrogate turns into the
    // UTF-8 replacement character. The '#' must follow '&' directly.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"&#12354;", "あ"},
        {"&#x3042;&#X3044;", "あい"},
        {"a&#65;b", "aAb"},
        {"&#65", "A"},            // the text ends after the number
        {"&#65x", "A"},           // the byte after the number goes
        {"&#x10041;", "A"},       // low 16 bits
        {"&#xD800;", "\xEF\xBF\xBD"},
        {"& #65;", "& #65;"},
        {"&", "&"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(characterReferencesToUtf8(c.in), c.out) << c.in;
}

TEST(TextFunctions, FileTimeFormat)
{
    const CCalendarTime june{2019, 6, 3, 7, 8, 9};
    // An empty format means yyyy/MM/dd hh:mm:ss. Doubled letters pad to two digits and single ones
    // do not, and yy keeps the last two digits with padding, as 2005 giving 05 shows.
    const struct {
        const char* format;
        const char* out;
    } cases[] = {
        {"yy-M-d", "19-6-3"},
        {"", "2019/06/03 07:08:09"},
        {"yyyy/MM/dd hh:mm:ss", "2019/06/03 07:08:09"},
        {"h:m:s", "7:8:9"},
        {"yyyy yy", "2019 yy"}, // the long form wins where both occur
        {"MM M", "06 M"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFileTime(c.format, june), c.out) << c.format;
    EXPECT_EQ(formatFileTime("yy", CCalendarTime{2005, 1, 1, 0, 0, 0}), "05");
}

TEST(TextFunctions, DetectEncoding)
{
    EXPECT_EQ(detectEncoding("日本語のテキスト"), TEXT_ENCODING::UTF8);
    EXPECT_EQ(detectEncoding("\x93\xFA\x96\x7B\x8C\xEA"), TEXT_ENCODING::SJIS);   // 日本語
    EXPECT_EQ(detectEncoding("\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE"), TEXT_ENCODING::EUC); // 日本語の
    EXPECT_EQ(detectEncoding("\x1B$BF|K\\\x1B(B"), TEXT_ENCODING::JIS);
    // ASCII-only text falls back to SJIS.
    EXPECT_EQ(detectEncoding("plain"), TEXT_ENCODING::SJIS);
}

TEST(TextFunctions, TruncateToInt)
{
    // Truncation is toward zero, values beyond int32_t clamp to its limits, and NaN gives 0.
    EXPECT_EQ(truncateToInt(12.9), 12);
    EXPECT_EQ(truncateToInt(-12.9), -12);
    EXPECT_EQ(truncateToInt(1e300), INT32_MAX);
    EXPECT_EQ(truncateToInt(-1e300), INT32_MIN);
    EXPECT_EQ(truncateToInt(std::nan("")), 0);
}

} // namespace
} // namespace velnora
