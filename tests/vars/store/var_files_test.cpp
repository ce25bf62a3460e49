/*
 * Exercises the file-related var systems and the file tag against an in-memory game file set, a
 * temporary folder on disk and a fixed clock. CRC, existence and update time queries store their
 * result in a variable, while copy, delete and clear_cache act on disk or on the game files and
 * report errors through the recording reporter. The last test swaps in CPackGameFiles to read
 * loose files from disk.
 */
#include "fakes.h"

#include "support/temp_dir.h"
#include "vars/file_tag.h"
#include "vars/pack_game_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace velnora {
namespace {

namespace fs = std::filesystem;

class VarFilesTest : public ::testing::Test, public test::CVarFixture {
protected:
    // The save data setting points into the temporary folder, so save=1 lookups and update times
    // resolve under temp/save.
    VarFilesTest()
    {
        context.gameFiles = &files;
        context.clock = &clock;
        settings.setString(SETTING_SAVE_DATA_PATH, (temp.path() / "save").string());
    }
    // Runs a file block with the given parameters against the shared context, as run does for var
    // blocks.
    void file(CScriptBlock::PARAMS parameters) { fileTag(CScriptBlock("file", std::move(parameters), 1), context); }

    test::CTempDir temp;
    test::CMemoryGameFiles files;
    test::CFixedClock clock;
};

TEST_F(VarFilesTest, FileCrc)
{
    files.files["digits.txt"] = "123456789";
    // Default output is eight lowercase hex digits. caps switches to uppercase, and zerox adds a
    // 0x prefix unless its value is 0, even when it is empty. The digits 1 to 9 give the usual
    // CRC-32 check value.
    const struct {
        CScriptBlock::PARAMS extra;
        const char* result;
    } cases[] = {
        {{}, "cbf43926"},
        {{{"zerox", "1"}, {"caps", "1"}}, "0xCBF43926"},
        {{{"zerox", "0"}, {"caps", "1"}}, "CBF43926"},
        {{{"zerox", ""}}, "0xcbf43926"},
    };
    for (const auto& c : cases) {
        CScriptBlock::PARAMS parameters = c.extra;
        parameters["name"] = "crc";
        parameters["system"] = "file_crc";
        parameters["file"] = "digits.txt";
        run(parameters);
        EXPECT_EQ(variables.getString("crc"), c.result);
    }
    files.files["zero.bin"] = std::string(1, '\0');
    run({{"name", "crc"}, {"system", "file_crc"}, {"file", "zero.bin"}});
    EXPECT_EQ(variables.getString("crc"), "d202ef8d");
    // Over 3 MiB of data spans several read blocks, and the result still has eight digits.
    files.files["big.bin"] = std::string(3 * 1048576 + 5, 'x'); // several blocks
    run({{"name", "big"}, {"system", "file_crc"}, {"file", "big.bin"}});
    EXPECT_EQ(variables.getString("big").size(), 8u);
    run({{"name", "crc"}, {"system", "file_crc"}, {"file", "missing"}});
    // A missing file leaves crc reading empty.
    EXPECT_EQ(variables.getString("crc"), "");
}

TEST_F(VarFilesTest, FileExists)
{
    files.files["image.png"] = "x";
    temp.write("save/slot1.dat", "s");
    // Without save the name is looked up among game files; save=1 looks only in the save folder,
    // and save=0 behaves like no flag.
    const struct {
        CScriptBlock::PARAMS parameters;
        int32_t result;
    } cases[] = {
        {{{"file", "image.png"}}, 1},
        {{{"file", "slot1.dat"}}, 0},
        {{{"file", "slot1.dat"}, {"save", "1"}}, 1},
        {{{"file", "image.png"}, {"save", "1"}}, 0},
        {{{"file", "image.png"}, {"save", "0"}}, 1},
        {{{"file", ""}, {"save", "1"}}, 0}, // the folder itself is no file
    };
    for (const auto& c : cases) {
        CScriptBlock::PARAMS parameters = c.parameters;
        parameters["name"] = "e";
        parameters["system"] = "file_exists";
        run(parameters);
        EXPECT_EQ(variables.getInt("e"), c.result) << parameters["file"] << " save " << parameters["save"];
        // The shorter spelling must behave the same; resetting e to -1 first shows the second run
        // stores its own result.
        parameters["system"] = "file_exist";
        variables.setInt("e", -1);
        run(parameters);
        EXPECT_EQ(variables.getInt("e"), c.result);
    }
}

TEST_F(VarFilesTest, FileUpdateTime)
{
    const fs::path path = temp.write("save/slot1.dat", "s");
    // 3 June 2019, 04:05:06 UTC; the fake clock's local zone is UTC.
    const auto stamp = std::chrono::sys_seconds(std::chrono::seconds(1559534706));
    fs::last_write_time(path, std::chrono::file_clock::from_sys(stamp));
    run({{"name", "t"}, {"system", "file_update_time"}, {"file", "slot1.dat"}, {"format", "yy-M-d"}});
    EXPECT_EQ(variables.getString("t"), "19-6-3");
    run({{"name", "t"}, {"system", "file_update_time"}, {"file", "slot1.dat"}});
    EXPECT_EQ(variables.getString("t"), "2019/06/03 04:05:06");
    // For a missing file the noexist text is stored instead of a time.
    run({{"name", "t"}, {"system", "file_update_time"}, {"file", "slot2.dat"}, {"noexist", "----"}});
    EXPECT_EQ(variables.getString("t"), "----");
}

TEST_F(VarFilesTest, CopyExtractsAGameFileAndCreatesFolders)
{
    files.files["data/voice.ogg"] = "OggS-bytes";
    test::CCurrentDir here(temp.path());
    // Backslashes in the destination act as folder separators, missing folders are created, and no
    // .copying file is left beside the result.
    file({{"command", "copy"}, {"src", "data/voice.ogg"}, {"dst", "out\\sub\\voice.ogg"}});
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_EQ(temp.read("out/sub/voice.ogg"), "OggS-bytes");
    EXPECT_FALSE(fs::exists(temp.path() / "out/sub/voice.ogg.copying"));
}

TEST_F(VarFilesTest, CopyErrorsKeepTheOldFile)
{
    // A missing source, a file standing where a folder is needed, and a folder as the destination
    // each report exactly one message; none of them touches keep.txt or leaves a .copying file.
    test::CCurrentDir here(temp.path());
    temp.write("keep.txt", "old");
    file({{"command", "copy"}, {"src", "missing"}, {"dst", "keep.txt"}});
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].second, "ファイルが見つかりません。");

    files.files["new.txt"] = "new";
    temp.write("blocker", "a file where a folder should be");
    reporter.messages.clear();
    file({{"command", "copy"}, {"src", "new.txt"}, {"dst", "blocker/inside.txt"}});
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].second, "書き込み先ファイルが作成できません。");

    fs::create_directories(temp.path() / "adir");
    reporter.messages.clear();
    file({{"command", "copy"}, {"src", "new.txt"}, {"dst", "adir"}});
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_TRUE(fs::is_directory(temp.path() / "adir"));
    EXPECT_FALSE(fs::exists(temp.path() / "adir.copying"));
    EXPECT_EQ(temp.read("keep.txt"), "old");
}

