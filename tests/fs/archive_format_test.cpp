/*
 * These tests check the pack archive format, versions 0 to 9, in two ways: through the
 * velnora-pack tool run as a shell command, whose exit status is checked, and through archives
 * built in memory and loaded directly. Archives written by the tool are read back via the
 * fixture's file context, with its caches cleared before each one. They are also read when
 * appended after an "MZ" program header, with the base offset in either place. Malformed archives
 * must load as nullptr, entries that run past the data are dropped, and CFileInfo goes through a
 * keyed serializer round trip.
 */
#include "fs_fixture.h"

#include "fs/pack_archive.h"
#include "fs/pack_format.h"
#include "bytes/serializer/serializer.h"

#include <cstdlib>
#include <filesystem>

namespace velnora::test {
namespace {

using CArchiveFormatTest = CFsTest;

std::string u32(uint32_t v)
{
    // Little-endian, lowest byte first: 5000 (0x1388) becomes 0x88, 0x13, 0, 0.
    return std::string { char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24) };
}

int runTool(const std::string& args, const std::string& environment = "")
{
    // The command goes through the shell, so arguments may carry redirections such as ">
    // list.txt". stderr is discarded, and an environment assignment is passed through "env".
    std::string command = (environment.empty() ? "" : "env " + environment + " ") + std::string(VELNORA_BINARY_ROOT)
        + "/tools/pack/velnora-pack " + args + " 2>/dev/null";
    int status = std::system(command.c_str());
    // The tool's exit code, or -1 when it did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(CArchiveFormatTest, EveryVersionWrittenByTheToolReadsBack)
{
    m_dir.write("src/a.txt", "first file");
    m_dir.write("src/bg/sky.png", std::string(300, '\x7f'));
    m_dir.write("src/bg/deep/x.bin", std::string("\0\1\2", 3));
    for (int version = 0; version <= 9; ++version) {
        SCOPED_TRACE(version);
        std::string name = "v" + std::to_string(version) + ".pfs";
        ASSERT_EQ(runTool("create --version=" + std::to_string(version) + " " + name + " src"), 0);
        // The caches are cleared so that nothing loaded or listed for the previous archive answers
        // for this one.
        clearArchiveCaches();
        setPackPath(name);
        EXPECT_EQ(readAll("a.txt"), "first file");
        EXPECT_EQ(readAll("bg/sky.png"), std::string(300, '\x7f'));
        // Forward slashes and backslashes both reach the same nested entry.
        EXPECT_EQ(readAll("bg\\deep\\x.bin"), std::string("\0\1\2", 3));
        CPackFile file(m_files);
        ASSERT_FALSE(file.open("a.txt"));
        auto archive = file.archive(name);
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->version(), version);
        EXPECT_EQ(archive->enciphered(), packContentsEnciphered(version));
        // Scrambled indexes hide the names; enciphered contents hide the bytes.
        std::string bytes = m_dir.read(name);
        // The index stores names with backslashes; they show up as plain text only when the
        // version does not scramble the index.
        EXPECT_EQ(bytes.find("bg\\sky.png") == std::string::npos, packIndexScrambled(version));
        EXPECT_EQ(bytes.find("first file") == std::string::npos, packContentsEnciphered(version));
    }
}

TEST_F(CArchiveFormatTest, ToolCommandsAndExitStatus)
{
    m_dir.write("src/b.txt", "bee");
    m_dir.write("src/a/c.txt", "sea");
    ASSERT_EQ(runTool("create --version=9 out.pfs src"), 0);
    // A ".001" archive next to out.pfs overrides its b.txt: cat and extract both give "patched",
    // and list shows b.txt once.
    writeArchive("out.pfs.001", { { "b.txt", "patched" } }, 1);
    ASSERT_EQ(runTool("list out.pfs > list.txt"), 0);
    EXPECT_EQ(m_dir.read("list.txt"), "a\\c.txt\nb.txt\n");
    ASSERT_EQ(runTool("cat out.pfs b.txt > b.out"), 0);
    EXPECT_EQ(m_dir.read("b.out"), "patched");
    ASSERT_EQ(runTool("cat out.pfs a/c.txt > c.out"), 0);
    EXPECT_EQ(m_dir.read("c.out"), "sea");
    ASSERT_EQ(runTool("cat --raw out.pfs a/c.txt > raw.out"), 0);
    // --raw prints the bytes as stored, which for version 9 differ from the plain contents.
    EXPECT_NE(m_dir.read("raw.out"), "sea");
    ASSERT_EQ(runTool("extract out.pfs unpacked"), 0);
    EXPECT_EQ(m_dir.read("unpacked/a/c.txt"), "sea");
    EXPECT_EQ(m_dir.read("unpacked/b.txt"), "patched");

    // Exit status 1 is for runtime failures (no entry, no archive, no source folder); 2 is for
    // usage errors (version 12, missing arguments, unknown command).
    EXPECT_EQ(runTool("cat out.pfs missing.txt"), 1);
    EXPECT_EQ(runTool("list nothing.pfs"), 1);
    EXPECT_EQ(runTool("create out2.pfs nofolder"), 1);
    EXPECT_EQ(runTool("create --version=12 out2.pfs src"), 2);
    EXPECT_EQ(runTool("list"), 2);
    EXPECT_EQ(runTool("frobnicate x"), 2);
}

// The tool writes and reads archives of another index sequence, from the
// option or the environment; without it such an archive is unreadable.
TEST_F(CArchiveFormatTest, ToolTakesAnotherIndexKey)
{
    const std::string key = "0123456789abcdef0123456789abcdef01234567";
    m_dir.write("src/b.txt", "bee");
    ASSERT_EQ(runTool("create --version=7 --archive-key=" + key + " other.pfs src"), 0);
    // An archive written with another key cannot be listed without it. A malformed key, given by
    // option or by environment, is a usage error (2).
    EXPECT_EQ(runTool("list other.pfs"), 1);
    ASSERT_EQ(runTool("list --archive-key=" + key + " other.pfs > list.txt"), 0);
    EXPECT_EQ(m_dir.read("list.txt"), "b.txt\n");
    ASSERT_EQ(runTool("cat other.pfs b.txt > b.out", "VELNORA_ARCHIVE_KEY=" + key), 0);
    EXPECT_EQ(m_dir.read("b.out"), "bee");
    EXPECT_EQ(runTool("list --archive-key=0123 other.pfs"), 2);
    EXPECT_EQ(runTool("list other.pfs", "VELNORA_ARCHIVE_KEY=xyz"), 2);

    auto files = std::make_shared<CFileContext>();
    // In process, the parsed key is set on a fresh context before the entry can be opened;
    // openEntry returns false on success.
    files->setIndexKey(*parsePackIndexKey(key));
    CPackFile file(files);
    ASSERT_FALSE(file.openEntry("other.pfs", "b.txt"));
}

TEST_F(CArchiveFormatTest, ExtractRefusesNamesThatLeaveTheFolder)
{
    writeArchive("evil.pfs", { { "..\\escape.txt", "x" }, { "ok.txt", "fine" } }, 6);
    // The tool exits 1 over the "..\\" name but still extracts the other entry, and writes nothing
    // outside "out".
    EXPECT_EQ(runTool("extract evil.pfs out"), 1);
    EXPECT_EQ(m_dir.read("out/ok.txt"), "fine");
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "escape.txt"));
}

