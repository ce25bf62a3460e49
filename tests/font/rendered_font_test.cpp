// ".rft" files of every version, built in the test, read through the game
// file layer; and files that are broken in the ways that matter.
#include "font/rendered_font.h"
#include "font_fixtures.h"
#include "fs/file_context.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velnora::test {
namespace {

using LAYOUT = CRenderedFontFile::LAYOUT;

// Fixture for reading ".rft" fonts. Each test runs in its own scratch folder, which is the current
// directory, so face names given to load() resolve to files made by write(). The CRenderedFont is
// built over a fresh file factory and context.
class CRenderedFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cwd = std::make_unique<CCurrentDir>(m_dir.path());
        // A static call, so the charset map belongs to the class and not to one file object;
        // resetting it here keeps one test's mapping out of the next.
        CRenderedFontFile::resetCharsetMap();
        m_files = std::make_shared<CVelnoraPackFileFactory>(std::make_shared<CFileContext>());
        m_font = std::make_unique<CRenderedFont>(CImageLoaders::createDefault(m_files), m_files);
    }
    void TearDown() override
    {
        // The font is released first, while the scratch folder is still current, and the directory
        // guard after it: the reverse of the order SetUp built them.
        m_font.reset();
        m_cwd.reset();
    }
    // Writes the file and, when asked, a copy into the fuzzer's seed corpus.
    void write(const std::string& name, const std::string& bytes)
    {
        m_dir.write(name, bytes);
        // When the variable is unset, the bytes go only to the scratch folder; when it is set,
        // each file is also copied there as "<name>.seed".
        if (const char* seeds = std::getenv("VELNORA_FONT_SEEDS")) {
            // Binary mode keeps the bytes as written, with no newline translation, so the seed
            // matches the test file exactly.
            std::ofstream(std::filesystem::path(seeds) / (name + ".seed"), std::ios::binary) << bytes;
        }
    }

    CTempDir m_dir;
    std::unique_ptr<CCurrentDir> m_cwd;
    std::shared_ptr<CFileFactory> m_files;
    std::unique_ptr<CRenderedFont> m_font;
};

TEST_F(CRenderedFontTest, ReadsEveryVersion)
{
    // One file per case, "<face>_24.rft". It holds 'A' and a second glyph at code; for rft3 it
    // also holds a settings text in entry 0; colour chooses 4-byte or 1-byte pixels.
    struct SCase {
        const char* face;
        const char* magic;
        LAYOUT layout;
        const char* settings; // entry 0 of rft3
        uint16_t code;
        bool colour;
        int32_t strikeoutPosition;
    };
    // rft2 reuses the RFT1 table layout and differs only by colour pixels. The two rft3 cases
    // share a magic and are told apart by CHARSET=UTF-8 in their settings.
    const SCase cases[] = {
        { "v0", "rft0", CRenderedFontFile::LAYOUT_RFT0, nullptr, 'B', false, 0 },
        { "v1", "rft1", CRenderedFontFile::LAYOUT_RFT1, nullptr, 0x82A0, false, 0 },
        { "v2", "rft2", CRenderedFontFile::LAYOUT_RFT1, nullptr, 'B', true, 0 },
        { "v3", "rft3", CRenderedFontFile::LAYOUT_RFT3_SJIS,
          "[FONT]\nSTRIKEOUT_SIZE=2\nSTRIKEOUT_POSITION=9\nUNDERSCORE_SIZE=1\nUNDERSCORE_POSITION=20\n", 0x82A0, false, 9 },
        { "v3u", "rft3", CRenderedFontFile::LAYOUT_RFT3_UTF8, "[FONT]\nCHARSET=UTF-8\nCOLOR_32=1\nSTRIKEOUT_POSITION=7\n",
          0xE9, true, 7 },
    };
    for (const SCase& c : cases) {
        // The engine charset matches the file, so code is asked for in the encoding it is stored
        // under and no conversion takes part.
        m_font->setCharset(c.layout == CRenderedFontFile::LAYOUT_RFT3_UTF8 ? ENCODING_UTF8 : ENCODING_SJIS);
        std::map<uint16_t, std::string> entries { { 'A', pngBytes(3, 4, 200, c.colour) },
                                                  { c.code, pngBytes(5, 6, 90, c.colour) } };
        if (c.settings)
            entries[0] = c.settings;
        write(std::string(c.face) + "_24.rft", rftBytes(c.magic, c.layout, entries));
        // load() returns false on success; the size 24 matches the "_24" suffix of the file name.
        ASSERT_FALSE(m_font->load(c.face, 128, 24, false, false, false)) << c.face;
        EXPECT_EQ(m_font->getStrikeoutPosition(), c.strikeoutPosition) << c.face;
        CFont::SGlyph glyph;
        ASSERT_FALSE(m_font->getGlyph(c.code, glyph)) << c.face;
        EXPECT_EQ(glyph.width, 5) << c.face;
        EXPECT_EQ(glyph.height, 6) << c.face;
        // The stored image is 5 x 6, and the advance and cell height come out as the image's width
        // and height.
        EXPECT_EQ(glyph.advance, 5) << c.face;
        EXPECT_EQ(glyph.cellHeight, 6) << c.face;
        EXPECT_EQ(glyph.bytesPerPixel, c.colour ? 4 : 1) << c.face;
        // Rows are not padded: a pitch of 5 for 1-byte coverage, 20 for 4-byte colour.
        EXPECT_EQ(glyph.pitch, 5 * glyph.bytesPerPixel) << c.face;
        // The image was made with the value 90. The last byte of the first pixel is index 0 for
        // grey and index 3 (alpha) for colour.
        EXPECT_EQ(glyph.pixels[glyph.bytesPerPixel - 1], 90) << c.face; // coverage or alpha
    }
}

