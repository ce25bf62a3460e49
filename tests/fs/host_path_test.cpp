#include "fs/host_path.h"

#include <gtest/gtest.h>

namespace velnora {
namespace {

// "表" in Shift-JIS is 0x95 0x5C: its trail byte is the backslash's code.
TEST(HostPath, SlashedPathTurnsSeparatorsOnlyInTheNamesEncoding)
{
    const struct {
        const char* name;
        ENCODING encoding;
        const char* expected;
    } cases[] = {
        { "/home/p/game\\slot1.dat", ENCODING_UTF8, "/home/p/game/slot1.dat" },
        { "save\\\x95\x5c\\a.dat", ENCODING_SJIS, "save/\x95\x5c/a.dat" },
        { "save/\xe8\xa1\xa8\\a.dat", ENCODING_UTF8, "save/\xe8\xa1\xa8/a.dat" },
        { "", ENCODING_SJIS, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(slashedPath(c.name, c.encoding), c.expected) << c.name;
}

} // namespace
} // namespace velnora
