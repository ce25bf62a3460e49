// The save-file container and the global and system contents.
#include "save/file/save_contents.h"
#include "save/file/save_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace velnora {
namespace {

// Copies the characters of text as raw bytes, without a terminator, so a string can serve as a
// save payload.
std::vector<uint8_t> bytesOf(const std::string& text) { return { text.begin(), text.end() }; }

// Runs writeSystemData into a fresh writer and copies the finished memory into a plain vector, so
// a test can change single bytes before reading them back.
std::vector<uint8_t> serialized(const CSystemData& data)
{
    CSerializer writer(64);
    writeSystemData(writer, data);
    std::vector<uint8_t> bytes;
    CMemory memory = writer.finish();
    bytes.assign(memory.data(), memory.data() + memory.size());
    return bytes;
}

// Builds only the first eight bytes of a save file: B, O, W, the kind letter, then version as four
// little-endian bytes, so 1002 gives EA 03 00 00. Callers append whatever body the case needs.
std::vector<uint8_t> header(char kind, int32_t version)
{
    std::vector<uint8_t> out { 'B', 'O', 'W', static_cast<uint8_t>(kind) };
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(version) >> shift));
    return out;
}

TEST(SaveFile, WritesTheHeaderAndAZlibStreamOfTheRecordedLength)
{
    // 5003 repetitive bytes compress far below their own size, so the recorded length at bytes 8
    // to 11 cannot be mistaken for the file size.
    const std::vector<uint8_t> data = bytesOf(std::string(5000, 'a') + "end");
    const std::vector<uint8_t> file = encodeSaveFile(SAVE_KIND_GLOBAL, data.data(), data.size());
    ASSERT_GE(file.size(), 14u);
    EXPECT_EQ(0, std::memcmp(file.data(), "BOWG", 4));
    EXPECT_EQ(std::vector<uint8_t>({ 0xEA, 0x03, 0, 0 }), std::vector<uint8_t>(file.begin() + 4, file.begin() + 8));
    // 0x138B is 5003, the length of data before compression, not the size of the stream.
    EXPECT_EQ(std::vector<uint8_t>({ 0x8B, 0x13, 0, 0 }), std::vector<uint8_t>(file.begin() + 8, file.begin() + 12));
    EXPECT_EQ(0x78, file[12]); // zlib header, window 15
    EXPECT_EQ(0xDA, file[13]); // ... at the best compression level
    // 6000 leaves room above the expected 5003; uncompress lowers length to the bytes it actually
    // produced, which the resize then keeps.
    uLongf length = 6000;
    std::vector<uint8_t> inflated(length);
    // The zlib stream starts right after the twelve-byte header and runs to the end of the file,
    // so plain zlib reads it with no engine code.
    ASSERT_EQ(Z_OK, uncompress(inflated.data(), &length, file.data() + 12, file.size() - 12));
    inflated.resize(length);
    EXPECT_EQ(data, inflated);

    std::optional<CSaveFile> decoded = decodeSaveFile(file.data(), file.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(SAVE_KIND_GLOBAL, decoded->kind);
    EXPECT_EQ(1002, decoded->version);
    EXPECT_EQ(data, decoded->data);
}

TEST(SaveFile, OlderVersionsHoldTheDataUncompressed)
{
    // Before 1002 there is no length word and no compression: everything after the eight-byte
    // header is the payload, and the version alone picks the form, sequential for 1000 and keyed
    // for 1001.
    for (int32_t version : { 1000, 1001 }) {
        std::vector<uint8_t> file = header('X', version);
        file.insert(file.end(), { 1, 2, 3 });
        std::optional<CSaveFile> decoded = decodeSaveFile(file.data(), file.size());
        ASSERT_TRUE(decoded) << version;
        EXPECT_EQ(std::vector<uint8_t>({ 1, 2, 3 }), decoded->data);
        EXPECT_EQ(version == 1000 ? CSerializer::FORM_SEQUENTIAL : CSerializer::FORM_KEYED, decoded->form);
    }
}

TEST(SaveFile, RefusesDamagedFiles)
{
    const std::vector<uint8_t> data = bytesOf(std::string(3000, 'x'));
    const std::vector<uint8_t> good = encodeSaveFile(SAVE_KIND_SLOT, data.data(), data.size());
    // Copies the good file and overwrites only the recorded length, leaving the stream as it was,
    // so the decoder has to notice the mismatch itself.
    auto withLength = [&](uint32_t length) {
        std::vector<uint8_t> file = good;
        std::memcpy(file.data() + 8, &length, 4);
        return file;
    };
    std::vector<uint8_t> truncated(good.begin(), good.end() - 6);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> flipped = good;
    // Byte 20 lies inside the compressed stream, which starts at byte 12.
    flipped[20] ^= 0x55;
    // Every case must be refused with a reason: the first five fail on the header, the next on its
    // missing length word, and the rest on a stream that does not inflate to exactly the recorded
    // length, with 2999 and 3001 bracketing the true 3000.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        { "empty", {} },
        { "seven bytes", { 'B', 'O', 'W', 'S', 0xEA, 0x03, 0 } },
        { "bad magic", [&] { auto f = good; f[0] = 'C'; return f; }() },
        { "unknown kind", [&] { auto f = good; f[3] = 'Q'; return f; }() },
        { "version 999", header('S', 999) },
        { "version 1100", header('S', 1100) },
        { "1002 without length", header('S', 1002) },
        { "truncated stream", truncated },
        { "corrupted stream", flipped },
        { "length too short", withLength(2999) },
        { "length too long", withLength(3001) },
        { "forged huge length", withLength(0xFFFFFFF0u) },
    };
    // reason is an out parameter that every refusal must fill.
    for (const auto& test : cases) {
        std::string reason;
        EXPECT_FALSE(decodeSaveFile(test.file.data(), test.file.size(), &reason)) << test.name;
        EXPECT_FALSE(reason.empty()) << test.name;
    }
    (void)trailing; // data after the stream is harmless: the stream ended at the recorded length
    EXPECT_TRUE(decodeSaveFile(trailing.data(), trailing.size()));
}

