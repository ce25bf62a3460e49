// Save files are replaced whole: a failed write leaves the old file, and a
// process killed at any moment of a save leaves a file that loads as one of
// the states it saved.
#include "fs/file_system.h"
#include "os/durable_file.h"
#include "save/file/save_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velnora {
namespace {

std::vector<uint8_t> bytesOf(const std::string& text) { return { text.begin(), text.end() }; }

TEST(DurableWrite, ReplacesTheFileAndMakesMissingFolders)
{
    test::CTempDir dir;
    const std::string name = dir.str() + "/slots/a/one.dat";
    const std::vector<uint8_t> first = bytesOf("first"), second = bytesOf("second, longer");
    ASSERT_FALSE(writeFileDurably(name, first.data(), first.size(), ENCODING_UTF8));
    ASSERT_FALSE(writeFileDurably(name, second.data(), second.size(), ENCODING_UTF8));
    EXPECT_EQ("second, longer", dir.read("slots/a/one.dat"));
    EXPECT_FALSE(std::filesystem::exists(os::durableTemporaryName(name)));
}

TEST(DurableWrite, AFileThatCannotBeWrittenLeavesTheOldOne)
{
    test::CTempDir dir;
    const std::string name = dir.str() + "/save/slot.dat";
    const std::vector<uint8_t> old = bytesOf("old"), fresh = bytesOf("new");
    ASSERT_FALSE(writeFileDurably(name, old.data(), old.size(), ENCODING_UTF8));
    // A folder where the temporary file would go fails the write even for root.
    std::filesystem::create_directories(os::durableTemporaryName(name) + "/in-the-way");
    EXPECT_TRUE(writeFileDurably(name, fresh.data(), fresh.size(), ENCODING_UTF8));
    EXPECT_EQ("old", dir.read("save/slot.dat"));
}

// One of a few states of very different sizes, so that kills land in the
// middle of writing, flushing and renaming.
std::vector<uint8_t> state(int index)
{
    std::mt19937 random(static_cast<unsigned>(index));
    std::vector<uint8_t> data(static_cast<size_t>(1000 + index * 150000));
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(random() % 7); // compressible, but not to nothing
    data[0] = static_cast<uint8_t>(index);
    return encodeSaveFile(SAVE_KIND_SLOT, data.data(), data.size());
}

TEST(DurableWrite, AProcessKilledWhileSavingLeavesOneWholeState)
{
    constexpr int kStates = 3;
    std::vector<std::vector<uint8_t>> states;
    for (int i = 0; i < kStates; ++i)
        states.push_back(state(i));
    test::CTempDir dir;
    const std::string name = dir.str() + "/slot.dat";
    ASSERT_FALSE(writeFileDurably(name, states[0].data(), states[0].size(), ENCODING_UTF8));

    std::mt19937 random(20261213);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = round;; ++i) {
                const std::vector<uint8_t>& bytes = states[static_cast<size_t>(i % kStates)];
                (void)writeFileDurably(name, bytes.data(), bytes.size(), ENCODING_UTF8);
            }
        }
        ::usleep(static_cast<useconds_t>(random() % 30000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const std::string bytes = dir.read("slot.dat");
        std::optional<CSaveFile> file
            = decodeSaveFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_TRUE(file) << "round " << round;
        const std::vector<uint8_t> reencoded = encodeSaveFile(SAVE_KIND_SLOT, file->data.data(), file->data.size());
        ASSERT_EQ(states[file->data[0]], reencoded) << "round " << round;
    }
}

} // namespace
} // namespace velnora
