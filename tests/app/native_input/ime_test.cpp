// CIme: typing into the message layer, Backspace by character, Enter, the
// input method's composition and candidates, and what the layer is given.
#include "app/native_input/ime.h"

#include "host/key_codes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velnora {
namespace {

using host::CHostEvent;

// Records the layer calls as one line: "clear|text|_" with composition
// prints marked "<u:...>".
class CRecordingLayer : public IImeTarget {
public:
    // Each redraw starts with a clear, so the record keeps only the latest redraw, as the
    // expectations after several edits show.
    void clearNow() override { shown = "clear"; }
    void print(const std::string& text, bool underline) override
    {
        shown += "|" + (underline ? "<u:" + text + ">" : text);
    }
    // Writes a backslash and n rather than a line break, so a candidate line still fits in one
    // expected string.
    void newLine() override { shown += "|\\n"; }

    std::string shown;
};

class ImeTest : public testing::Test {
protected:
    // The callbacks are set before start because start itself commits the default text, which
    // EnterCommitsAndFinishesOnce checks right after starting.
    void start(const std::string& defaultText = "")
    {
        ime.setCommitCallback([this](const std::string& text) { committed.push_back(text); });
        ime.setFinishCallback([this] { ++finished; });
        ime.start(layer, defaultText);
    }
    // Sends a key-down; handleEvent returns false when CIme takes the event and true when it is
    // left to the window.
    bool key(int32_t code) { return ime.handleEvent(CHostEvent::key(true, code)); }

    std::shared_ptr<CRecordingLayer> layer = std::make_shared<CRecordingLayer>();
    CIme ime;
    std::vector<std::string> committed;
    int finished = 0;
};

TEST_F(ImeTest, TypingAndBackspace)
{
    start();
    EXPECT_EQ(layer->shown, "clear||_");
    EXPECT_FALSE(ime.handleEvent(CHostEvent::textInput("a")));
    EXPECT_FALSE(ime.handleEvent(CHostEvent::textInput("b")));
    EXPECT_FALSE(key(KEY_BACK));
    EXPECT_EQ(ime.getText(), "a");
    EXPECT_EQ(committed.back(), "a"); // the variable follows every redraw
    EXPECT_EQ(layer->shown, "clear|a|_");
    ime.handleEvent(CHostEvent::textInput("日本"));
    // "日本" is two 3-byte characters, so one Backspace removes only 本 and leaves "a日".
    key(KEY_BACK);
    EXPECT_EQ(ime.getText(), "a日");
    key(KEY_BACK);
    key(KEY_BACK);
    key(KEY_BACK); // nothing left to remove
    EXPECT_EQ(ime.getText(), "");
}

TEST_F(ImeTest, EnterCommitsAndFinishesOnce)
{
    start("名");
    EXPECT_EQ(committed.back(), "名");
    ime.handleEvent(CHostEvent::textInput("前"));
    // Cleared so the check below sees only what Enter commits.
    committed.clear();
    EXPECT_FALSE(key(KEY_RETURN));
    EXPECT_EQ(committed, std::vector<std::string> { "名前" });
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(ime.isActive());
    // After finishing nothing is claimed or changed.
    EXPECT_TRUE(key(KEY_RETURN));
    EXPECT_TRUE(ime.handleEvent(CHostEvent::textInput("x")));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(ime.getText(), "名前");
}

TEST_F(ImeTest, CompositionIsUnderlinedAndKeepsItsKeys)
{
    start("a");
    ime.handleEvent(CHostEvent::textEditing("にほ", 2));
    EXPECT_EQ(layer->shown, "clear|a|<u:にほ>|_");
    EXPECT_EQ(committed.back(), "a");
    // Backspace and Enter edit the composition, not the text.
    EXPECT_TRUE(key(KEY_BACK));
    EXPECT_TRUE(key(KEY_RETURN));
    EXPECT_EQ(finished, 0);
    ime.handleEvent(CHostEvent::textInput("日本"));
    EXPECT_EQ(layer->shown, "clear|a日本|_");
    EXPECT_FALSE(ime.isComposing());
    // An abandoned composition leaves the text as it was.
    ime.handleEvent(CHostEvent::textEditing("ご", 1));
    ime.handleEvent(CHostEvent::textEditing("", 0));
    EXPECT_EQ(layer->shown, "clear|a日本|_");
    // With composing over, Enter is taken again and finishes exactly once.
    EXPECT_FALSE(key(KEY_RETURN));
    EXPECT_EQ(finished, 1);
}

TEST_F(ImeTest, CandidatesOnALineOfTheirOwn)
{
    start();
    ime.handleEvent(CHostEvent::textEditing("かん", 2));
    // Index 1 makes "缶" the shown composition; the record then gets a newline and every candidate
    // followed by a space, the chosen one in brackets.
    ime.setCandidates({ "漢", "缶", "感" }, 1);
    EXPECT_EQ(ime.composition(), "缶");
    EXPECT_EQ(layer->shown, "clear||<u:缶>|\\n|漢 |[缶] |感 ");
    ime.handleEvent(CHostEvent::textInput("缶"));
    EXPECT_EQ(layer->shown, "clear|缶|_");
}

TEST_F(ImeTest, WithoutALayerNothingIsTaken)
{
    // With a null layer CIme never becomes active, so each event is left to the window.
    ime.start(nullptr, "x");
    EXPECT_TRUE(ime.handleEvent(CHostEvent::textInput("a")));
    EXPECT_TRUE(key(KEY_RETURN));
    EXPECT_FALSE(ime.isActive());
}

TEST_F(ImeTest, StopForgetsEverything)
{
    start("abc");
    ime.handleEvent(CHostEvent::textEditing("x", 1));
    // stop drops both the text and the open composition, and afterwards events are no longer
    // taken.
    ime.stop();
    EXPECT_EQ(ime.getText(), "");
    EXPECT_EQ(ime.composition(), "");
    EXPECT_TRUE(ime.handleEvent(CHostEvent::textInput("a")));
}

} // namespace
} // namespace velnora