// The file exists only as "F_24.rft.rft" while fileName() gives "F_24.rft", yet load succeeds
// (false); a face with no file at all ("G") fails (true).
TEST_F(CRenderedFontTest, FindsTheFileUnderAnExtraExtension)
{
    write("F_24.rft.rft", rftBytes("rft1", CRenderedFontFile::LAYOUT_RFT1, { { 'A', pngBytes(2, 2, 1) } }));
    EXPECT_EQ(CRenderedFont::fileName("F", 24), "F_24.rft");
    EXPECT_FALSE(m_font->load("F", 128, 24, false, false, false));
    EXPECT_TRUE(m_font->load("G", 128, 24, false, false, false));
}

TEST_F(CRenderedFontTest, SpacesWithoutEntriesGetTheirAdvance)
{
    write("S_24.rft", rftBytes("rft0", CRenderedFontFile::LAYOUT_RFT0, { { 'A', pngBytes(2, 2, 1) }, { 0x82A0, "" } }));
    m_font->setCharset(ENCODING_SJIS);
    ASSERT_FALSE(m_font->load("S", 128, 24, false, false, false));
    CFont::SGlyph glyph;
    // The space has no entry, yet it succeeds with half the size (24 / 2 = 12) as its advance and
    // no pixels.
    ASSERT_FALSE(m_font->getGlyph(0x20, glyph));
    EXPECT_EQ(glyph.advance, 12);
    EXPECT_EQ(glyph.pixels, nullptr);
    ASSERT_FALSE(m_font->getGlyph(0x8140, glyph)); // rft0 has no entry for it
    // A full-width space gets the full size, 24, as both advance and cell height.
    EXPECT_EQ(glyph.advance, 24);
    EXPECT_EQ(glyph.cellHeight, 24);
    // getGlyph returns true (failure) for a code that has a slot but an empty entry; the spaces
    // above succeed without one.
    EXPECT_TRUE(m_font->getGlyph(0x82A0, glyph)); // in range, empty entry
}