// An archive appended to a program file: the base offset at 28, or when that
// is 0, in the last four bytes.
std::string programWith(const std::vector<SPackEntry>& entries, int version, bool baseInTail)
{
    // The program part is "MZ" padded to 64 bytes. The archive is built with that base, so its
    // offsets count from the start of the whole file.
    const uint32_t base = 64;
    std::string program = "MZ" + std::string(base - 2, '\0');
    if (!baseInTail)
        program.replace(28, 4, u32(base));
    auto archive = buildPackArchive(entries, version, base);
    program += std::string(archive->begin(), archive->end());
    if (baseInTail)
        program += u32(base);
    return program;
}

TEST_F(CArchiveFormatTest, ArchivesAppendedToAProgramFile)
{
    // Four versions, each with the base in the header field and in the tail.
    for (int version : { 0, 2, 5, 9 }) {
        for (bool tail : { false, true }) {
            SCOPED_TRACE(std::to_string(version) + (tail ? " tail" : " field"));
            m_dir.write("game.exe", programWith({ { "x.txt", "inside" }, { "y", "why" } }, version, tail));
            clearArchiveCaches();
            setPackPath("game.exe");
            EXPECT_EQ(readAll("x.txt"), "inside");
            EXPECT_EQ(readAll("y"), "why");
        }
    }
}

