// The FreeType back-end over a game font file, and installed fonts found by
// face name; both use the IPA fonts the build machine installs.
#include "font/free_type_font.h"
#include "font/system_font.h"
#include "fs/file_context.h"
#include "fs/velnora_pack_file.h"
#include "os/font_match.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velnora::test {
namespace {

// The host path of an installed Japanese font, or "" when there is none.
std::string japaneseFontPath()
{
    auto match = os::matchFont("IPAGothic", "ja", false, false);
    // Only an exact match counts, so a fallback family never stands in for the font.
    return match && match->exact ? match->path : std::string();
}

int32_t coverageSum(const CFont::SGlyph& g)
{
    int32_t sum = 0;
    for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x)
            sum += g.pixels[y * g.pitch + x];
    return sum;
}

class CFreeTypeFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string font = japaneseFontPath();
        if (font.empty())
            GTEST_SKIP() << "fontconfig finds no IPAGothic (fonts-ipafont-gothic); FreeType tests skipped";
        m_cwd = std::make_unique<CCurrentDir>(m_dir.path());
        // Copied into the working folder so the relative name "gothic.ttf" resolves through the
        // pack file layer.
        std::filesystem::copy_file(font, m_dir.path() / "gothic.ttf");
        // Faces already open are recorded so the later counts are relative to this baseline.
        m_baseFaces = CFreeTypeFont::openFaceCount();
    }
    void TearDown() override
    {
        m_cwd.reset();
    }

    CTempDir m_dir;
    std::unique_ptr<CCurrentDir> m_cwd;
    size_t m_baseFaces = 0;
};

TEST_F(CFreeTypeFontTest, RendersGlyphsInsideTheirCell)
{
    CFreeTypeFont font(std::make_shared<CVelnoraPackFile>(std::make_shared<CFileContext>()));
    font.setCharset(ENCODING_UTF8);
    // load and getGlyph return false on success. A requested size of 24 gives a cell height of 24.
    ASSERT_FALSE(font.load("gothic.ttf", 128, 24, false, false, false));
    for (uint16_t code : { uint16_t('A'), uint16_t(0x3042), uint16_t(0x6F22) }) {
        CFont::SGlyph g;
        ASSERT_FALSE(font.getGlyph(code, g)) << code;
        EXPECT_EQ(g.cellHeight, 24);
        EXPECT_GT(g.advance, 0);
        // Each glyph's ink must fit inside both its advance and its cell.
        EXPECT_LE(g.xOffset + g.width, g.advance);
        EXPECT_LE(g.yOffset + g.height, g.cellHeight);
        ASSERT_NE(g.pixels, nullptr);
        EXPECT_GT(coverageSum(g), 0);
    }
    CFont::SGlyph sjis;
    CFont::SGlyph utf;
    ASSERT_FALSE(font.getGlyph(0x3042, utf));
    const int32_t utfSum = coverageSum(utf);
    // After the charset switch, codes are read as Shift-JIS. Equal coverage sums show that the
    // same glyph was drawn.
    font.setCharset(ENCODING_SJIS);
    ASSERT_FALSE(font.getGlyph(0x82A0, sjis)); // the same character in Shift-JIS
    EXPECT_EQ(coverageSum(sjis), utfSum);
}

TEST_F(CFreeTypeFontTest, SharesOneFaceAndReRequestsItsOwnSize)
{
    auto big = std::make_unique<CFreeTypeFont>(std::make_shared<CVelnoraPackFile>(std::make_shared<CFileContext>()));
    auto small = std::make_unique<CFreeTypeFont>(std::make_shared<CVelnoraPackFile>(std::make_shared<CFileContext>()));
    big->setCharset(ENCODING_UTF8);
    small->setCharset(ENCODING_UTF8);
    ASSERT_FALSE(big->load("gothic.ttf", 128, 32, false, false, false));
    CFont::SGlyph before;
    ASSERT_FALSE(big->getGlyph(0x3042, before));
    const int32_t width = before.width;
    // Read once: the second user finds the face without the file.
    std::filesystem::remove(m_dir.path() / "gothic.ttf");
    ASSERT_FALSE(small->load("gothic.ttf", 128, 12, false, false, false));
    // Both fonts share one open face for the same file.
    EXPECT_EQ(CFreeTypeFont::openFaceCount(), m_baseFaces + 1);
    CFont::SGlyph g;
    ASSERT_FALSE(small->getGlyph(0x3042, g));
    // Each font sets its own size again before rendering, so the small size does not leak into the
    // big font.
    EXPECT_LT(g.width, width);
    ASSERT_FALSE(big->getGlyph(0x3042, g));
    EXPECT_EQ(g.width, width);
    EXPECT_EQ(g.cellHeight, 32);
    // The face is released only when its last user is gone.
    big.reset();
    EXPECT_EQ(CFreeTypeFont::openFaceCount(), m_baseFaces + 1);
    small.reset();
    EXPECT_EQ(CFreeTypeFont::openFaceCount(), m_baseFaces);
}

