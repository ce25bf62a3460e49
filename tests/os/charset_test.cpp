/*
 * Checks convert between UTF-8 and CP932, EUC-JP, ISO-2022-JP and UTF-16LE: round trips, exact
 * output bytes, bad input, no state between calls, long expanding output and use from several
 * threads. Without a mode, convert returns nullopt on anything it cannot convert. With
 * CONVERT::REPLACE it returns the text with a '?' in place of each bad unit, written in the target
 * encoding.
 */
#include "os/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace velnora::os {
namespace {

using namespace std::string_literals;

// "日本語のテキスト、ソ表ｱｲｳ～" : kanji, kana, the 0x5C-trail kanji, half-width kana.
const std::string JAPANESE = "日本語のテキスト、ソ表ｱｲｳ～abc\\";

TEST(Charset, RoundTripsJapaneseThroughEveryCodePage)
{
    // Each page must take JAPANESE there and back unchanged, and the page's number is printed on
    // failure.
    for (CODEPAGE page : {CODEPAGE::CP932, CODEPAGE::EUCJP, CODEPAGE::UTF16LE, CODEPAGE::UTF8}) {
        const auto encoded = convert(JAPANESE, CODEPAGE::UTF8, page);
        ASSERT_TRUE(encoded) << static_cast<int>(page);
        EXPECT_EQ(convert(*encoded, page, CODEPAGE::UTF8), JAPANESE) << static_cast<int>(page);
    }
    // ISO-2022-JP has no half-width katakana or the CP932 wave dash.
    const std::string jis = "日本語のテキスト、ソ表abc";
    const auto encoded = convert(jis, CODEPAGE::UTF8, CODEPAGE::ISO2022JP);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(convert(*encoded, CODEPAGE::ISO2022JP, CODEPAGE::UTF8), jis);
}

struct ExactCase {
    const char* name;
    std::string input;
    CODEPAGE from;
    CODEPAGE to;
    std::string expected;
};

TEST(Charset, ExactBytes)
{
    // Every input here is convertible, so the default and REPLACE modes must give the same bytes.
    const ExactCase cases[] = {
        // Trail bytes that are ASCII "\" and "[" belong to the character.
        {"sjis 5C trail", "ソ表\\", CODEPAGE::UTF8, CODEPAGE::CP932, "\x83\x5C\x95\x5C\x5C"},
        {"sjis 5C trail back", "\x83\x5C\x95\x5C\x5C", CODEPAGE::CP932, CODEPAGE::UTF8, "ソ表\\"},
        {"sjis 5B trail", "\x83\x5B[", CODEPAGE::CP932, CODEPAGE::UTF8, "ゼ["},
        {"iso-2022-jp shifts back at the end", "aあ", CODEPAGE::UTF8, CODEPAGE::ISO2022JP, "a\x1B$B\x24\x22\x1B(B"},
        {"iso-2022-jp shifts back before ascii", "あb", CODEPAGE::UTF8, CODEPAGE::ISO2022JP, "\x1B$B\x24\x22\x1B(Bb"},
        {"iso-2022-jp decode", "\x1B$B\x24\x22\x1B(Bb", CODEPAGE::ISO2022JP, CODEPAGE::UTF8, "あb"},
        {"iso-2022-jp 1978 set and roman", "\x1B$@\x30\x21\x1B(Jx", CODEPAGE::ISO2022JP, CODEPAGE::UTF8, "亜x"},
        {"utf-16 surrogate pair", "\xF0\x9F\x98\x80", CODEPAGE::UTF8, CODEPAGE::UTF16LE, "\x3D\xD8\x00\xDE"s},
        {"utf-16 surrogate pair back", "\x3D\xD8\x00\xDE"s, CODEPAGE::UTF16LE, CODEPAGE::UTF8, "\xF0\x9F\x98\x80"},
        {"utf-16 no byte-order mark", "a", CODEPAGE::UTF8, CODEPAGE::UTF16LE, std::string("a\0", 2)},
        {"euc-jp", "\xA4\xA2\x8E\xB1", CODEPAGE::EUCJP, CODEPAGE::UTF8, "あｱ"},
        {"empty", "", CODEPAGE::UTF8, CODEPAGE::ISO2022JP, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convert(c.input, c.from, c.to), c.expected) << c.name;
        EXPECT_EQ(convert(c.input, c.from, c.to, CONVERT::REPLACE), c.expected) << c.name;
    }
}

struct BadCase {
    const char* name;
    std::string input;
    CODEPAGE from;
    CODEPAGE to;
    std::string replaced; // REPLACE result; STRICT always fails
};

TEST(Charset, UnconvertibleInput)
{
    // Each bad unit gives one '?': two stray continuations give two and the overlong pair gives
    // two, but the encoded surrogate counts as one. A cut sequence before ASCII gives one '?' and
    // keeps the ASCII. In UTF-16 output the '?' is itself two bytes, and in ISO-2022-JP it follows
    // the shift back to ASCII.
    const BadCase cases[] = {
        {"utf-8 stray byte", "a\xFF" "b", CODEPAGE::UTF8, CODEPAGE::CP932, "a?b"},
        {"utf-8 two stray continuations", "a\x80\x80" "b", CODEPAGE::UTF8, CODEPAGE::CP932, "a??b"},
        {"utf-8 encoded surrogate is one character", "a\xED\xA0\x80" "b", CODEPAGE::UTF8, CODEPAGE::UTF16LE,
         std::string("a\0?\0b\0", 6)},
        {"utf-8 truncated at the end", "a\xE3\x81", CODEPAGE::UTF8, CODEPAGE::CP932, "a?"},
        {"utf-8 lead before ascii", "\xE3" "ab", CODEPAGE::UTF8, CODEPAGE::CP932, "?ab"},
        {"utf-8 cut character before ascii", "\xE3\x81" "ab", CODEPAGE::UTF8, CODEPAGE::CP932, "?ab"},
        {"utf-8 overlong bytes one by one", "\xC0\x80", CODEPAGE::UTF8, CODEPAGE::CP932, "??"},
        {"sjis unassigned single byte", "a\xA0" "b", CODEPAGE::CP932, CODEPAGE::UTF8, "a?b"},
        {"sjis unassigned double byte", "\x85\x40" "b", CODEPAGE::CP932, CODEPAGE::UTF8, "?b"},
        {"sjis lead without trail", "\x81 a", CODEPAGE::CP932, CODEPAGE::UTF8, "? a"},
        {"sjis truncated", "\x82\xA0\x83", CODEPAGE::CP932, CODEPAGE::UTF8, "あ?"},
        {"euc-jp bad trail", "\xA4" "a", CODEPAGE::EUCJP, CODEPAGE::UTF8, "?a"},
        {"iso-2022-jp unassigned jis pair", "\x1B$B\x29\x21\x24\x22\x1B(B", CODEPAGE::ISO2022JP, CODEPAGE::UTF8,
         "?あ"},
        {"iso-2022-jp truncated pair", "\x1B$B\x24\x22\x24", CODEPAGE::ISO2022JP, CODEPAGE::UTF8, "あ?"},
        {"iso-2022-jp eight-bit byte", "a\xB1" "b", CODEPAGE::ISO2022JP, CODEPAGE::UTF8, "a?b"},
        {"utf-16 lone high surrogate", std::string("\x00\xD8" "a\x00", 4), CODEPAGE::UTF16LE, CODEPAGE::UTF8, "?a"},
        {"utf-16 lone low surrogate", std::string("\x00\xDC" "a\x00", 4), CODEPAGE::UTF16LE, CODEPAGE::UTF8, "?a"},
        {"utf-16 odd length", std::string("a\x00" "b", 3), CODEPAGE::UTF16LE, CODEPAGE::UTF8, "a?"},
        {"utf-16 high surrogate at the end", std::string("a\x00\x3D\xD8", 4), CODEPAGE::UTF16LE, CODEPAGE::UTF8,
         "a?"},
        // Characters the target lacks.
        {"emoji to sjis", "a\xF0\x9F\x98\x80" "b", CODEPAGE::UTF8, CODEPAGE::CP932, "a?b"},
        {"heart to euc-jp", "♥あ", CODEPAGE::UTF8, CODEPAGE::EUCJP, "?\xA4\xA2"},
        {"half-width kana to iso-2022-jp leaves jis first", "あｱ", CODEPAGE::UTF8, CODEPAGE::ISO2022JP,
         "\x1B$B\x24\x22\x1B(B?"},
    };
    for (const auto& c : cases) {
        // The default mode fails on every case, even where REPLACE finds only one bad unit.
        EXPECT_EQ(convert(c.input, c.from, c.to), std::nullopt) << c.name;
        EXPECT_EQ(convert(c.input, c.from, c.to, CONVERT::REPLACE), c.replaced) << c.name;
    }
}

TEST(Charset, NoStateCarriesOverBetweenCalls)
{
    // Leaves the decoder in two-byte mode, then in the middle of a character.
    EXPECT_EQ(convert("\x1B$B\x24\x22", CODEPAGE::ISO2022JP, CODEPAGE::UTF8), "あ");
    // Without a leading escape these bytes read as ASCII "$\"", so the two-byte mode of the call
    // before did not persist.
    EXPECT_EQ(convert("\x24\x22", CODEPAGE::ISO2022JP, CODEPAGE::UTF8), "$\"");
    EXPECT_EQ(convert("\x83", CODEPAGE::CP932, CODEPAGE::UTF8), std::nullopt);
    // The lone lead byte of the call before must not swallow this "a" as its trail.
    EXPECT_EQ(convert("a", CODEPAGE::CP932, CODEPAGE::UTF8), "a");
}

TEST(Charset, GrowsTheOutputForLongExpandingText)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "aあ"; // every pair costs two shift sequences in ISO-2022-JP
    const auto jis = convert(text, CODEPAGE::UTF8, CODEPAGE::ISO2022JP);
    ASSERT_TRUE(jis);
    // Each "aあ" costs 9 bytes: "a", the 3-byte escape into JIS, 2 bytes for the kana and the
    // 3-byte escape back, as in the exact case above. So 20000 pairs give 180000 bytes from 80000
    // bytes of UTF-8.
    EXPECT_EQ(jis->size(), 20000u * 9u);
    EXPECT_EQ(convert(*jis, CODEPAGE::ISO2022JP, CODEPAGE::UTF8), text);
    std::string bad(50000, '\xFF');
    // Each 0xFF becomes a '?' of two UTF-16 bytes, so 50000 bytes grow to 100000.
    EXPECT_EQ(convert(bad, CODEPAGE::UTF8, CODEPAGE::UTF16LE, CONVERT::REPLACE)->size(), 100000u);
}

TEST(Charset, ThreadsConvertIndependently)
{
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        // Even threads use CP932 and odd ones ISO-2022-JP, and each thread counts only in its own
        // slot, so the counters need no lock.
        threads.emplace_back([t, &failures] {
            const CODEPAGE page = t % 2 ? CODEPAGE::ISO2022JP : CODEPAGE::CP932;
            for (int i = 0; i < 300; ++i) {
                const auto there = convert("日本語あ" + std::to_string(i), CODEPAGE::UTF8, page);
                if (!there || convert(*there, page, CODEPAGE::UTF8) != "日本語あ" + std::to_string(i))
                    ++failures[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The comparison comes after every join, so all 1200 round trips must have matched.
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace
} // namespace velnora::os
