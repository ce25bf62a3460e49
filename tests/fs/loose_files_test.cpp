/*
 * Tests how engine names reach loose files on disk: letter case folded against folder listings,
 * backslash or slash as separator, Shift-JIS names stored as UTF-8 on disk, and the file helpers.
 * It also tests how CFileName splits a path. The CFsTest fixture supplies a scratch folder
 * (m_dir), the file system (m_files) and readAll, which the cases expect to yield "<fail>" when
 * nothing is found. Several helpers report success as false or zero, as the paired checks on disk
 * show.
 */
#include "fs_fixture.h"

#include "fs/file_name.h"
#include "fs/file_system.h"

#include <filesystem>

namespace velnora::test {
namespace {

using CLooseFileTest = CFsTest;

TEST_F(CLooseFileTest, NamesMatchLooseFilesInAnyLetterCase)
{
    // Two files in one folder differ only in case. "Sky.PNG" sorts first because 'S' (0x53) is
    // smaller than 's' (0x73).
    m_dir.write("Data/BG/Sky.PNG", "sky");
    m_dir.write("Data/BG/sky.png", "exact");
    m_dir.write("readme.TXT", "readme");
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        { "data\\bg\\SKY.png", "sky" }, // both fold; the smaller name in byte order wins
        { "Data/BG/Sky.PNG", "sky" },     // an exact name wins over a folded one
        { "DATA/bg/sky.png", "exact" },
        { "README.txt", "readme" },
        { "data/bg/missing.png", "<fail>" },
        { "nodir/sky.png", "<fail>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(readAll(c.name), c.expected) << c.name;
}

TEST_F(CLooseFileTest, FilesAddedAfterAListingAreFound)
{
    m_dir.write("Data/a.txt", "a");
    // This first lookup makes the folder listing exist before the later writes and renames, which
    // must still be seen.
    EXPECT_EQ(readAll("data/a.txt"), "a");
    EXPECT_EQ(readAll("data/B.txt"), "<fail>");
    m_dir.write("Data/b.txt", "b"); // same folder, possibly within the same clock tick
    EXPECT_EQ(readAll("data/B.txt"), "b");
    std::filesystem::rename(m_dir.path() / "Data" / "b.txt", m_dir.path() / "Data" / "C.TXT");
    // After the rename, the old name no longer matches even with case folded, and "c.txt" reaches
    // "C.TXT".
    EXPECT_EQ(readAll("data/b.txt"), "<fail>");
    EXPECT_EQ(readAll("data/c.txt"), "b");
}

TEST_F(CLooseFileTest, DirectoriesDoNotOpenAsFiles)
{
    std::filesystem::create_directories(m_dir.path() / "folder");
    CFile file(m_files);
    // open returning true is failure here, in the same convention where ASSERT_FALSE(open) means
    // opened.
    EXPECT_TRUE(file.open("folder"));
}

TEST_F(CLooseFileTest, ShiftJisNamesUseTheUtf8FileSystem)
{
    // "表" is 95 5C in Shift-JIS: its trail byte is a backslash.
    const std::string hyou = "\x95\x5c";
    const std::string hyouUtf8 = "\xe8\xa1\xa8";
    // From here on, names given to m_files are read as Shift-JIS.
    m_files->setEncoding(ENCODING_SJIS);
    std::FILE* stream = nullptr;
    // The trail byte 0x5C of 表 must not split the name. Only the lone backslash separates, so one
    // folder and one file inside it are made, both named in UTF-8 on disk.
    ASSERT_FALSE(createPathFile(hyou + "\\" + hyou + ".txt", &stream, ENCODING_SJIS));
    std::fputs("sjis", stream);
    std::fclose(stream);
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.path() / hyouUtf8));
    EXPECT_EQ(m_dir.read(hyouUtf8 + "/" + hyouUtf8 + ".txt"), "sjis");
    EXPECT_EQ(readAll(hyou + "\\" + hyou + ".txt"), "sjis");
    EXPECT_EQ(readAll(hyou + "/" + hyou + ".TXT"), "sjis");
    CFile utf8(m_files);
    utf8.setEncoding(ENCODING_UTF8);
    // A file set to UTF-8 opens the same file by its UTF-8 name. false means success.
    EXPECT_FALSE(utf8.open(hyouUtf8 + "/" + hyouUtf8 + ".txt"));
    EXPECT_NE(fileTime(m_files->looseNames(), hyou + "\\" + hyou + ".txt", ENCODING_SJIS), 0);
    // false is success, as the existence check after it confirms.
    EXPECT_FALSE(removeFile(m_files->looseNames(), hyou + "\\" + hyou + ".txt", ENCODING_SJIS));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / hyouUtf8 / (hyouUtf8 + ".txt")));
}

