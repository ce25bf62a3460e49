// A slot's bytes. Its keys interleave the engine's, the message flow's, the
// stage's and the sound's parts in one fixed order, which players' old
// saves rely on.
#include "game_run.h"
#include "save/file/save_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace velnora::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(VELNORA_TEST_SOURCE_DIR) / "slot_layout";

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The keyed contents of a slot file, whatever the compressor made of them.
std::string payload(const std::string& bytes)
{
    std::optional<CSaveFile> file = decodeSaveFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return file ? std::string(file->data.begin(), file->data.end()) : std::string();
}

// Where two payloads first differ, for the failure message.
size_t firstDifference(const std::string& a, const std::string& b)
{
    return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

// The fixture game: it sets up every part of a slot and saves a.dat and then
// b.dat inside a call; run again in the same save folder, it loads a.dat
// and goes on to save b.dat once more.
CGameRun playFixture(const fs::path& save)
{
    CGameSetup setup;
    setup.files = { { "main.iet", readFile(kFixture / "main.iet") },
                    { "system.ini", readFile(kFixture / "system.ini") } };
    setup.frames = 60;
    setup.saveDirectoryOption = false;
    setup.extraArguments = { "--save-dir=" + save.string() };
    return runGame(setup);
}

// expected/a.dat is what an earlier build wrote for the fixture game.
TEST(SlotBytes, ASlotIsWrittenAsEarlierBuildsWroteIt)
{
    CTempDir save;
    const CGameRun run = playFixture(save.path());
    const std::string expected = payload(readFile(kFixture / "expected" / "a.dat"));
    const std::string actual = payload(save.read("a.dat"));
    ASSERT_FALSE(expected.empty());
    ASSERT_FALSE(actual.empty()) << run.log;
    EXPECT_TRUE(expected == actual) << "sizes " << expected.size() << " and " << actual.size()
                                    << ", first difference at byte " << firstDifference(expected, actual);
}

// Everything a load puts back is what the save took: saving again at the
// same place gives the same slot.
TEST(SlotBytes, ALoadedSlotSavedAgainInPlaceIsTheSameSlot)
{
    CTempDir save;
    const CGameRun first = playFixture(save.path());
    const std::string saved = payload(save.read("b.dat"));
    ASSERT_FALSE(saved.empty()) << first.log;
    const CGameRun second = playFixture(save.path());
    ASSERT_EQ("1", second.var("g.loads")) << second.log;
    const std::string again = payload(save.read("b.dat"));
    EXPECT_TRUE(saved == again) << "sizes " << saved.size() << " and " << again.size()
                                << ", first difference at byte " << firstDifference(saved, again);
}

} // namespace
} // namespace velnora::test
