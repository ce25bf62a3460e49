// Layout of the text layer on the test font (full-width characters are as
// wide as the size, ASCII half as wide): units, kinsoku, indents, ruby,
// alignment, overflow, new lines, clearing and the tween order.
#include "text_fixture.h"

namespace velnora::test {
namespace {

// Lines separated by "/", blocks by "|", an indent spacer as "_".
std::string layout(const CTextLayer& layer)
{
    // Builds a one-string picture of the layout so each case compares a single value. It lists
    // every line of the layer in order, and each block as its text or as "_" when it is an indent
    // spacer.
    std::string out;
    for (const auto& line : layer.getLines()) {
        // The "/" goes before every line but the first, judged by the line's address rather than
        // by out. So an empty first line followed by one holding "あ" gives "/あ".
        if (!out.empty() || &line != &layer.getLines().front())
            out += "/";
        for (size_t i = 0; i < line->blocks.size(); ++i) {
            if (i)
                out += "|";
            // A spacer prints as "_" whatever text it holds, so the indent cases see where spacers
            // stand but not what they contain.
            out += line->blocks[i]->spacer ? "_" : line->blocks[i]->text;
        }
    }
    return out;
}

// --- units ------------------------------------------------------------------

struct SUnitCase {
    const char* name;
    const char* text;
    CTextLayer::STRING_SET wordParts;
    const char* expected;
};

class CUnits : public CTextTest, public ::testing::WithParamInterface<SUnitCase> { };

TEST_P(CUnits, CutsTextIntoUnits)
{
    // The box is 20 characters wide, so nothing wraps here; only the way the text is cut into
    // blocks shows.
    auto layer = makeLayer(20, 2);
    layer->setWordParts(GetParam().wordParts);
    const int32_t count = layer->print(GetParam().text);
    // print returns the number of characters it placed, which on a fresh layer must match the
    // layer's running count.
    EXPECT_EQ(count, layer->getCharCount());
    EXPECT_EQ(layout(*layer), GetParam().expected);
}

// ASCII letters run together into one block, while the space and "." stand alone. A word-part set
// replaces the default, so giving only "、" leaves letters unjoined and "word" falls into four
// blocks. Repeated parts such as "ーー" join into one block. Letters listed as parts join as "ab"
// while the unlisted "-" stands alone. "\n" starts a new line.
INSTANTIATE_TEST_SUITE_P(Text, CUnits, ::testing::Values(
    SUnitCase { "AsciiWordIsOneUnit", "a word.", {}, "a| |word|." },
    SUnitCase { "PartsWithoutLettersSplitWords", "word", { "、" }, "w|o|r|d" },
    SUnitCase { "PartsJoinRuns", "あーーい", { "ー" }, "あ|ーー|い" },
    SUnitCase { "LettersInParts", "ab-c", { "a", "b", "c" }, "ab|-|c" },
    SUnitCase { "NewlineStartsALine", "あ\nい", {}, "あ/い" }),
    [](const auto& info) { return std::string(info.param.name); });

// --- kinsoku ----------------------------------------------------------------

struct SKinsokuCase {
    const char* name;
    bool hung;
    const char* text;
    const char* expected;
};

class CKinsoku : public CTextTest, public ::testing::WithParamInterface<SKinsokuCase> { };

TEST_P(CKinsoku, BreaksLines)
{
    // The box is five full-width characters wide; the alignment cases show this is 80 pixels at
    // size 16. A sixth character therefore has to wrap.
    auto layer = makeLayer(5, 4);
    CFontProperty p = layer->getProperty();
    p.hung = GetParam().hung;
    layer->setProperty(p);
    // Every case here returns a positive count, meaning all of the text was placed.
    EXPECT_GT(layer->print(GetParam().text), 0);
    EXPECT_EQ(layout(*layer), GetParam().expected);
}

// With hung set, one head-prohibited mark may stick out past the fifth place. A second mark
// cannot, so "お" comes down to start the next line with both marks; without hanging, "お" comes
// down with "、". Openers may not end a line and move down with what follows them, two at a time if
// need be. After a newline, "、" may start a line. Nine half-width letters and "!" fill the line
// exactly, but after ten letters "!" starts the next line alone.
INSTANTIATE_TEST_SUITE_P(Text, CKinsoku, ::testing::Values(
    SKinsokuCase { "FitsExactly", true, "あいうえおか", "あ|い|う|え|お/か" },
    SKinsokuCase { "HangingPunctuation", true, "あいうえお、か", "あ|い|う|え|お|、/か" },
    SKinsokuCase { "PushDownWithoutHanging", false, "あいうえお、か", "あ|い|う|え/お|、|か" },
    SKinsokuCase { "SecondMarkPushesDown", true, "あいうえお、。", "あ|い|う|え/お|、|。" },
    SKinsokuCase { "OpenerMovesWithNext", true, "あいうえ「か", "あ|い|う|え/「|か" },
    SKinsokuCase { "OpenersMoveTogether", true, "あいう「「か", "あ|い|う/「|「|か" },
    SKinsokuCase { "AfterNewlineNotProhibited", true, "あ\n、い", "あ/、|い" },
    SKinsokuCase { "AsciiMarks", false, "abcdefghi!", "abcdefghi|!" },
    SKinsokuCase { "AsciiMarkPushesWord", false, "abcdefghij!", "abcdefghij/!" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CTextTest, HangingMarkSticksOutOfTheBox)
{
    auto layer = makeLayer(5, 4);
    layer->print("あいうえお、");
    // The five characters fill 80, and the hanging "、" adds its 16 outside the box, giving 96.
    // getTextWidth reports the same 96, not the box width.
    EXPECT_EQ(layer->getLines()[0]->width, 96.0f);
    EXPECT_EQ(layer->getTextWidth(), 96.0f);
    // The last-line width reads 0 here, although the one placed line is 96 wide.
    EXPECT_EQ(layer->getLastLineWidth(), 0.0f);
}

TEST_F(CTextTest, ProhibitSetsReplaceAndRestoreTheDefaults)
{
    auto layer = makeLayer(5, 4);
    EXPECT_TRUE(layer->getHeadProhibit().contains("、"));
    EXPECT_TRUE(layer->getFootProhibit().contains("「"));
    // The first set lists what may not start a line and the second what may not end one. Setting
    // them replaces the defaults entirely, as the next check shows.
    layer->setProhibit({ "か" }, { "あ" });
    EXPECT_EQ(layer->getHeadProhibit(), CTextLayer::STRING_SET({ "か" }));
    layer->print("いうえおあか");
    // "か" may not begin the line and "あ" not end one: both move down.
    EXPECT_EQ(layout(*layer), "い|う|え|お/あ|か");
    // resetProhibit brings back the defaults for the layer's charset, which is UTF-8 here.
    layer->resetProhibit();
    EXPECT_EQ(layer->getHeadProhibit(), defaultHeadProhibit(ENCODING_UTF8));
    // The default sets depend on the encoding; for EUC-JP the head set has exactly 10 entries.
    EXPECT_EQ(defaultHeadProhibit(ENCODING_EUCJP).size(), 10u);
    // In Shift-JIS the full-width marks are Shift-JIS bytes.
    EXPECT_TRUE(defaultFootProhibit(ENCODING_SJIS).contains("\x81\x75"));
}

// --- indents ----------------------------------------------------------------

struct SIndentCase {
    const char* name;
    int32_t range;
    bool nest;
    const char* text;
    const char* expected;
};

class CIndent : public CTextTest, public ::testing::WithParamInterface<SIndentCase> { };

TEST_P(CIndent, WrapsAfterTheOpener)
{
    auto layer = makeLayer(5, 6);
    // Two bracket pairs are registered. After an opener, wrapped lines start with a spacer until
    // its closer arrives. range limits how far into a line the opener may stand, and nest lets
    // openers stack.
    layer->setIndent({ { "「", "」" }, { "（", "）" } }, GetParam().range, GetParam().nest);
    layer->print(GetParam().text);
    EXPECT_EQ(layout(*layer), GetParam().expected);
}

// In the first case "」" arrives on the second line, so the third line has no spacer. A newline
// inside the brackets keeps the spacer. With range 2, an opener at 0-based place 1 indents but one
// at place 2 does not. Two openers give a single spacer with or without nest. In the last case the
// third "（" moves to the second line, which gets no spacer, while the third line starts with one.
INSTANTIATE_TEST_SUITE_P(Text, CIndent, ::testing::Values(
    SIndentCase { "UntilTheCloser", 0, false, "「あいうえおか」きくけ", "「|あ|い|う|え/_|お|か|」|き/く|け" },
    SIndentCase { "NewlineKeepsIndent", 0, false, "「あ\nい」\nう", "「|あ/_|い|」/う" },
    SIndentCase { "WithinRange", 2, false, "あ「うえおかき", "あ|「|う|え|お/_|か|き" },
    SIndentCase { "PastRange", 2, false, "あい「えおかき", "あ|い|「|え|お/か|き" },
    SIndentCase { "NoNesting", 0, false, "「（あいうえおか", "「|（|あ|い|う/_|え|お|か" },
    SIndentCase { "Nesting", 0, true, "「（あいうえおか", "「|（|あ|い|う/_|え|お|か" },
    SIndentCase { "TooDeepDropsIndent", 0, true, "「（いう（あいうえお", "「|（|い|う/（|あ|い|う|え/_|お" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CTextTest, IndentSurvivesClearing)
{
    auto layer = makeLayer(5, 4);
    layer->setIndent({ { "「", "」" } }, 0, false);
    layer->print("「あい");
    // clearNow empties the page, but the open 「 is still counted, so the new page starts with a
    // spacer and the depth stays 1.
    layer->clearNow();
    EXPECT_EQ(layout(*layer), "_");
    EXPECT_EQ(layer->getIndentDepth(), 1u);
    // The closer on the new page ends the indent and the depth drops to 0. "え" then continues on
    // the same line.
    layer->print("う」え");
    EXPECT_EQ(layout(*layer), "_|う|」|え");
    EXPECT_EQ(layer->getIndentDepth(), 0u);
}

// --- ruby -------------------------------------------------------------------

struct SRubyCase {
    const char* name;
    const char* base;
    const char* ruby;
    float width;
    std::vector<float> baseX;
    std::vector<float> rubyX;
};

class CRuby : public CTextTest, public ::testing::WithParamInterface<SRubyCase> { };

TEST_P(CRuby, SpreadsTheNarrowerSide)
{
    const SRubyCase& c = GetParam();
    // The box is ten characters wide, so even the 56-wide case fits in one block.
    auto layer = makeLayer(10, 2);
    // addText puts the base and its ruby into a single block, and a negative result would leave no
    // block to inspect.
    ASSERT_GE(layer->addText(c.base, c.ruby), 0);
    const auto& block = layer->getLines()[0]->blocks.at(0);
    EXPECT_EQ(block->width, c.width);
    std::vector<float> baseX;
    std::vector<float> rubyX;
    for (const auto& ch : block->base) {
        baseX.push_back(ch->x);
        // Ruby characters here are 8 wide and sit at y 0. Base characters therefore start at y 8,
        // and the block is 8 + 16 = 24 high.
        EXPECT_EQ(ch->y, 8.0f);
    }
    for (const auto& ch : block->ruby) {
        rubyX.push_back(ch->x);
        EXPECT_EQ(ch->y, 0.0f);
    }
    EXPECT_EQ(baseX, c.baseX);
    EXPECT_EQ(rubyX, c.rubyX);
    EXPECT_EQ(block->height, 24.0f);
}

// "愛" is 16 wide and "あいう" 24, so the base is centred at (24 - 16) / 2 = 4. With a base of 32 and
// ruby of 56, the spare 24 splits into three gaps of 8, before, between and after the base
// characters, putting them at 8 and 32. One ruby character over a 32-wide base is centred at 12.
INSTANTIATE_TEST_SUITE_P(Text, CRuby, ::testing::Values(
    SRubyCase { "RubyWiderSpreadsBase", "愛", "あいう", 24.0f, { 4.0f }, { 0.0f, 8.0f, 16.0f } },
    SRubyCase { "EqualGapsAroundBase", "愛安", "あいうえおかき", 56.0f, { 8.0f, 32.0f },
                { 0.0f, 8.0f, 16.0f, 24.0f, 32.0f, 40.0f, 48.0f } },
    SRubyCase { "BaseWiderSpreadsRuby", "愛安", "あ", 32.0f, { 0.0f, 16.0f }, { 12.0f } },
    SRubyCase { "EqualWidths", "愛", "あい", 16.0f, { 0.0f }, { 0.0f, 8.0f } },
    SRubyCase { "NoRuby", "愛安", "", 32.0f, { 0.0f, 16.0f }, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CTextTest, KerningWidensCharactersButNotTheSpread)
{
    auto layer = makeLayer(10, 2);
    CFontProperty p = layer->getProperty();
    p.kerning = 2.0f;
    p.spaceTop = 1.0f;
    p.spaceMiddle = 2.0f;
    p.spaceBottom = 3.0f;
    p.style = CFontProperty::STYLE_SHADOW | CFontProperty::STYLE_OUTLINE;
    layer->setProperty(p);
    layer->addText("愛安", "");
    const auto& block = layer->getLines()[0]->blocks.at(0);
    // Cells are 3 pixels larger with shadow and outline.
    EXPECT_EQ(block->base[0]->width, 21.0f);
    // The second character starts where the first ends, at 21 = 16 for the glyph + 3 for shadow
    // and outline + 2 for kerning. Kerning widens each cell rather than adding a gap, so the block
    // is 2 × 21 = 42.
    EXPECT_EQ(block->base[1]->x, 21.0f);
    EXPECT_EQ(block->width, 42.0f);
    EXPECT_EQ(block->height, 8.0f + 1.0f + 2.0f + 16.0f + 3.0f + 2.0f + 4.0f);
    EXPECT_EQ(block->base[0]->y, 8.0f + 1.0f + 2.0f + 1.0f + 2.0f);
}

// --- alignment and vertical lines ------------------------------------------

struct SAlignCase {
    const char* name;
    int32_t align;
    const char* text;
    std::vector<float> xs;
};

class CAlign : public CTextTest, public ::testing::WithParamInterface<SAlignCase> { };

TEST_P(CAlign, PlacesBlocks)
{
    // The box is 80 wide and the three characters take 48, leaving 32 for alignment to distribute.
    auto layer = makeLayer(5, 2);
    CFontProperty p = layer->getProperty();
    p.align = GetParam().align;
    layer->setProperty(p);
    layer->print(GetParam().text);
    // Block positions are read only after finalizeLayout has run.
    layer->finalizeLayout();
    EXPECT_EQ(blockXs(*layer, 0), GetParam().xs);
}

// Centring shifts the blocks by 32 / 2 = 16, and right alignment by 32. Equalize keeps the first
// block at 0 and puts the last at 80 - 16 = 64, so three blocks step by 32. A single block has
// nothing to spread and stays at 0. The hung line is 96 wide, so equalize squeezes its six blocks
// into the box with steps of 64 / 5 = 12.8.
INSTANTIATE_TEST_SUITE_P(Text, CAlign, ::testing::Values(
    SAlignCase { "Left", CFontProperty::ALIGN_LEFT, "あいう", { 0.0f, 16.0f, 32.0f } },
    SAlignCase { "Center", CFontProperty::ALIGN_CENTER, "あいう", { 16.0f, 32.0f, 48.0f } },
    SAlignCase { "Right", CFontProperty::ALIGN_RIGHT, "あいう", { 32.0f, 48.0f, 64.0f } },
    SAlignCase { "Equalize", CFontProperty::ALIGN_EQUALIZE, "あいう", { 0.0f, 32.0f, 64.0f } },
    SAlignCase { "EqualizeOneBlockIsLeft", CFontProperty::ALIGN_EQUALIZE, "あ", { 0.0f } },
    SAlignCase { "EqualizeHungLineShrinks", CFontProperty::ALIGN_EQUALIZE, "あいうえお、",
                 { 0.0f, 12.8f, 25.6f, 38.4f, 51.2f, 64.0f } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CTextTest, FinalLayoutStacksLinesAndSharesThePivot)
{
    auto layer = makeLayer(5, 4);
    CFontProperty p = layer->getProperty();
    p.left = 10.0f;
    p.top = 20.0f;
    p.entireRotate = 30.0f;
    p.vertical = true;
    p.size = 16;
    layer->setProperty(p);
    // Seven characters in a five-wide box make two lines.
    layer->print("あいうえおかき");
    layer->finalizeLayout();
    const auto& lines = layer->getLines();
    ASSERT_EQ(lines.size(), 2u);
    // Lines keep the left offset of 10 and stack down from the top of 20 by a line height of 24,
    // so the second line's top is 20 + 24 = 44.
    EXPECT_EQ(lines[1]->getLeft(), 10.0f);
    EXPECT_EQ(lines[1]->getTop(), 44.0f);
    // With vertical set, each line is turned by 90 degrees.
    EXPECT_EQ(lines[0]->getRotate(), 90.0f);
    // Widest line 80: pivot (40, 24) of the whole text, measured from each block.
    const auto& block = lines[1]->blocks[1];
    EXPECT_EQ(block->getAnchorX(), 40.0f - 16.0f);
    EXPECT_EQ(block->getAnchorY(), 24.0f - 24.0f);
    EXPECT_EQ(block->getRotate(), 30.0f);
    EXPECT_TRUE(layer->isLayoutFinal());
    // The text height is two lines of 24 each.
    EXPECT_EQ(layer->getTextHeight(), 48.0f);
}

// --- overflow ---------------------------------------------------------------

struct SOverflowCase {
    const char* name;
    int rows;
    bool hung;
    const char* text;
    int32_t result;
    const char* rest;
    const char* expected;
};

class COverflow : public CTextTest, public ::testing::WithParamInterface<SOverflowCase> { };

TEST_P(COverflow, ReportsTheUnitThatDoesNotFit)
{
    const SOverflowCase& c = GetParam();
    auto layer = makeLayer(5, c.rows);
    CFontProperty p = layer->getProperty();
    p.hung = c.hung;
    layer->setProperty(p);
    // rest starts as "unchanged" so a case can show that print leaves it alone when everything
    // fits.
    std::string_view rest = "unchanged";
    EXPECT_EQ(layer->print(c.text, &rest), c.result);
    EXPECT_EQ(rest, c.rest);
    EXPECT_EQ(layout(*layer), c.expected);
}

// When everything fits, print returns the character count. A full page gives -2, with rest at the
// first unit not placed. A unit wider than a line gives -1; the eleven letters need 88 against 80,
// and rest starts at that word. On a one-line page the opener stays as the last block and only "か"
// is left. With hanging off, "お" stays on the page and "、" is handed back.
INSTANTIATE_TEST_SUITE_P(Text, COverflow, ::testing::Values(
    SOverflowCase { "Fits", 2, true, "あいうえおかきくけこ", 10, "unchanged", "あ|い|う|え|お/か|き|く|け|こ" },
    SOverflowCase { "PageFull", 2, true, "あいうえおかきくけこさし", -2, "さし", "あ|い|う|え|お/か|き|く|け|こ" },
    SOverflowCase { "TooWide", 2, true, "あabcdefghijkい", -1, "abcdefghijkい", "あ" },
    // The opener stays on the page it was printed on rather than vanish.
    SOverflowCase { "KeptOpenerStays", 1, true, "あいうえ「か", -2, "か", "あ|い|う|え|「" },
    SOverflowCase { "PushedDownStays", 1, false, "あいうえお、", -2, "、", "あ|い|う|え|お" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CTextTest, OverflowKeepsTheCountOfThePlacedCharacters)
{
    auto layer = makeLayer(5, 1);
    std::string_view rest;
    EXPECT_EQ(layer->print("あいうえ「か", &rest), -2);
    // The count includes the opener left on the page, making five characters.
    EXPECT_EQ(layer->getCharCount(), 5);
    // rest views into the string literal, so it stays valid after the page is cleared and prints
    // its one character on the next page.
    layer->clearNow();
    EXPECT_EQ(layer->print(rest), 1);
}

// --- new lines and clearing -------------------------------------------------

TEST_F(CTextTest, BlankLinesAndOmitting)
{
    auto layer = makeLayer(5, 6);
    layer->print("あ");
    layer->newLine(true);
    layer->newLine(true); // blank: skipped
    EXPECT_EQ(layer->getLines().size(), 2u);
    // newLine(false) adds a line even though the current one is blank.
    layer->newLine(false);
    EXPECT_EQ(layer->getLines().size(), 3u);
    // A finished empty line is as high as a line of text; the current one
    // has no height yet.
    EXPECT_EQ(layer->getLines()[1]->height, 24.0f);
    // 48 covers the line holding "あ" and the blank line at 24 each; the current third line adds
    // nothing yet.
    EXPECT_EQ(layer->getTextHeight(), 48.0f);
    layer->finalizeLayout();
    // After finalizeLayout, the third line sits below the two finished ones at 24 + 24.
    EXPECT_EQ(layer->getLines()[2]->getTop(), 48.0f);
}

TEST_F(CTextTest, ClearNowStartsAnEmptyPage)
{
    auto layer = makeLayer(5, 2);
    layer->print("あいうえおかき");
    // clearNow empties the page at once, resetting the count, the line index and the height, so
    // the next print starts over.
    layer->clearNow();
    EXPECT_EQ(layout(*layer), "");
    EXPECT_EQ(layer->getCharCount(), 0);
    EXPECT_EQ(layer->getLineIndex(), 0);
    EXPECT_EQ(layer->getTextHeight(), 0.0f);
    EXPECT_FALSE(layer->hasChars());
    EXPECT_EQ(layer->print("さ"), 1);
}

TEST_F(CTextTest, MissingFaceGivesEmptyBlocks)
{
    auto layer = makeLayer(5, 2);
    CFontProperty p = layer->getProperty();
    p.face = "nosuchface.ttf";
    layer->setProperty(p);
    // When the face cannot be loaded, print reports 0 characters placed, yet blocks holding the
    // text are still made with zero width.
    EXPECT_EQ(layer->print("あい"), 0);
    EXPECT_EQ(layout(*layer), "あ|い");
    EXPECT_EQ(layer->getLines()[0]->width, 0.0f);
}

TEST_F(CTextTest, MissingGlyphHasNoSpriteAndNoWidth)
{
    auto layer = makeLayer(5, 2);
    // The explicit length of 1 makes the view hold the NUL byte, which a plain char pointer would
    // cut off.
    layer->print(std::string_view("\0", 1)); // code 0 has no glyph
    const auto& ch = layer->getLines()[0]->blocks.at(0)->base.at(0);
    EXPECT_FALSE(ch->hasGlyph());
    EXPECT_EQ(ch->width, 0.0f);
}

// --- tweens -----------------------------------------------------------------

TEST_F(CTextTest, TweenOrderNumbersCharactersRubyAndBlocks)
{
    auto layer = makeLayer(10, 2);
    layer->print("あ");
    // "あ" forms one block and "愛安" with ruby "あいう" forms a second.
    layer->addText("愛安", "あいう");
    CTextLayer::CHAR_ORDER base;
    CTextLayer::CHAR_ORDER ruby;
    CTextLayer::BLOCK_ORDER blocks;
    layer->collectTweenOrder(0, base, ruby, blocks);
    std::vector<float> numbers;
    for (const auto& entry : base)
        numbers.push_back(entry.second);
    // Base characters are numbered 0, 1, 2 in reading order.
    EXPECT_EQ(numbers, std::vector<float>({ 0, 1, 2 }));
    numbers.clear();
    for (const auto& entry : ruby)
        numbers.push_back(entry.second);
    // The three ruby characters spread over the span of their two base characters, which starts at
    // 1. They step by 2 / 3, giving 1, 1 2/3 and 2 1/3.
    EXPECT_EQ(numbers, std::vector<float>({ 1.0f, 1.0f + 2.0f / 3.0f, 1.0f + 4.0f / 3.0f }));
    numbers.clear();
    for (const auto& entry : blocks)
        numbers.push_back(entry.second);
    EXPECT_EQ(numbers, std::vector<float>({ 0, 1 }));

    base.clear();
    ruby.clear();
    blocks.clear();
    // Starting from 1 leaves "あ" out, so two base characters remain, in one block.
    layer->collectTweenOrder(1, base, ruby, blocks);
    EXPECT_EQ(base.size(), 2u);
    EXPECT_EQ(blocks.size(), 1u);
}

TEST_F(CTextTest, AppearanceTweensRunOnNewCharactersOnly)
{
    auto layer = makeLayer(10, 2);
    CTextLayer::CTweenInfo fade;
    fade.param = CTextLayer::CTweenInfo::PARAM_ALPHA;
    fade.diff = -1.0f;
    fade.time = 100;
    fade.delay = 50;
    layer->print("あい");
    // With true, the characters start at alpha 0 and are tweened back to 1, with one tween per
    // character in the fixture's table.
    layer->applyTextTweens({ fade }, true);
    const auto& first = layer->getLines()[0]->blocks[0]->base[0];
    const auto& second = layer->getLines()[0]->blocks[1]->base[0];
    EXPECT_EQ(first->getAlpha(), 0.0f);
    EXPECT_EQ(second->getAlpha(), 0.0f);
    EXPECT_FALSE(layer->areTextTweensDone());
    EXPECT_EQ(m_tweens.size(), 2u);

    layer->print("う");
    // The second apply tweens only "う", the character printed since, so the table holds three
    // tweens, not five.
    layer->applyTextTweens({ fade }, true);
    EXPECT_EQ(m_tweens.size(), 3u);
    for (int i = 0; i < 20; ++i)
        frame(*layer);
    // After the frames the tweens are done and both earlier characters are back at alpha 1.
    EXPECT_TRUE(layer->areTextTweensDone());
    EXPECT_EQ(first->getAlpha(), 1.0f);
    EXPECT_EQ(second->getAlpha(), 1.0f);
}

TEST_F(CTextTest, FinishingTweensShowsTheFinalPage)
{
    auto layer = makeLayer(10, 2);
    CTextLayer::CTweenInfo slide;
    slide.param = CTextLayer::CTweenInfo::PARAM_TOP;
    slide.entire = true;
    slide.diff = 30.0f;
    slide.time = 1000;
    layer->print("あい");
    // With false, the whole text is offset by diff straight away, so the second block shows a top
    // of 30 before any frame runs.
    layer->applyTextTweens({ slide }, false);
    const auto& block = layer->getLines()[0]->blocks[1];
    EXPECT_EQ(block->getTop(), 30.0f);
    // Finishing jumps the tweens to their end and lays the page out again, putting the block back
    // at top 0.
    layer->finishTextTweensAndRelayout();
    EXPECT_EQ(block->getTop(), 0.0f);
    EXPECT_TRUE(layer->areTextTweensDone());
}

TEST_F(CTextTest, ClearingTweensKeepTheOldPageUntilTheyEnd)
{
    auto layer = makeLayer(10, 2);
    CTextLayer::CTweenInfo out;
    out.param = CTextLayer::CTweenInfo::PARAM_ALPHA;
    out.diff = -1.0f;
    out.time = 100;
    out.out = true;
    layer->print("あい");
    frame(*layer);
    // The out tween keeps the old line as a clearing line while the count resets, so new text can
    // be printed straight away.
    layer->clear({ out });
    EXPECT_EQ(layer->getClearingLines().size(), 1u);
    EXPECT_EQ(layer->getCharCount(), 0);
    layer->print("う");
    frame(*layer);
    // The new text does not join the clearing lines, which stay until their tweens end.
    EXPECT_EQ(layer->getClearingLines().size(), 1u);
    for (int i = 0; i < 10; ++i)
        frame(*layer);
    EXPECT_TRUE(layer->areClearTweensDone());
    // Once the clearing tweens are done the old lines are dropped and only "う" is left.
    EXPECT_TRUE(layer->getClearingLines().empty());
    EXPECT_EQ(layout(*layer), "う");
}

TEST_F(CTextTest, GlyphHangsAtTheEndOfTheText)
{
    auto layer = makeLayer(5, 3);
    auto glyph = std::make_shared<CDisplayObject>();
    // attachGlyph takes the object and the width it needs, 16 here.
    layer->attachGlyph(glyph, 16.0f);
    // An empty line gets an empty block to hold it.
    ASSERT_EQ(layer->getLines()[0]->blocks.size(), 1u);
    EXPECT_EQ(layer->getLines()[0]->blocks[0]->glyph, glyph);
    // A null glyph detaches the current one from its block.
    layer->attachGlyph(nullptr, 0.0f);
    EXPECT_EQ(layer->getLines()[0]->blocks[0]->glyph, nullptr);

    layer->print("いう");
    layer->attachGlyph(glyph, 16.0f);
    const auto last = layer->getLines()[0]->blocks.back();
    EXPECT_EQ(last->glyph, glyph);
    EXPECT_EQ(glyph->getLeft(), 16.0f);
    EXPECT_EQ(glyph->getTop(), 0.0f);

    CFontProperty p = layer->getProperty();
    p.hung = false;
    layer->setProperty(p);
    layer->print("えお");
    // With hanging off, a 17-wide glyph no longer fits after the four characters (64 + 17 > 80).
    // It leaves the old last block and moves to a block at left 0, one line height of 24 further
    // down.
    layer->attachGlyph(glyph, 17.0f);
    EXPECT_EQ(last->glyph, nullptr);
    EXPECT_EQ(layer->getLines()[0]->blocks.front()->glyph, glyph);
    EXPECT_EQ(glyph->getLeft(), 0.0f);
    EXPECT_EQ(glyph->getTop(), 24.0f);
}

} // namespace
} // namespace velnora::test
