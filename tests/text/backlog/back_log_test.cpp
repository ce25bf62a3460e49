// Pages, their font stacks, replay into a text layer and the saved form, on
// a backlog without an engine (include fonts chosen per call).
#include "base/encoding.h"
#include "font/free_type_font.h"
#include "font/glyph_cache.h"
#include "fs/file_context.h"
#include "fs/velnora_pack_file.h"
#include "bytes/serializer/serializer.h"
#include "text/backlog/back_log.h"
#include "text_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velnora::test {
namespace {

CScriptBlock tag(std::string name, CScriptBlock::PARAMS params = {})
{
    return CScriptBlock(std::move(name), std::move(params), 1);
}

CScriptBlock print(std::string text)
{
    return tag("print", { { "data", std::move(text) } });
}

// A property told apart by its size.
CFontProperty font(uint8_t size)
{
    // Text and ruby both use the test face in UTF-8, so properties differ only by size unless a
    // test sets more.
    CFontProperty property(ENCODING_UTF8);
    property.face = kTestFace;
    property.rubyFace = kTestFace;
    property.size = size;
    return property;
}

// Sizes in stack order, the last being the top, as the "top only" case's { 13 } shows.
std::vector<int> sizes(const IPageSink::FONT_STACK& stack)
{
    std::vector<int> out;
    for (const CFontProperty& property : stack)
        out.push_back(property.size);
    return out;
}

// Each line's text.
std::vector<std::string> lineTexts(const CTextLayer& layer)
{
    std::vector<std::string> lines;
    for (const auto& line : layer.getLines()) {
        std::string text;
        for (const auto& block : line->blocks)
            text += block->text;
        lines.push_back(text);
    }
    return lines;
}

std::vector<std::string> names(const IPageSink::BLOCK_LIST& blocks)
{
    std::vector<std::string> out;
    for (const CScriptBlock& block : blocks)
        out.push_back(block.name());
    return out;
}

class BackLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current directory moves to the temp folder and the font is copied there as
        // kTestFace, so that name, relative to the folder, names the copied file.
        m_cwd = std::make_unique<CCurrentDir>(m_dir.path());
        std::filesystem::copy_file(std::filesystem::path(VELNORA_SOURCE_ROOT) / "tests" / "text" / "fonts"
                                       / "misaki_gothic_subset.ttf",
                                   m_dir.path() / kTestFace);
        m_glyphs->reset();
        m_layer = makeLayer();
    }
    void TearDown() override
    {
        // Teardown runs in reverse of SetUp: the layer goes before the glyph cache is reset, and
        // the directory is restored last.
        m_layer.reset();
        m_glyphs->reset();
        m_cwd.reset();
    }

    std::shared_ptr<CLinkableTextLayer> makeLayer()
    {
        // Each layer gets its own font renderer with one FreeType font over the shared file
        // context, but shares the fixture's renderer, glyph cache and tweens.
        auto fonts = std::make_shared<CFontRenderer>(
            m_renderer, m_glyphs, std::vector<std::shared_ptr<CFont>> { std::make_shared<CFreeTypeFont>(std::make_shared<CVelnoraPackFile>(m_files)) });
        auto layer = std::make_shared<CLinkableTextLayer>(fonts, m_renderer, m_tweens);
        layer->setCharset(ENCODING_UTF8);
        CFontProperty property = font(16);
        property.width = 320.0f;
        property.height = 240.0f;
        layer->setProperty(property);
        return layer;
    }

    // Members are destroyed in reverse order, so m_cwd restores the directory before m_dir removes
    // the folder.
    CTempDir m_dir;
    std::unique_ptr<CCurrentDir> m_cwd;
    std::shared_ptr<CRecordingRenderer> m_renderer = std::make_shared<CRecordingRenderer>();
    CTweenTable m_tweens;
    std::shared_ptr<CGlyphCache> m_glyphs = std::make_shared<CGlyphCache>();
    std::shared_ptr<CFileContext> m_files = std::make_shared<CFileContext>();
    std::shared_ptr<CLinkableTextLayer> m_layer;
    std::shared_ptr<CBackLog> m_backlog = std::make_shared<CBackLog>();
};

// 150 pages into a 101-page cap drops p0..p48, so index 0 holds p49 and index 100 holds p149.
TEST_F(BackLogTest, HoldsAtMost101PagesDroppingTheOldest)
{
    for (int i = 0; i < 150; ++i)
        m_backlog->addPage({}, { print("p" + std::to_string(i)) }, true, "", *m_layer);
    ASSERT_EQ(m_backlog->pageCount(), CBackLog::kMaxPages);
    EXPECT_EQ(m_backlog->pageBlocks(0).front().param("data"), "p49");
    EXPECT_EQ(m_backlog->pageBlocks(100).front().param("data"), "p149");
}

// Only font and rt blocks and no print: the page isn't stored.
TEST_F(BackLogTest, APageOfTagsOnlyIsNotKept)
{
    m_backlog->addPage({ font(16) }, { tag("font", { { "size", "20" } }), tag("rt") }, true, "", *m_layer);
    EXPECT_EQ(m_backlog->pageCount(), 0);
}

