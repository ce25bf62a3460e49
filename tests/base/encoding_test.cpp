/*
 * Checks the encoding helpers: lead-byte detection with its count of trailing bytes, the length of
 * the character at a position, and conversion between UTF-8 and engine text in the named
 * encodings.
 */
#include "base/encoding.h"

#include <gtest/gtest.h>

namespace velnora {
namespace {

struct LeadCase {
    uint8_t byte;
    ENCODING encoding;
    bool lead;
    int trailing;
};

TEST(Encoding, LeadByteTable)
{
    // For UTF-8 the trailing count is the number of leading one bits minus one, so 0x80 gives 0,
    // 0xC3 gives 1 and 0xFF gives 7.
    const LeadCase cases[] = {
        {0x41, ENCODING_SJIS, false, 0},  {0x80, ENCODING_SJIS, false, 0}, {0x81, ENCODING_SJIS, true, 1},
        {0x9F, ENCODING_SJIS, true, 1},   {0xA0, ENCODING_SJIS, false, 0}, {0xDF, ENCODING_SJIS, false, 0},
        {0xE0, ENCODING_SJIS, true, 1},   {0xFC, ENCODING_SJIS, true, 1},  {0xFD, ENCODING_SJIS, false, 0},
        {0x8E, ENCODING_EUCJP, true, 1},  {0xA0, ENCODING_EUCJP, false, 0}, {0xA1, ENCODING_EUCJP, true, 1},
        {0xF4, ENCODING_EUCJP, true, 1},  {0xF5, ENCODING_EUCJP, false, 0}, {0x7F, ENCODING_UTF8, false, 0},
        {0x80, ENCODING_UTF8, true, 0},   {0xC3, ENCODING_UTF8, true, 1},  {0xE3, ENCODING_UTF8, true, 2},
        {0xF0, ENCODING_UTF8, true, 3},   {0xFF, ENCODING_UTF8, true, 7},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that isLeadByte also writes trailing for bytes that are not leads,
        // setting it to 0.
        int trailing = -1;
        EXPECT_EQ(isLeadByte(c.byte, c.encoding, trailing), c.lead) << std::hex << int(c.byte) << " enc " << c.encoding;
        EXPECT_EQ(trailing, c.trailing) << std::hex << int(c.byte) << " enc " << c.encoding;
    }
}

TEST(Encoding, CharLengthStopsAtTheEnd)
{
    EXPECT_EQ(charLength("\xE3\x81\x82x", 0, ENCODING_UTF8), 3u);
    // A character cut off by the end counts only the bytes present, and a position at the end
    // gives 0.
    EXPECT_EQ(charLength("\xE3\x81", 0, ENCODING_UTF8), 2u);
    EXPECT_EQ(charLength("\x82\xA0", 0, ENCODING_SJIS), 2u);
    EXPECT_EQ(charLength("a", 1, ENCODING_SJIS), 0u);
}

TEST(Encoding, EngineTextFollowsTheGivenEncoding)
{
    EXPECT_EQ(engineText("起動エラー", ENCODING_SJIS), "\x8B\x4E\x93\xAE\x83\x47\x83\x89\x81\x5B");
    EXPECT_EQ(engineToUtf8("\x83\x5C\x95\x5C", ENCODING_SJIS), "ソ表");
    // Without a conversion mode, text that the target encoding cannot hold gives nullopt. With
    // os::CONVERT::REPLACE, such a character becomes ?.
    EXPECT_EQ(utf8ToEngine("\xF0\x9F\x98\x80", ENCODING_SJIS), std::nullopt);
    EXPECT_EQ(utf8ToEngine("a\xF0\x9F\x98\x80", ENCODING_SJIS, os::CONVERT::REPLACE), "a?");
    EXPECT_EQ(engineText("起動エラー", ENCODING_UTF8), "起動エラー");
    EXPECT_EQ(engineToUtf8("\xFF", ENCODING_UTF8), "\xFF"); // same kind: passed through unchecked
    EXPECT_EQ(convertText("\xA4\xA2", ENCODING_EUCJP, ENCODING_SJIS), "\x82\xA0");
}

} // namespace
} // namespace velnora