// The engine asks in its own charset, and the font converts the code to the one the file stores.
// For example, a UTF-8 engine asks for 0x3042 and gets the rft1 entry 0x82A0.
TEST_F(CRenderedFontTest, CodesFollowTheFileCharset)
{
    struct SCase {
        const char* face;
        const char* magic;
        LAYOUT layout;
        ENCODING engine;
        uint16_t asked;
        uint16_t stored;
    };
    const SCase cases[] = {
        { "s", "rft1", CRenderedFontFile::LAYOUT_RFT1, ENCODING_UTF8, 0x3042, 0x82A0 },  // あ
        { "s", "rft1", CRenderedFontFile::LAYOUT_RFT1, ENCODING_UTF8, 0xFF71, 0xB1 },    // half-width ｱ
        { "u", "rft3", CRenderedFontFile::LAYOUT_RFT3_UTF8, ENCODING_SJIS, 0x82A0, 0x3042 },
        { "e", "rft3", CRenderedFontFile::LAYOUT_RFT3_UTF8, ENCODING_EUCJP, 0xA4A2, 0x3042 },
    };
    for (const SCase& c : cases) {
        // The converted glyph is 7 wide and 'A' is 1 wide, so a width of 7 shows that the
        // converted entry was read.
        std::map<uint16_t, std::string> entries { { 'A', pngBytes(1, 1, 1) }, { c.stored, pngBytes(7, 2, 50) } };
        // An rft3 file counts as UTF-8 only through this settings line in entry 0.
        if (c.layout == CRenderedFontFile::LAYOUT_RFT3_UTF8)
            entries[0] = "[FONT]\nCHARSET=UTF-8\n";
        write(std::string("x") + c.face + "_9.rft", rftBytes(c.magic, c.layout, entries));
        // A new font for each case, so it starts with nothing loaded and with only this case's
        // charset.
        CRenderedFont font(CImageLoaders::createDefault(m_files), m_files);
        font.setCharset(c.engine);
        ASSERT_FALSE(font.load(std::string("x") + c.face, 128, 9, false, false, false)) << c.asked;
        CFont::SGlyph glyph;
        ASSERT_FALSE(font.getGlyph(c.asked, glyph)) << std::hex << c.asked;
        EXPECT_EQ(glyph.width, 7);
    }
}

// entryIndex maps a code to a table slot, or gives an empty result when the layout has no slot.
// rft0 puts 0x8141 where rft1 puts 0x8140, and has no slot for 0x8140. Both rft3 layouts begin
// with one extra slot (entry 0, the settings), so 'A' lands at 1 + (0x41 - 0x21) = 33. Space and a
// surrogate get no slot.
TEST(RenderedFontLayout, EntryIndexes)
{
    EXPECT_FALSE(CRenderedFontFile::entryIndex(CRenderedFontFile::LAYOUT_RFT0, 0x8140));
    EXPECT_EQ(CRenderedFontFile::entryIndex(CRenderedFontFile::LAYOUT_RFT1, 0x8140), 0x5Eu + 0x3Fu);
    EXPECT_EQ(CRenderedFontFile::entryIndex(CRenderedFontFile::LAYOUT_RFT0, 0x8141), 0x5Eu + 0x3Fu);
    EXPECT_EQ(CRenderedFontFile::entryIndex(CRenderedFontFile::LAYOUT_RFT3_UTF8, 0x3042), 1u + 0x5Eu + (0x3042u - 0x80u));
    EXPECT_EQ(CRenderedFontFile::entryIndex(CRenderedFontFile::LAYOUT_RFT3_SJIS, 'A'), 1u + ('A' - 0x21u));
    EXPECT_FALSE(CRenderedFontFile::entryIndex(CRenderedFontFile::LAYOUT_RFT1, 0x20));
    EXPECT_FALSE(CRenderedFontFile::entryIndex(CRenderedFontFile::LAYOUT_RFT3_UTF8, 0xD800));
}