TEST(SaveContents, GlobalAndSystemDataRoundTrip)
{
    CGlobalData global;
    global.readMarks["main.iet"] = { 3, 7 };
    global.variables["g.seen"] = "1";
    CSerializer writer(64);
    writeGlobalData(writer, global);
    CMemory bytes = writer.finish();
    CSerializer reader;
    // open and readGlobalData return false on success, so each ASSERT_FALSE checks that the step
    // worked.
    ASSERT_FALSE(reader.open(CSerializer::FORM_KEYED, bytes));
    CGlobalData read;
    ASSERT_FALSE(readGlobalData(reader, read));
    EXPECT_EQ(global.readMarks, read.readMarks);
    EXPECT_EQ(global.variables, read.variables);
}

// A forged saveg.dat reads within bounds whatever its record claims: the
// marks (each file name counting too) and the block numbers they span, which
// the engine keeps one bit each of. The variables after the record still read.
TEST(SaveContents, ReadMarksStayWithinTheirBoundsInTotal)
{
    // Gives `names` files one read mark each, at block `index`; 300000 names, or 40 files ending
    // at kMaxReadMarkIndex, are both expected to exceed a total and so be cut.
    const auto many = [](int names, int32_t index) {
        std::map<std::string, std::set<int32_t>> marks;
        for (int i = 0; i < names; ++i)
            marks["scene" + std::to_string(i) + ".iet"] = { index };
        return marks;
    };
    const struct {
        const char* name;
        std::map<std::string, std::set<int32_t>> marks;
        bool whole; // read back unchanged
    } cases[] = {
        { "a real game's record", { { "main.iet", { 0, 3, 7 } }, { "sub.iet", { 1 } } }, true },
        { "very many file names", many(300000, 0), false },
        { "each file's last block far out", many(40, kMaxReadMarkIndex), false },
        { "blocks no script has", { { "main.iet", { -1, 5, kMaxReadMarkIndex + 1 } } }, false },
    };
    // A variable is written after each record, so the read must still reach it, and readMarksCut
    // must be set exactly when the marks did not come back whole.
    for (const auto& test : cases) {
        CGlobalData global;
        global.readMarks = test.marks;
        global.variables["g.after"] = "1";
        CSerializer writer(1024);
        writeGlobalData(writer, global);
        CSerializer reader;
        ASSERT_FALSE(reader.open(CSerializer::FORM_KEYED, writer.finish())) << test.name;
        CGlobalData read;
        ASSERT_FALSE(readGlobalData(reader, read)) << test.name;
        EXPECT_EQ("1", read.variables["g.after"]) << test.name;
        EXPECT_EQ(!test.whole, read.readMarksCut) << test.name;
        if (test.whole) {
            EXPECT_EQ(test.marks, read.readMarks) << test.name;
        }
        // Recomputes both totals from what was read: each file costs kReadMarkNameCost plus one
        // per index and spans its highest index plus one blocks, so main.iet with 0, 3 and 7 costs
        // kReadMarkNameCost plus 3 and spans 8.
        uint64_t marks = 0;
        uint64_t span = 0;
        for (const auto& [file, indexes] : read.readMarks) {
            marks += kReadMarkNameCost + indexes.size();
            if (!indexes.empty()) {
                // Surviving indexes stay within 0 to kMaxReadMarkIndex, so the -1 and
                // kMaxReadMarkIndex + 1 of the last case cannot be among them.
                EXPECT_GE(*indexes.begin(), 0) << test.name;
                EXPECT_LE(*indexes.rbegin(), kMaxReadMarkIndex) << test.name;
                span += uint64_t(*indexes.rbegin()) + 1;
            }
        }
        EXPECT_LE(marks, kMaxReadMarks) << test.name;
        EXPECT_LE(span, kMaxReadMarkSpan) << test.name;
    }
}

TEST(SaveContents, ADamagedValueLeavesTheDataAsItWas)
{
    CSystemData system;
    system.variables["s.bgmvol"] = "500";
    std::vector<uint8_t> bytes = serialized(system);
    // The map's count claims more entries than the data holds.
    bytes[0] = 0x7F;
    CSerializer reader;
    ASSERT_FALSE(reader.open(CSerializer::FORM_KEYED, CMemory::copyOf(std::span<const uint8_t>(bytes))));
    CSystemData read;
    read.variables["s.kept"] = "yes";
    // readSystemData returns true, meaning failure, and must not touch read: the preset s.kept
    // stays and no entry from the file is added, leaving exactly one variable.
    EXPECT_TRUE(readSystemData(reader, read));
    EXPECT_EQ("yes", read.variables["s.kept"]);
    EXPECT_EQ(1u, read.variables.size());
}

} // namespace
} // namespace velnora
