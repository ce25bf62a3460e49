// Games packed with another index sequence open when the launcher is given
// it; without it the archive reads as broken, as any unusable archive does.
#include "fs/pack_format.h"
#include "pack/writer/pack_writer.h"
#include "support/game_run.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

// Twenty bytes written as forty hex digits.
constexpr const char* kKey = "00112233445566778899AABBCCDDEEFF01234567";

// Builds an archive whose index is scrambled with kKey; "" means the build failed, which the
// ASSERT_FALSE below catches.
std::string archiveWithKey(int version)
{
    const std::string script = "[var name=opened data=1]\n[exit]\n";
    const auto bytes = buildPackArchive({ { "main.iet", script } }, version, 0, *parsePackIndexKey(kKey));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(ArchiveKey, ScrambledIndexesOpenOnlyWithTheirKey)
{
    // Each listed archive version is built and opened both with the key and without it.
    for (int version : { 3, 5, 7, 9 }) {
        SCOPED_TRACE(version);
        const std::string archive = archiveWithKey(version);
        ASSERT_FALSE(archive.empty());
        const CGameRun keyed = runGame({ .files = { { "root.pfs", archive } },
                                         .frames = 5,
                                         .extraArguments = { std::string("--archive-key=") + kKey } });
        EXPECT_EQ(keyed.var("opened"), "1");
        // Without --archive-key the game must not start, so "opened" is never set.
        const CGameRun plain = runGame({ .files = { { "root.pfs", archive } }, .frames = 5 });
        EXPECT_FALSE(plain.has("opened")) << "our own sequence must not read it";
    }
}

TEST(ArchiveKey, KeysAreFortyHexDigits)
{
    struct CCase {
        const char* text;
        bool valid;
    };
    const CCase cases[] = {
        { kKey, true },
        { "00112233445566778899aabbccddeeff01234567", true },
        { "00112233445566778899AABBCCDDEEFF0123456", false },   // 39 digits
        { "00112233445566778899AABBCCDDEEFF012345678", false }, // 41 digits
        { "00112233445566778899AABBCCDDEEFF0123456G", false },
        { "", false },
    };
    for (const CCase& c : cases)
        EXPECT_EQ(parsePackIndexKey(c.text).has_value(), c.valid) << c.text;
    // Byte 10 comes from digits 20 and 21 of kKey, "AA", which shows the digits are read in pairs
    // from the left.
    EXPECT_EQ((*parsePackIndexKey(kKey))[10], 0xAA);
}

} // namespace
} // namespace velnora::test
