// The glyph cache written to a folder and read back.
#include "font/font_renderer.h"
#include "font/glyph_cache.h"
#include "font_fixtures.h"
#include "fs/file_context.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace velnora::test {
namespace {

struct SSnapshot {
    TRect<float> rect;
    // Compared after the reload to show that the page pixels survived.
    uint32_t corner = 0; // a pixel inside the cell
    const ISurface* page = nullptr;
};

class CFontCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary folder becomes the working folder, so "cache/" is created inside it.
        m_cwd = std::make_unique<CCurrentDir>(m_dir.path());
        m_files = std::make_shared<CVelnoraPackFileFactory>(std::make_shared<CFileContext>());
        m_loaders = CImageLoaders::createDefault(m_files);
    }
    void TearDown() override
    {
        // The working folder is restored before the temporary folder is removed.
        m_cwd.reset();
    }

    // Glyphs on two size classes, so two pages.
    void renderSome()
    {
        auto font = std::make_shared<CFakeFont>("fake");
        font->glyphs['A'] = solidGlyph(3, 3, 200);
        font->glyphs['B'] = solidGlyph(2, 5, 99);
        CFontRenderer renderer(nullptr, m_glyphs, std::vector<std::shared_ptr<CFont>> { font });
        // Two glyphs, two sizes and outline on or off give the eight entries checked after
        // rendering.
        for (uint8_t size : { 8, 16 }) {
            ASSERT_FALSE(renderer.setFont("fake", size, false, false, false, false));
            for (bool outline : { false, true }) {
                renderer.setOutline(outline);
                renderer.renderGlyph('A', 0xFF8040, 0, 0x102030);
                renderer.renderGlyph('B', 0x00FF00, 0, 0x102030);
            }
        }
    }

    std::map<std::string, SSnapshot> snapshot() const
    {
        std::map<std::string, SSnapshot> out;
        for (const auto& [key, glyph] : m_glyphs->glyphs()) {
            // The name joins face, colour and style-size code, so before and after entries are
            // matched by cache key rather than by order.
            const std::string name = key.face + "/" + std::to_string(key.colour) + "/" + std::to_string(key.styleSizeCode);
            out[name] = { glyph.rect,
                          pixelAt(*glyph.surface, static_cast<int32_t>(glyph.rect.left) + 1,
                                  static_cast<int32_t>(glyph.rect.top) + 1),
                          glyph.surface.get() };
        }
        return out;
    }

    // load returns false on success. It returns true when the index is missing or damaged.
    bool load() { return m_glyphs->load("cache/", nullptr, *m_files, *m_loaders); }

    CTempDir m_dir;
    std::unique_ptr<CCurrentDir> m_cwd;
    std::shared_ptr<CFileFactory> m_files;
    std::shared_ptr<CImageLoaders> m_loaders;
    std::shared_ptr<CGlyphCache> m_glyphs = std::make_shared<CGlyphCache>();
};

TEST_F(CFontCacheTest, RoundTripKeepsEveryKeyRectangleAndPixel)
{
    renderSome();
    const auto before = snapshot();
    ASSERT_EQ(before.size(), 8u);
    // save returns false on success. It writes one PNG per page plus index.dat, and leaves no .tmp
    // files behind.
    ASSERT_FALSE(m_glyphs->save("cache/", m_files->context()->looseNames()));
    const auto folder = m_dir.path() / "cache";
    EXPECT_TRUE(std::filesystem::exists(folder / "0.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "1.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "2.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "index.dat"));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

    // The cache is cleared, so everything seen afterwards comes from the files.
    m_glyphs->reset();
    ASSERT_FALSE(load());
    const auto after = snapshot();
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, b] : before) {
        const SSnapshot& a = after.at(name);
        EXPECT_EQ(a.rect.left, b.rect.left) << name;
        EXPECT_EQ(a.rect.top, b.rect.top) << name;
        EXPECT_EQ(a.rect.width, b.rect.width) << name;
        EXPECT_EQ(a.rect.height, b.rect.height) << name;
        EXPECT_EQ(a.corner, b.corner) << name;
    }
}

TEST_F(CFontCacheTest, ASmallerSaveRemovesStalePages)
{
    renderSome();
    ASSERT_FALSE(m_glyphs->save("cache/", m_files->context()->looseNames()));
    m_glyphs->reset();
    auto font = std::make_shared<CFakeFont>("fake");
    font->glyphs['A'] = solidGlyph(1, 1, 1);
    CFontRenderer renderer(nullptr, m_glyphs, std::vector<std::shared_ptr<CFont>> { font });
    ASSERT_FALSE(renderer.setFont("fake", 8, false, false, false, false));
    renderer.renderGlyph('A', 1, 2, 3);
    // This save has a single glyph on a single page, so the stale 1.png from the earlier save must
    // be removed.
    ASSERT_FALSE(m_glyphs->save("cache/", m_files->context()->looseNames()));
    EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "cache" / "0.png"));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "cache" / "1.png"));
}

TEST_F(CFontCacheTest, DamagedIndexLeavesTheCacheAlone)
{
    renderSome();
    ASSERT_FALSE(m_glyphs->save("cache/", m_files->context()->looseNames()));
    const std::string index = m_dir.read("cache/index.dat");
    std::string badPage = index;
    // The first entry's page number follows count, face length, face and four words.
    const size_t faceLength = static_cast<uint8_t>(index[4]);
    // The first entry's page number is set to 9, though only pages 0 and 1 exist.
    badPage[4 + 4 + faceLength + 16] = 9;
    std::string badRect = index;
    // Setting the high byte of the first rectangle's left coordinate makes its float value huge.
    badRect[4 + 4 + faceLength + 20 + 3] = '\x7F'; // left becomes a huge float
    struct SCase {
        const char* name;
        std::string bytes;
    };
    const SCase cases[] = {
        { "truncated", index.substr(0, index.size() - 3) },
        { "count", std::string("\xFF\xFF\xFF\x0F", 4) + index.substr(4) },
        { "page", badPage },
        { "rect", badRect },
    };
    for (const SCase& c : cases) {
        m_glyphs->reset();
        m_dir.write("cache/index.dat", c.bytes);
        // Each damaged index makes load fail and leaves no glyph in the cache.
        EXPECT_TRUE(load()) << c.name;
        EXPECT_TRUE(m_glyphs->glyphs().empty()) << c.name;
    }
    std::filesystem::remove(m_dir.path() / "cache" / "index.dat");
    // A missing index makes load fail as well.
    EXPECT_TRUE(load());
}

} // namespace
} // namespace velnora::test
