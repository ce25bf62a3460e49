// The one-line editor and the UTF-8 stepping under it: multibyte text,
// broken sequences from unchecked game text, and the trip of a Shift-JIS
// text through the UTF-8 editor and back.
#include "app/native_input/line_editor.h"
#include "app/native_input/utf8_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velnora {
namespace {

// One edit scenario: the starting text, the edits applied, then the text, the caret as a byte
// offset and the selection expected afterwards.
struct CEditCase {
    const char* name;
    const char* start;
    std::function<void(CLineEditor&)> edit;
    const char* text;
    size_t caret;
    const char* selected;
};

TEST(LineEditor, Edits)
{
    // "あ" is 3 bytes, "😀" 4, "é" 2.
    const std::vector<CEditCase> cases = {
        { "type at end", "ab", [](CLineEditor& e) { e.insert("c"); }, "abc", 3, "" },
        { "backspace removes a whole character", "aあ", [](CLineEditor& e) { e.backspace(); }, "a", 1, "" },
        { "backspace over 4-byte", "x😀", [](CLineEditor& e) { e.backspace(); }, "x", 1, "" },
        { "backspace at start", "ab",
            [](CLineEditor& e) {
                e.home(false);
                e.backspace();
            },
            "ab", 0, "" },
        { "delete forward multibyte", "あいう",
            [](CLineEditor& e) {
                e.home(false);
                // One step right from home crosses the 3-byte あ, so deleteForward removes い and
                // the caret stays at byte 3.
                e.moveRight(false);
                e.deleteForward();
            },
            "あう", 3, "" },
        { "delete at end", "ab", [](CLineEditor& e) { e.deleteForward(); }, "ab", 2, "" },
        { "insert in the middle", "aé",
            [](CLineEditor& e) {
                // Left steps over the 2-byte é, so the insert lands after "a" and the caret ends
                // at 1 + 3 + 3 = 7 bytes.
                e.moveLeft(false);
                e.insert("漢字");
            },
            "a漢字é", 7, "" },
        { "shift-select then type replaces", "hello",
            [](CLineEditor& e) {
                e.home(false);
                e.moveRight(true);
                e.moveRight(true);
                e.insert("J");
            },
            "Jllo", 1, "" },
        { "select with end", "あいう",
            [](CLineEditor& e) {
                // Two Lefts from the end pass う and い; End with Shift selects both and leaves the
                // caret at byte 9.
                e.moveLeft(false);
                e.moveLeft(false);
                e.end(true);
            },
            "あいう", 9, "いう" },
        { "left collapses a selection", "abcd",
            [](CLineEditor& e) {
                e.selectAll();
                e.moveLeft(false);
            },
            "abcd", 0, "" },
        { "backspace removes the selection", "abcd",
            [](CLineEditor& e) {
                e.home(false);
                e.moveRight(false);
                e.end(true);
                e.backspace();
            },
            "a", 1, "" },
        { "cut", "abcd",
            [](CLineEditor& e) {
                e.selectAll();
                e.cutSelection();
            },
            "", 0, "" },
        { "controls are not typed", "a", [](CLineEditor& e) { e.insert("b\r\n\tc\x7f"); }, "abc", 3, "" },
        { "default text loses line breaks", "one\ntwo", [](CLineEditor&) {}, "onetwo", 6, "" },
        { "commit ends the composition", "a",
            [](CLineEditor& e) {
                // Inserting while composing ends the composition; only the inserted character
                // reaches the text, giving "a漢".
                e.setComposition("かん", 2);
                e.insert("漢");
            },
            "a漢", 4, "" },
    };
    for (const CEditCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLineEditor editor(c.start);
        c.edit(editor);
        EXPECT_EQ(editor.text(), c.text);
        EXPECT_EQ(editor.caret(), c.caret);
        EXPECT_EQ(editor.selectedText(), c.selected);
        // Every case, including the one that opened a composition, must end with composing over.
        EXPECT_FALSE(editor.isComposing());
    }
}

TEST(LineEditor, CompositionIsShownAtTheCaretAndOwnsItsKeys)
{
    CLineEditor editor("ab");
    editor.moveLeft(false);
    // The composition sits at the caret after "a"; its second argument 1 puts the shown caret one
    // 3-byte character into it, at 1 + 3 bytes.
    editor.setComposition("にほん", 1);
    // The composition appears only in shownText and never enters text.
    EXPECT_EQ(editor.text(), "ab");
    EXPECT_EQ(editor.shownText(), "aにほんb");
    EXPECT_EQ(editor.shownCaret(), 1u + 3u);
    editor.setComposition("", 0);
    EXPECT_FALSE(editor.isComposing());
    EXPECT_EQ(editor.shownText(), "ab");
}

TEST(Utf8Text, BrokenSequencesStepOneByteAtATime)
{
    struct CCase {
        std::string text;
        size_t count;
    };
    // Truncated sequences, stray continuation bytes and 0xFF count as one character per byte.
    const std::vector<CCase> cases = {
        { "abc", 3 },
        { "あい", 2 },
        { "\xE3\x81", 2 }, // truncated 3-byte sequence
        { "\x80\x80x", 3 }, // stray continuation bytes
        { "\xF0\x9F\x98\x80", 1 }, // U+1F600
        { "\xFF", 1 },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(utf8::characterCount(c.text), c.count);
        // Backspace from the end reaches the start in `count` steps.
        size_t pos = c.text.size();
        size_t steps = 0;
        // Stepping back from the end must take as many steps as characterCount counts, so broken
        // bytes are treated alike in both directions.
        while (pos > 0) {
            pos = utf8::previousCharacter(c.text, pos);
            ++steps;
        }
        EXPECT_EQ(steps, c.count);
    }
    EXPECT_EQ(utf8::decode("あ", 0), U'あ');
    // A truncated sequence decodes to the replacement character U+FFFD.
    EXPECT_EQ(utf8::decode("\xE3\x81", 0), U'\uFFFD');
}

TEST(Utf8Text, CutToCharactersNeverSplitsOne)
{
    const std::string sjis = "\x82\xA0\x82\xA2"
                             "a"; // "あい" + "a" in Shift-JIS
    // Each Shift-JIS character here is two bytes, so a cut to 1 keeps two bytes; a count beyond
    // the text returns it whole and 0 returns empty.
    EXPECT_EQ(utf8::cutToCharacters(sjis, 1, ENCODING_SJIS), "\x82\xA0");
    EXPECT_EQ(utf8::cutToCharacters(sjis, 2, ENCODING_SJIS), "\x82\xA0\x82\xA2");
    EXPECT_EQ(utf8::cutToCharacters(sjis, 9, ENCODING_SJIS), sjis);
    EXPECT_EQ(utf8::cutToCharacters("あいう", 2, ENCODING_UTF8), "あい");
    EXPECT_EQ(utf8::cutToCharacters("ab", 0, ENCODING_UTF8), "");
}

TEST(LineEditor, ShiftJisTextRoundTripsThroughTheEditor)
{
    const std::string sjis = "\x93\xFA\x96\x7B\x8C\xEA"; // "日本語"
    // ASSERT_TRUE stops the test before the dereference if the conversion failed.
    const auto utf8 = convertText(sjis, ENCODING_SJIS, ENCODING_UTF8);
    ASSERT_TRUE(utf8);
    EXPECT_EQ(*utf8, "日本語");
    CLineEditor editor(*utf8);
    // Backspace removes the last UTF-8 character and the insert replaces it, so converting back
    // changes only the last two bytes.
    editor.backspace();
    editor.insert("人");
    const auto back = convertText(editor.text(), ENCODING_UTF8, ENCODING_SJIS);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, "\x93\xFA\x96\x7B\x90\x6C"); // "日本人"
}

} // namespace
} // namespace velnora
