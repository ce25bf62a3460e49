/*
 * Checks isLeadByte's verdict and trailing-byte count for Shift JIS, EUC-JP and UTF-8, and checks
 * that charLength never counts past the end of the string.
 */
#include "app/config/encoding.h"

#include <gtest/gtest.h>

namespace velnora {
namespace {

// One table row: a byte, its encoding, whether it should be a lead byte and how many trailing
// bytes it should announce.
struct LeadCase {
    uint8_t byte;
    ENCODING encoding;
    bool lead;
    int trailing;
};

TEST(Encoding, LeadByteTable)
{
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
        // Starting at -1 makes a call that never sets trailing fail the second check, since every
        // row expects 0 or more.
        int trailing = -1;
        EXPECT_EQ(isLeadByte(c.byte, c.encoding, trailing), c.lead) << std::hex << int(c.byte) << " enc " << c.encoding;
        EXPECT_EQ(trailing, c.trailing) << std::hex << int(c.byte) << " enc " << c.encoding;
    }
}

TEST(Encoding, CharLengthStopsAtTheEnd)
{
    EXPECT_EQ(charLength("\xE3\x81\x82x", 0, ENCODING_UTF8), 3u);
    // A three-byte UTF-8 lead with only one trailing byte present gives 2, the bytes that are
    // left.
    EXPECT_EQ(charLength("\xE3\x81", 0, ENCODING_UTF8), 2u);
    EXPECT_EQ(charLength("\x82\xA0", 0, ENCODING_SJIS), 2u);
    // An offset at the end of the string gives 0.
    EXPECT_EQ(charLength("a", 1, ENCODING_SJIS), 0u);
}

} // namespace
} // namespace velnora