TEST_F(CFreeTypeFontTest, BrokenOrMissingFilesFailAndKeepTheFace)
{
    // The bytes begin like a font header but are not a valid font.
    static constexpr char kBroken[] = "\0\1\0\0garbage that is no font";
    m_dir.write("broken.ttf", std::string(kBroken, sizeof kBroken - 1));
    m_dir.write("empty.ttf", "");
    CFreeTypeFont font(std::make_shared<CVelnoraPackFile>(std::make_shared<CFileContext>()));
    font.setCharset(ENCODING_UTF8);
    ASSERT_FALSE(font.load("gothic.ttf", 128, 20, false, false, false));
    for (const char* name : { "broken.ttf", "empty.ttf", "missing.ttf" })
        EXPECT_TRUE(font.load(name, 128, 20, false, false, false)) << name;
    CFont::SGlyph g;
    // After the failures, the font keeps the face it loaded before, and no extra face is opened.
    EXPECT_FALSE(font.getGlyph('A', g));
    EXPECT_EQ(CFreeTypeFont::openFaceCount(), m_baseFaces + 1);
}

TEST(SystemFont, WindowsFaceNamesFindAnInstalledJapaneseFont)
{
    // The test is skipped if no font with Japanese coverage or no exact IPAGothic is found.
    if (!os::matchFont("", "ja", false, false) || japaneseFontPath().empty())
        GTEST_SKIP() << "fontconfig finds no font with Japanese coverage; face-name fallback not tested";
    struct SCase {
        std::string face;
        ENCODING encoding;
    };
    // Windows face names in full-width and Latin form, plus one name given as Shift-JIS bytes with
    // a Shift-JIS charset.
    const SCase cases[] = {
        { "ＭＳ ゴシック", ENCODING_UTF8 },
        { "ＭＳ 明朝", ENCODING_UTF8 },
        { "Meiryo", ENCODING_UTF8 },
        { *convertText("ＭＳ Ｐゴシック", ENCODING_UTF8, ENCODING_SJIS), ENCODING_SJIS },
    };
    for (const SCase& c : cases) {
        CSystemFont font;
        font.setCharset(c.encoding);
        ASSERT_FALSE(font.load(c.face, CSystemFont::CHARSET_SHIFTJIS, 24, false, false, false)) << c.face;
        // The same hiragana is asked for in whichever encoding the case uses.
        const uint16_t hiragana = c.encoding == ENCODING_SJIS ? 0x82A0 : 0x3042;
        CFont::SGlyph g;
        ASSERT_FALSE(font.getGlyph(hiragana, g)) << c.face << " as " << font.resolvedFamily();
        EXPECT_GT(coverageSum(g), 0) << c.face;
        EXPECT_EQ(g.cellHeight, 24);
        EXPECT_GT(font.getUnderscorePosition(), 0);
        // For a 24-pixel font, the underline must sit within a couple of pixels of the cell.
        EXPECT_LE(font.getUnderscorePosition(), 26);
        CFont::SGlyph half;
        CFont::SGlyph full;
        ASSERT_FALSE(font.getGlyph(0x20, half));
        ASSERT_FALSE(font.getGlyph(c.encoding == ENCODING_SJIS ? 0x8140 : 0x3000, full));
        EXPECT_GT(half.advance, 0);
        // A full-width space must advance exactly twice as far as a half-width space.
        EXPECT_EQ(full.advance, 2 * half.advance);
        // Prints the family each name resolved to, for the test log.
        std::cout << "[ face     ] " << (c.encoding == ENCODING_SJIS ? "(Shift-JIS)" : c.face) << " -> "
                  << font.resolvedFamily() << "\n";
    }
}

TEST(SystemFont, BoldIsSynthesisedWhenTheFaceHasNone)
{
    if (japaneseFontPath().empty())
        GTEST_SKIP() << "fontconfig finds no IPAGothic";
    CSystemFont regular;
    CSystemFont bold;
    regular.setCharset(ENCODING_UTF8);
    bold.setCharset(ENCODING_UTF8);
    ASSERT_FALSE(regular.load("IPAGothic", 128, 24, false, false, false));
    ASSERT_FALSE(bold.load("IPAGothic", 128, 24, true, false, false));
    CFont::SGlyph a;
    CFont::SGlyph b;
    ASSERT_FALSE(regular.getGlyph(0x6F22, a));
    const int32_t thin = coverageSum(a);
    ASSERT_FALSE(bold.getGlyph(0x6F22, b));
    // The bold request covers more pixels than regular, so bold is synthesised when the face has
    // no bold style.
    EXPECT_GT(coverageSum(b), thin);
}

} // namespace
} // namespace velnora::test