TEST_F(CLooseFileTest, ShiftJisEntryNamesInArchives)
{
    const std::string name = "\x83\x65\x83\x58\x83\x67.txt"; // "テスト.txt"
    writeArchive("root.pfs", { { name, "entry" } });
    setPackPath("root.pfs");
    m_files->setEncoding(ENCODING_SJIS);
    EXPECT_EQ(readAll(name), "entry");
}

TEST_F(CLooseFileTest, FileSystemOperations)
{
    ASSERT_FALSE(createPathFile("save/deep/er/file.dat", nullptr, ENCODING_UTF8));
    EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "save" / "deep" / "er" / "file.dat"));
    ASSERT_FALSE(createPathFile("save\\deep\\other.dat", nullptr, ENCODING_UTF8)); // existing folders are fine
    int64_t time = fileTime(m_files->looseNames(), "save/deep/other.dat", ENCODING_UTF8);
    // A missing file has time 0, which is also what the next check expects.
    EXPECT_GT(time, 1'600'000'000);
    std::tm local = localCalendarTime(time);
    EXPECT_GE(local.tm_year, 120);
    EXPECT_EQ(fileTime(m_files->looseNames(), "save/none.dat", ENCODING_UTF8), 0);
    EXPECT_FALSE(removeFile(m_files->looseNames(), "save/deep/other.dat", ENCODING_UTF8));
    // Removing the same file a second time fails because it is already gone.
    EXPECT_TRUE(removeFile(m_files->looseNames(), "save/deep/other.dat", ENCODING_UTF8));
    // "SAVE" reaches the folder "save" by case folding. Later relative names resolve from it, so
    // "deep/er/file.dat" reads the empty file made above.
    EXPECT_FALSE(setCurrentDirectory(m_files->looseNames(), "SAVE", ENCODING_UTF8));
    EXPECT_EQ(readAll("deep/er/file.dat"), "");
    EXPECT_TRUE(setCurrentDirectory(m_files->looseNames(), "nowhere", ENCODING_UTF8));
    // Creation fails because file.dat is a file and cannot hold "below".
    EXPECT_TRUE(createPathFile("deep/er/file.dat/below", nullptr, ENCODING_UTF8)); // a file is in the way
}

// The directory drops the last separator, and the extension comes only from the last name part, so
// "a.b\\noext" has none. The separator is a backslash unless another is passed.
TEST(CFileName, SplitsAtTheLastSeparatorAndFullStop)
{
    const struct {
        const char* path;
        const char* directory;
        const char* stem;
        const char* extension;
        const char* withoutExtension;
    } cases[] = {
        { "bg\\sky.png", "bg", "sky", "png", "bg\\sky" },
        { "a.b\\c\\d.tar.gz", "a.b\\c", "d.tar", "gz", "a.b\\c\\d.tar" },
        { "a.b\\noext", "a.b", "noext", "", "a.b\\noext" },
        { "plain.txt", "", "plain", "txt", "plain" },
        { "dir\\", "dir", "", "", "dir\\" },
        { "", "", "", "", "" },
    };
    for (const auto& c : cases) {
        CFileName name(c.path);
        EXPECT_EQ(name.directory(), c.directory) << c.path;
        EXPECT_EQ(name.stem(), c.stem) << c.path;
        EXPECT_EQ(name.extension(), c.extension) << c.path;
        EXPECT_EQ(name.pathWithoutExtension(), c.withoutExtension) << c.path;
        EXPECT_EQ(name.path(), c.path);
    }
    EXPECT_EQ(CFileName("x/y.z", '/').directoryWithSeparator(), "x/");
    EXPECT_EQ(CFileName("y.z").directoryWithSeparator(), "");
}

} // namespace
} // namespace velnora::test