std::shared_ptr<CPackArchive> loadBytes(const std::string& bytes)
{
    // The bytes are copied into memory and loaded without the file system; nullptr means the
    // archive is unusable.
    CMemoryArchiveSource source(CMemory::copyOf(std::string_view(bytes)));
    return CPackArchive::load("x.pfs", source);
}

TEST_F(CArchiveFormatTest, BrokenArchivesAreUnusable)
{
    auto good = [](int version) {
        auto bytes = buildPackArchive({ { "a", "aaaa" }, { "b", "bbbb" } }, version);
        return std::string(bytes->begin(), bytes->end());
    };
    std::string v6 = good(6);
    std::string v6BrokenDir = v6;
    // The index ends with the directory offset: point it past the index.
    v6BrokenDir.replace(7 + readLittle32(reinterpret_cast<const uint8_t*>(v6.data()) + 3) - 4, 4, u32(1u << 30));
    std::string program = "MZ" + std::string(40, '\0');
    // The base field claims 5000 in a 42-byte file.
    program.replace(28, 4, u32(5000));
    struct SCase {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "bad signature", "pg8" + u32(0) },
        { "version letter", "pfx" + u32(0) },
        { "index length past the end", "pf8" + u32(1000) + "abc" },
        { "version 0 count past the end", "pf0" + u32(2) + std::string(268, 'n') },
        { "version 0 absurd count", "pf0" + u32(0xFFFFFFFF) },
        { "sequential absurd count", "pf1" + u32(8) + u32(0) + u32(0x7FFFFFFF) },
        { "truncated sequential entry", "pf2" + u32(14) + u32(0) + u32(1) + u32(2) + "ab" },
        { "keyed directory out of range", v6BrokenDir },
        { "truncated keyed index", v6.substr(0, 20) },
        { "MZ without Z", "MX" + std::string(40, '\0') },
        { "MZ base past the end", program },
    };
    for (const auto& c : cases)
        EXPECT_EQ(loadBytes(c.bytes), nullptr) << c.what;
}

TEST_F(CArchiveFormatTest, EntriesPastTheEndAreDropped)
{
    // Version 1 with two entries; the second claims more bytes than the file has.
    std::string index = u32(0) + u32(2) + u32(1) + "a" + u32(0) + u32(1) + u32(1) + "b" + u32(0) + u32(1000);
    std::string bytes = "pf1" + u32(static_cast<uint32_t>(index.size())) + index;
    std::string patched = bytes;
    uint32_t data = static_cast<uint32_t>(bytes.size());
    // 7 + 8 skips the header and the two leading words, then 4 + 1 skips the length and name "a"
    // to reach its offset field; the second patch skips 8 + 4 + 1 more to reach "b"'s. Both point
    // at the single "Z" byte.
    patched.replace(7 + 8 + 4 + 1, 4, u32(data));
    patched.replace(7 + 8 + 4 + 1 + 8 + 4 + 1, 4, u32(data));
    patched += "Z";
    auto archive = loadBytes(patched);
    ASSERT_NE(archive, nullptr);
    EXPECT_NE(archive->find("a"), nullptr);
    // "a" (size 1) fits in the data; "b" claims 1000 bytes and is dropped, while the archive still
    // loads.
    EXPECT_EQ(archive->find("b"), nullptr);
}

TEST_F(CArchiveFormatTest, FileInfoIsSerialisable)
{
    CSerializer writer;
    writer.write(1, int32_t(0));
    writer.write(2, CPackFile::CFileInfo("x.pfs", 10, 20));
    CSerializer reader;
    // open returns false on success; the info is then read back by its key, 2.
    ASSERT_FALSE(reader.open(CSerializer::FORM_KEYED, writer.finish()));
    CPackFile::CFileInfo info;
    ASSERT_TRUE(reader.read(2, info));
    EXPECT_EQ(info.archivePath, "x.pfs");
    EXPECT_EQ(info.offset, 10u);
    EXPECT_EQ(info.size, 20u);
}

} // namespace
} // namespace velnora::test