// The page starts under a stack of 10..13 with 13 on top. The kept stack is that top plus one font
// beneath it for each /font that closes an outer font. Two closes keep 11, 12, 13, and four closes
// on the four-deep stack keep all of it. A pair opened on the page keeps just 13. With
// includeFonts false the stack is empty and the font, /font and fontinit blocks go while rt stays.
TEST_F(BackLogTest, KeepsTheFontsThePageClosesFromBeforeIt)
{
    const IPageSink::FONT_STACK started { font(10), font(11), font(12), font(13) };
    struct {
        const char* what;
        IPageSink::BLOCK_LIST blocks;
        bool includeFonts;
        std::vector<int> stack;
        std::vector<std::string> kept;
    } cases[] = {
        { "no font tags: the top only", { print("a") }, true, { 13 }, { "print" } },
        { "a pair opened on the page closes nothing outside",
          { tag("font"), print("a"), tag("/font") }, true, { 13 }, { "font", "print", "/font" } },
        { "two closes of outer fonts", { print("a"), tag("/font"), tag("/font") }, true, { 11, 12, 13 },
          { "print", "/font", "/font" } },
        { "more closes than the stack holds", { tag("/font"), tag("/font"), tag("/font"), tag("/font"), print("a") },
          true, { 10, 11, 12, 13 }, { "/font", "/font", "/font", "/font", "print" } },
        { "fonts left out", { tag("fontinit"), tag("font"), print("a"), tag("/font"), tag("rt") }, false, {},
          { "print", "rt" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh backlog per case, so pages don't pile up across cases.
        CBackLog backlog;
        backlog.addPage(started, c.blocks, c.includeFonts, "note", *m_layer);
        ASSERT_EQ(backlog.pageCount(), 1);
        EXPECT_EQ(sizes(backlog.pageFonts(0)), c.stack);
        EXPECT_EQ(names(backlog.pageBlocks(0)), c.kept);
        EXPECT_EQ(backlog.pages()[0].annotation, "note");
    }
}

// Replay starts from the top of the given stack, and /font pops to the font below but never past
// the last one. A font tag with exclude_backlog=1 applies no colour yet still pushes. So in the
// last case the /font pops the excluded green and leaves the earlier red, while the default colour
// is white.
TEST_F(BackLogTest, ReplayFollowsTheFontStack)
{
    const auto colored = [](const char* color, bool exclude) {
        CScriptBlock block = tag("font", { { "color", color } });
        if (exclude)
            block.set("exclude_backlog", "1");
        return block;
    };
    struct {
        const char* what;
        IPageSink::FONT_STACK stack;
        IPageSink::BLOCK_LIST blocks;
        int size;
        uint32_t color;
    } cases[] = {
        { "a close restores the outer font", { font(10), font(12) }, { print("あ"), tag("/font"), print("い") }, 10,
          0xFFFFFF },
        { "an unmatched close keeps the only font", { font(12) }, { tag("/font"), print("あ") }, 12, 0xFFFFFF },
        { "a font tag applies", { font(12) }, { colored("ff0000", false), print("あ") }, 12, 0xFF0000 },
        { "excluded from the backlog", { font(12) }, { colored("ff0000", true), print("あ") }, 12, 0xFFFFFF },
        { "an excluded font still pops", { font(12) },
          { colored("ff0000", false), colored("00ff00", true), print("あ"), tag("/font") }, 12, 0xFF0000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh layer per case keeps one case's font changes out of the next.
        auto layer = makeLayer();
        m_backlog->renderPage(c.stack, c.blocks, false, *layer);
        EXPECT_EQ(layer->getProperty().size, c.size);
        EXPECT_EQ(layer->getProperty().color, c.color);
    }
}

// rt breaks the line after あい. The ruby text はな is not part of any line's text, and the second
// /ruby has no open ruby and prints nothing. The lines come out as あい and 花う, with the layout
// finalized by the replay.
TEST_F(BackLogTest, ReplayPrintsRubyAndLines)
{
    IPageSink::BLOCK_LIST blocks { print("あい"), tag("rt"), tag("ruby", { { "text", "はな" } }), print("花"),
                                   tag("/ruby"), tag("/ruby"), print("う") };
    m_backlog->renderPage({ font(16) }, blocks, false, *m_layer);
    EXPECT_EQ(lineTexts(*m_layer), (std::vector<std::string> { "あい", "花う" }));
    EXPECT_TRUE(m_layer->isLayoutFinal());
}

// The true argument is scroll mode: both the stack's top 40 and the tag's top 30 end up as 0.
TEST_F(BackLogTest, ScrollModeReplaysEveryFontAtTopZero)
{
    CFontProperty placed = font(16);
    placed.top = 40.0f;
    m_backlog->renderPage({ placed }, { tag("font", { { "top", "30" } }), print("あ") }, true, *m_layer);
    EXPECT_EQ(m_layer->getProperty().top, 0.0f);
}

// Text between voice and /voice becomes one link over its two characters いう. Its action hands the
// voice block, unchanged, to the player given to setVoicePlayer. The action runs after links are
// disabled, and the link's first character then has a highlight.
TEST_F(BackLogTest, VoicedTextIsALinkThatPlaysTheVoiceAgain)
{
    std::vector<CScriptBlock> played;
    m_backlog->setVoicePlayer([&played](const CScriptBlock& voice) { played.push_back(voice); });
    const CScriptBlock voice = tag("voice", { { "file", "v001.ogg" }, { "color", "00ff00" } });
    m_backlog->renderPage({ font(16) }, { print("あ"), voice, print("いう"), tag("/voice"), print("え") }, false,
                          *m_layer);
    ASSERT_EQ(m_layer->getLinks().size(), 1u);
    EXPECT_EQ(m_layer->getLinks()[0]->chars.size(), 2u);
    EXPECT_EQ(m_layer->getProperty().color, 0xFFFFFFu) << "/voice pops the voice's colour";
    m_layer->disableLinks();
    m_layer->getLinks()[0]->action();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], voice);
    EXPECT_TRUE(m_layer->getLinks()[0]->chars[0]->highlight != nullptr);
}

TEST_F(BackLogTest, SavedFormRoundTrips)
{
    CFontProperty red = font(20);
    red.color = 0xFF0000;
    // Text is printed and laid out before addPage, so the page rectangle taken from the layer has
    // width, which the EXPECT_GT below checks.
    m_layer->print("あいう");
    m_layer->finalizeLayout();
    m_backlog->addPage({ font(16), red }, { print("あいう"), tag("/font"), print("え") }, true, "第一章", *m_layer);
    m_backlog->addPage({ font(16) }, { print("お"), tag("rt") }, true, "", *m_layer);
    // Every tween field is set away from its default, so the round trip compares each one. The
    // default tween in TWEEN_DOWN_IN checks that a list's length survives, and TWEEN_UP_IN checks
    // that an untouched list loads empty.
    CTextLayer::CTweenInfo tween;
    tween.param = CTextLayer::CTweenInfo::PARAM_ALPHA;
    tween.entire = true;
    tween.ease = 3;
    tween.diff = -1.5f;
    tween.time = 300;
    tween.delay = 20;
    tween.randomDelay = true;
    tween.reserved = 7;
    tween.out = true;
    m_backlog->tweenList(IPageSink::TWEEN_UP_OUT).push_back(tween);
    m_backlog->tweenList(IPageSink::TWEEN_DOWN_IN).push_back(CTextLayer::CTweenInfo());

    CSerializer writer;
    m_backlog->save(writer);
    CSerializer reader;
    // open returns false on success, as the ASSERT_FALSE reads; the bytes from finish are read
    // back in keyed form.
    ASSERT_FALSE(reader.open(CSerializer::FORM_KEYED, writer.finish()));
    CBackLog loaded;
    loaded.load(reader);

    ASSERT_EQ(loaded.pageCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const CBackLog::CPage& a = m_backlog->pages()[static_cast<size_t>(i)];
        const CBackLog::CPage& b = loaded.pages()[static_cast<size_t>(i)];
        EXPECT_EQ(b.left, a.left);
        EXPECT_EQ(b.top, a.top);
        EXPECT_EQ(b.right, a.right);
        EXPECT_EQ(b.bottom, a.bottom);
        EXPECT_EQ(b.annotation, a.annotation);
        EXPECT_EQ(loaded.pageFonts(i), m_backlog->pageFonts(i));
        EXPECT_EQ(loaded.pageBlocks(i), m_backlog->pageBlocks(i));
    }
    EXPECT_GT(loaded.pages()[0].right, loaded.pages()[0].left) << "the page rectangle holds the text";
    EXPECT_EQ(loaded.tweenList(IPageSink::TWEEN_UP_OUT), (CTextLayer::TWEEN_LIST { tween }));
    EXPECT_EQ(loaded.tweenList(IPageSink::TWEEN_DOWN_IN).size(), 1u);
    EXPECT_TRUE(loaded.tweenList(IPageSink::TWEEN_UP_IN).empty());
}

TEST_F(BackLogTest, BrokenSaveKeepsTheQueuesTheSameLength)
{
    // Pages but no font stacks or block lists.
    CSerializer writer;
    // Three pages are written under key 7 with nothing else. Loading this drops the page added
    // beforehand and ends at zero pages rather than three pages without stacks or blocks.
    writer.write(7, std::vector<CBackLog::CPage>(3));
    CSerializer reader;
    ASSERT_FALSE(reader.open(CSerializer::FORM_KEYED, writer.finish()));
    m_backlog->addPage({}, { print("a") }, true, "", *m_layer);
    m_backlog->load(reader);
    EXPECT_EQ(m_backlog->pageCount(), 0);

    CSerializer garbage;
    (void)garbage.open(CSerializer::FORM_KEYED, CMemory::copyOf(std::string_view("\x07\x00\x00\x00\xff\xff\xff\x7f garbage", 16)));
    m_backlog->load(garbage);
    EXPECT_EQ(m_backlog->pageCount(), 0);
}

} // namespace
} // namespace velnora::test
