/*
 * Tests name lookup through pack archives: loose files before archives, numbered patch archives,
 * folder archives, remembered misses, ':' alias names, deciphering by position, seeking within an
 * entry, and cloning. The CFsTest fixture writes the archives (writeArchive), sets the main one
 * (setPackPath) and reads names through readAll. An open that returns false has succeeded.
 * clearArchiveCaches must be called before archives that changed on disk are seen.
 */
#include "fs_fixture.h"

#include "fs/file_factory.h"
#include "fs/pack_format.h"

#include <filesystem>

namespace velnora::test {
namespace {

using CPackFileTest = CFsTest;

TEST_F(CPackFileTest, LooseFileWinsOverTheArchive)
{
    // "a.txt" exists both loose and archived, while "b.txt" exists only in the archive.
    writeArchive("root.pfs", { { "a.txt", "archived" }, { "b.txt", "only archived" } });
    setPackPath("root.pfs");
    m_dir.write("a.txt", "loose");
    EXPECT_EQ(readAll("a.txt"), "loose");
    EXPECT_EQ(readAll("b.txt"), "only archived");
    CPackFile file(m_files);
    ASSERT_FALSE(file.open("b.txt"));
    EXPECT_EQ(file.archiveName(), "root.pfs");
    EXPECT_EQ(file.path(), "b.txt");
    ASSERT_FALSE(file.open("a.txt"));
    // A file served from disk has no archive name, and its size of 5 is the length of "loose".
    EXPECT_EQ(file.archiveName(), "");
    EXPECT_EQ(file.fileInfo().size, 5u);
}

TEST_F(CPackFileTest, SlashesAndBackslashesNameTheSameEntryButCaseMatters)
{
    // Separators are unified, but unlike loose files, entry names are compared case-sensitively.
    writeArchive("root.pfs", { { "bg\\Sky.png", "sky" } });
    setPackPath("root.pfs");
    EXPECT_EQ(readAll("bg\\Sky.png"), "sky");
    EXPECT_EQ(readAll("bg/Sky.png"), "sky");
    EXPECT_EQ(readAll("bg/sky.png"), "<fail>");
}

TEST_F(CPackFileTest, LaterPatchesOverrideAndGapsAreSkipped)
{
    writeArchive("root.pfs", { { "a", "main" }, { "b", "main" }, { "c", "main" } });
    // Patch .001 is missing: the gap does not stop the search, and a higher patch number overrides
    // a lower one.
    writeArchive("root.pfs.000", { { "a", "patch0" }, { "b", "patch0" } }, 9);
    writeArchive("root.pfs.002", { { "a", "patch2" }, { "new", "patch2" } }, 0);
    setPackPath("root.pfs");
    // "a" is in all three archives and comes from .002. "b" comes from .000, and "c" only exists
    // in the main archive.
    EXPECT_EQ(readAll("a"), "patch2");
    EXPECT_EQ(readAll("b"), "patch0");
    EXPECT_EQ(readAll("c"), "main");
    EXPECT_EQ(readAll("new"), "patch2");
    CPackFile file(m_files);
    ASSERT_FALSE(file.open("b"));
    EXPECT_EQ(file.archiveName(), "root.pfs.000"); // deciphered with the patch's own key
    std::vector<std::string> names;
    // Listing by the main name merges the patches' names in sorted order, with "a" listed once.
    ASSERT_FALSE(file.listArchive("root.pfs", names));
    EXPECT_EQ(names, (std::vector<std::string> { "a", "b", "c", "new" }));
}

// An absolute pack path looks at its folder once for patches: names in
// another letter case still count, and a patch written later is seen.
TEST_F(CPackFileTest, PatchesOfAnAbsolutePackPathAreFoundInAnyCase)
{
    writeArchive("root.pfs", { { "a", "main" }, { "b", "main" } });
    writeArchive("ROOT.PFS.004", { { "a", "patch4" } }, 0);
    setPackPath((m_dir.path() / "root.pfs").string());
    EXPECT_EQ(readAll("a"), "patch4");
    EXPECT_EQ(readAll("b"), "main");

    // The caches are cleared so that the removal of the upper-case patch is noticed.
    clearArchiveCaches();
    std::filesystem::remove(m_dir.path() / "ROOT.PFS.004");
    EXPECT_EQ(readAll("a"), "main");
    writeArchive("root.pfs.007", { { "b", "patch7" } }, 8);
    clearArchiveCaches();
    EXPECT_EQ(readAll("b"), "patch7");
}

// A name's leading folder part names an archive. "se\\click.wav" is found in se.pfs, and
// "data/voice/ch1/v.ogg" in the archive file data/voice, which has no extension.
TEST_F(CPackFileTest, FolderArchivesAreMountedOnFirstUse)
{
    writeArchive("se.pfs", { { "click.wav", "click" } });
    writeArchive("data\\voice", { { "ch1\\v.ogg", "voice" } }, 3);
    std::filesystem::create_directories(m_dir.path() / "data");
    // The archive is written under a flat name and then moved into the data folder.
    std::filesystem::rename(m_dir.path() / "data\\voice", m_dir.path() / "data" / "voice");
    EXPECT_EQ(readAll("se\\click.wav"), "click");
    EXPECT_EQ(readAll("se/click.wav"), "click");
    EXPECT_EQ(readAll("data/voice/ch1/v.ogg"), "voice");
    EXPECT_EQ(readAll("se\\missing.wav"), "<fail>");
    EXPECT_EQ(readAll("click.wav"), "<fail>"); // no separator: folder archives are not searched
}

TEST_F(CPackFileTest, MissesAreRememberedUntilTheCachesAreCleared)
{
    // This miss is remembered, so the archive written next is not seen until the caches are
    // cleared.
    EXPECT_EQ(readAll("se\\click.wav"), "<fail>");
    writeArchive("se.pfs", { { "click.wav", "click" } });
    EXPECT_EQ(readAll("se\\click.wav"), "<fail>");
    m_dir.write("se/click.wav", "loose"); // loose files are always looked at first
    EXPECT_EQ(readAll("se\\click.wav"), "loose");
    // With the loose copy gone, the read after clearing must come from the archive.
    std::filesystem::remove_all(m_dir.path() / "se");
    clearArchiveCaches();
    EXPECT_EQ(readAll("se\\click.wav"), "click");
}

TEST_F(CPackFileTest, AliasNames)
{
    m_dir.write("saves/sub/x.dat", "x");
    struct SCase {
        const char* name;
        const char* expected;
    } cases[] = {
        { ":save/sub/x.dat", "<fail>" }, // not registered yet
    };
    for (const auto& c : cases)
        EXPECT_EQ(readAll(c.name), c.expected) << c.name;
    // Names starting with ':' go through an alias. Here "save" maps to the folder "saves".
    alias("save", "saves");
    // An empty alias name, a bare ':' and an unregistered alias all fail.
    const SCase after[] = {
        { ":save/sub/x.dat", "x" },
        { ":save\\sub\\x.dat", "x" },
        { ":/sub/x.dat", "<fail>" },
        { ":", "<fail>" },
        { ":other/x.dat", "<fail>" },
    };
    for (const auto& c : after)
        EXPECT_EQ(readAll(c.name), c.expected) << c.name;
    // Setting the target to an empty string makes the alias stop resolving.
    setMagicPath("save", "");
    EXPECT_EQ(readAll(":save/sub/x.dat"), "<fail>");
}

TEST_F(CPackFileTest, DecipheringDependsOnTheEntryPosition)
{
    std::string plain;
    // The values i * 7 give 64 distinct bytes, so a wrong deciphering offset would show in the
    // compared bytes.
    for (int i = 0; i < 64; ++i)
        plain += static_cast<char>(i * 7);
    // "pad" places "e" at a nonzero offset in the archive, while positions inside "e" start from
    // 0.
    auto archive = buildPackArchive({ { "pad", "0123456789" }, { "e", plain } }, 8);
    ASSERT_TRUE(archive);
    m_dir.write("root.pfs", std::string(archive->begin(), archive->end()));
    setPackPath("root.pfs");

    CPackFile file(m_files);
    ASSERT_FALSE(file.open("e"));
    ASSERT_EQ(file.seek(25, CFile::ORIGIN_START), 0);
    char got[10];
    // A read that starts mid-entry still yields the plain bytes.
    ASSERT_EQ(file.read(got, 10), 10u);
    EXPECT_EQ(std::string(got, 10), plain.substr(25, 10));

    // The stored bytes are the plain ones XORed from key byte 5 at entry position 25.
    uint32_t offset = file.fileInfo().offset;
    std::string stored(archive->begin() + offset + 25, archive->begin() + offset + 35);
    // Raw mode returns the bytes as stored, without deciphering.
    file.setRawMode(true);
    ASSERT_EQ(file.seek(25, CFile::ORIGIN_START), 0);
    ASSERT_EQ(file.read(got, 10), 10u);
    EXPECT_EQ(std::string(got, 10), stored);
    EXPECT_NE(stored, plain.substr(25, 10));
}

TEST_F(CPackFileTest, SeeksStayInsideTheEntry)
{
    // "a" and "c" flank "b", so a read that escaped b's bounds would show their bytes.
    writeArchive("root.pfs", { { "a", "AAAA" }, { "b", "0123456789" }, { "c", "CCCC" } }, 2);
    setPackPath("root.pfs");
    CPackFile file(m_files);
    ASSERT_FALSE(file.open("b"));
    EXPECT_EQ(file.size(), 10);
    EXPECT_EQ(file.tell(), 0);
    // seek returns 0 on success and -1 on failure. A failed relative seek leaves the position
    // where it was.
    EXPECT_EQ(file.seek(4, CFile::ORIGIN_CURRENT), 0);
    EXPECT_EQ(file.tell(), 4);
    EXPECT_EQ(file.seek(-5, CFile::ORIGIN_CURRENT), -1); // would leave the entry before its start
    EXPECT_EQ(file.tell(), 4);
    EXPECT_EQ(file.seek(7, CFile::ORIGIN_CURRENT), -1); // past its end
    EXPECT_EQ(file.tell(), 4);
    EXPECT_EQ(file.seek(6, CFile::ORIGIN_CURRENT), 0); // exactly at the end
    EXPECT_EQ(file.tell(), 10);
    char c;
    EXPECT_EQ(file.read(&c, 1), 0u); // never reads into the next entry
    EXPECT_EQ(file.seek(-3, CFile::ORIGIN_END), 0);
    char tail[8];
    EXPECT_EQ(file.read(tail, 8), 3u);
    EXPECT_EQ(std::string(tail, 3), "789");
    EXPECT_EQ(file.seek(-1, CFile::ORIGIN_START), 0); // absolute seeks may leave; tell says so
    EXPECT_EQ(file.tell(), -1);
    EXPECT_EQ(file.read(tail, 8), 0u);
    EXPECT_EQ(file.close(), 0);
    // A second close fails, and the closed file refuses tell and seek.
    EXPECT_EQ(file.close(), -1);
    EXPECT_EQ(file.tell(), -1);
    EXPECT_EQ(file.seek(0, CFile::ORIGIN_START), -1);
}

TEST_F(CPackFileTest, CloneWithCopySharesTheStream)
{
    writeArchive("root.pfs", { { "a", "abcdef" } }, 4);
    setPackPath("root.pfs");
    CVelnoraPackFileFactory factory(m_files);
    std::shared_ptr<CFile> file = factory.create();
    ASSERT_NE(dynamic_cast<CVelnoraPackFile*>(file.get()), nullptr);
    ASSERT_FALSE(file->open("a"));
    char c;
    file->read(&c, 1);
    // clone(true) shares the open stream and its position. The copy reads 'b' after the original
    // read 'a', and the original's tell then reports 2.
    std::shared_ptr<CFile> copy = file->clone(true);
    EXPECT_EQ(copy->path(), "a");
    copy->read(&c, 1);
    EXPECT_EQ(c, 'b');
    EXPECT_EQ(file->tell(), 2);
    EXPECT_EQ(file->close(), 0); // the copy keeps the stream
    ASSERT_EQ(copy->read(&c, 1), 1u);
    EXPECT_EQ(c, 'c');
    // clone(false) makes an unopened file of the same type, so its tell is -1.
    std::shared_ptr<CFile> fresh = copy->clone(false);
    EXPECT_NE(dynamic_cast<CVelnoraPackFile*>(fresh.get()), nullptr);
    EXPECT_EQ(fresh->tell(), -1);
    // The plain factory's file opens the archive itself as an ordinary loose file.
    EXPECT_EQ(CFileFactory(m_files).create()->open("root.pfs"), false);
}

} // namespace
} // namespace velnora::test