// After openGlyph, size, seek, read and tell all work relative to the one entry: offset 0 is its
// first byte and size() is its length.
TEST_F(CRenderedFontTest, EntryWindowStaysInsideItsEntry)
{
    write("W_8.rft", rftBytes("rft1", CRenderedFontFile::LAYOUT_RFT1, { { 'A', "abcdef" }, { 'B', "XYZ" } }));
    CRenderedFontFile file(m_files);
    EXPECT_TRUE(file.open("W_8.rft"));
    // openGlyph returns false on success.
    ASSERT_FALSE(file.openGlyph("W_8.rft", 'A'));
    EXPECT_EQ(file.size(), 6);
    char buffer[16] = {};
    EXPECT_EQ(file.seek(4, CFile::ORIGIN_START), 0);
    // From offset 4 a 16-byte read yields just the 2 bytes left in the 6-byte entry, and tell()
    // then sits at 6, the entry's end.
    EXPECT_EQ(file.read(buffer, sizeof buffer), 2u); // never into the next entry
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(file.tell(), 6);
    // Seeks that would land past the end (6 + 1) or before the start (6 - 7) fail with -1 and are
    // refused; -6 from the end lands exactly on 0.
    EXPECT_EQ(file.seek(1, CFile::ORIGIN_CURRENT), -1);
    EXPECT_EQ(file.seek(-7, CFile::ORIGIN_END), -1);
    EXPECT_EQ(file.seek(-6, CFile::ORIGIN_END), 0);
    EXPECT_EQ(file.tell(), 0);
    // RFT1 has no slot for a space, so opening it fails.
    EXPECT_TRUE(file.openGlyph("W_8.rft", 0x20));

    // A size past the end of the file is cut to the bytes there are, so no
    // reader sizes a buffer by it.
    std::string oversized = rftBytes("rft1", CRenderedFontFile::LAYOUT_RFT1, { { 'A', "abc" } });
    // Rows in the RFT1 table are 8 bytes, and a row's size field sits at 8 + 8 * index. This
    // overwrites the size of 'A' (index 32) with a far larger value.
    oversized.replace(8 + 8 * ('A' - 0x21), 4, "\x00\xFF\xFF\xFF", 4);
    write("O_8.rft", oversized);
    ASSERT_FALSE(file.openGlyph("O_8.rft", 'A'));
    EXPECT_EQ(file.size(), 3);
}

// Each broken file must either fail in load() or, when it loads, fail in getGlyph('A').
TEST_F(CRenderedFontTest, BrokenFilesFailCleanly)
{
    const std::string good = rftBytes("rft1", CRenderedFontFile::LAYOUT_RFT1, { { 'A', pngBytes(2, 2, 1) } });
    std::string farEntry = good;
    // Only the start field of the 'A' row changes, so the table still parses and the file loads;
    // the glyph read is what must fail.
    farEntry[4 + 8 * ('A' - 0x21)] = '\x7F'; // start far past the end
    std::string hugeSettings = rftBytes("rft3", CRenderedFontFile::LAYOUT_RFT3_SJIS, { { 0, "[FONT]\n" } });
    // Bytes 8 to 11 are the size field of entry 0, the settings entry, in the same 8-byte rows.
    hugeSettings[8] = hugeSettings[9] = hugeSettings[10] = hugeSettings[11] = '\xFF';
    struct SCase {
        const char* face;
        std::string bytes;
        bool loads;
    };
    const SCase cases[] = {
        { "magic", "rft9" + good.substr(4), false },
        { "short", "rft1", false },
        { "table", good.substr(0, 4 + 8 * ('A' - 0x21) + 5), false },
        { "far", farEntry, true },
        { "past", rftBytes("rft1", CRenderedFontFile::LAYOUT_RFT1, { { '!', pngBytes(2, 2, 1) } }), false },
        { "junk", rftBytes("rft2", CRenderedFontFile::LAYOUT_RFT1, { { 'A', "\x89PNG\r\n\x1A\n garbage" } }), true },
        { "depth", rftBytes("rft2", CRenderedFontFile::LAYOUT_RFT1, { { 'A', pngBytes(2, 2, 1, false) } }), true },
        { "settings", hugeSettings, true },
    };
    for (const SCase& c : cases) {
        write(std::string(c.face) + "_16.rft", c.bytes);
        // load() returns true on failure, hence the negated expectation.
        EXPECT_EQ(m_font->load(c.face, 128, 16, false, false, false), !c.loads) << c.face;
        CFont::SGlyph glyph;
        if (c.loads) {
            // Files that load still have to report failure for 'A' rather than give a glyph.
            EXPECT_TRUE(m_font->getGlyph('A', glyph)) << c.face;
        }
    }
}

} // namespace
} // namespace velnora::test