TEST_F(VarFilesTest, DeleteAndClearCache)
{
    test::CCurrentDir here(temp.path());
    temp.write("gone.txt", "x");
    file({{"command", "delete"}, {"target", "gone.txt"}});
    EXPECT_FALSE(fs::exists(temp.path() / "gone.txt"));
    file({{"command", "delete"}, {"target", "gone.txt"}}); // silent
    fs::create_directories(temp.path() / "folder");
    // delete leaves a folder in place.
    file({{"command", "delete"}, {"target", "folder"}});
    EXPECT_TRUE(fs::exists(temp.path() / "folder"));
    // clear_cache reaches clearCaches on the game files exactly once, and an unknown command
    // reports nothing.
    file({{"command", "clear_cache"}});
    EXPECT_EQ(files.cleared, 1);
    file({{"command", "unknown"}});
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(VarFilesTest, EngineGameFilesReadLooseFiles)
{
    test::CCurrentDir here(temp.path());
    temp.write("data/digits.txt", "123456789");
    // CPackGameFiles, built over the context's file context, serves the files written under temp
    // and accepts backslash paths, and every call below completes without a report.
    CPackGameFiles gameFiles(context.files);
    context.gameFiles = &gameFiles;
    run({{"name", "crc"}, {"system", "file_crc"}, {"file", "data\\digits.txt"}});
    EXPECT_EQ(variables.getString("crc"), "cbf43926");
    run({{"name", "e"}, {"system", "file_exists"}, {"file", "data/none.txt"}});
    EXPECT_EQ(variables.getInt("e"), 0);
    file({{"command", "copy"}, {"src", "data/digits.txt"}, {"dst", "copy/digits.txt"}});
    EXPECT_EQ(temp.read("copy/digits.txt"), "123456789");
    file({{"command", "clear_cache"}});
    EXPECT_TRUE(reporter.messages.empty());
}

} // namespace
} // namespace velnora
