// The dialog and ime tags from scenario scripts, with input files typing
// into them on the headless platform.
#include "native_game.h"

#include "platform/headless/input_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velnora::test {
namespace {

// Frame 36 is 600 ms after frame 0, when the dialog opened.
const std::string kInputDialog = "[dialog title=\"名前\" message=\"太郎\" varname=r textfield=name]\n"
                                 "[var name=after data=1]\n[exit]\n";

// Text at frame 5 is appended to the message "太郎" that serves as the default; Enter at frame 36,
// past the 500 ms guard, answers 1 and lets the script run on.
TEST(DialogTag, InputDialogTakesTypedTextOnEnter)
{
    CNativeGame game({ { "main.iet", kInputDialog } }, "5 text 様\n36 key 13\n");
    game.frames(20);
    // After 20 frames the script is held at the dialog with text input on, and the next tag has
    // not run.
    EXPECT_EQ(game.engine().status(), STATUS_DIALOG);
    EXPECT_TRUE(game.native().dialog().isOpen());
    EXPECT_TRUE(game.platform().headlessWindow()->isTextInputOn());
    EXPECT_FALSE(game.has("after"));
    game.frames(30);
    EXPECT_EQ(game.var("r"), "1");
    EXPECT_EQ(game.var("name"), "太郎様");
    EXPECT_EQ(game.var("after"), "1");
    EXPECT_FALSE(game.native().dialog().isOpen());
    EXPECT_FALSE(game.platform().headlessWindow()->isTextInputOn());
}

TEST(DialogTag, AnswersAndGuard)
{
    struct CCase {
        const char* name;
        std::string script;
        std::string input;
        const char* result;
        const char* text;
    };
    // At about 16.7 ms a frame, Enter at frame 29 falls inside the 500 ms guard and at frame 30
    // reaches it; two Tabs move to Cancel, which Space then presses.
    const std::vector<CCase> cases = {
        { "Enter within 500 ms is ignored", kInputDialog, "10 key 13\n29 key 13\n", "", "" },
        { "Enter at 500 ms answers", kInputDialog, "10 key 13\n30 key 13\n", "1", "太郎" },
        { "Escape cancels but the text still arrives", kInputDialog, "5 text x\n40 key 27\n", "0", "太郎x" },
        { "Tab to Cancel and Space", kInputDialog, "40 key 9\n41 key 9\n42 key 32\n", "0", "太郎" },
        { "text cut to textfieldsize characters",
            "[dialog message=\"\" varname=r textfield=name textfieldsize=3]\n[exit]\n",
            "2 text あいうえお\n40 key 13\n", "1", "あいう" },
        { "message dialog answers OK", "[dialog message=\"保存しました\" varname=r]\n[exit]\n", "40 key 13\n", "1",
            "" },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CNativeGame game({ { "main.iet", c.script } }, c.input);
        game.frames(50);
        EXPECT_EQ(game.var("r"), c.result);
        EXPECT_EQ(game.var("name"), c.text);
        // The engine stays in STATUS_DIALOG exactly when no answer was written to r.
        EXPECT_EQ(game.engine().status() == STATUS_DIALOG, std::string(c.result).empty());
    }
}

TEST(DialogTag, ThreeMessageLinesGiveClientHeight120)
{
    CNativeGame game({ { "main.iet", "[dialog title=t message=\"一行目\n二行目\n三行目\"]\n[exit]\n" } }, "");
    game.frames(2);
    ASSERT_TRUE(game.native().dialog().isOpen());
    EXPECT_EQ(game.native().dialog().layout().clientHeight, 120);
    // Without a textfield the dialog only shows its message, so text input stays off.
    EXPECT_FALSE(game.native().dialog().isInputMode());
    EXPECT_FALSE(game.platform().headlessWindow()->isTextInputOn());
}

TEST(DialogTag, KeysAreResetAndTouchComesBack)
{
    // The Enter that closes the dialog must not also pass the click wait.
    CNativeGame game({ { "main.iet", "[dialog message=m varname=r]\n[var name=a data=1]\n@\n[var name=b data=1]\n" } },
        "40 press 13\n");
    // At frame 30 the dialog is open and touch input is disabled.
    game.frames(30);
    EXPECT_TRUE(game.engine().touch().isDisabled());
    // The Enter at frame 40 answers the dialog and [var] sets a, but the same key does not pass
    // the @ wait, so b stays unset.
    game.frames(20);
    EXPECT_EQ(game.var("a"), "1");
    EXPECT_FALSE(game.has("b"));
    EXPECT_EQ(game.engine().status(), STATUS_CLICK_WAIT);
    EXPECT_FALSE(game.engine().touch().isDisabled());
}

TEST(DialogTag, AbandonedDialogCloses)
{
    CNativeGame game({ { "main.iet", "[dialog message=m varname=r]\n[var name=a data=1]\n[stop]\n" } }, "40 key 13\n");
    game.frames(5);
    ASSERT_TRUE(game.native().dialog().isOpen());
    // What a window button does to the dialog status.
    game.engine().restoreStatus();
    game.frames(45);
    EXPECT_FALSE(game.native().dialog().isOpen());
    EXPECT_FALSE(game.has("r"));
    EXPECT_EQ(game.var("a"), "1");
    EXPECT_FALSE(game.engine().touch().isDisabled());
}

TEST(DialogTag, IgnoredDuringADebugSkip)
{
    CNativeGame game({ { "main.iet",
                         "[dialog message=m varname=r]\n[var name=a data=1]\n[var name=b data=1]\n"
                         "[var name=c data=1]\n[stop]\n" } },
        "");
    // With a debug skip target set, the dialog tag is passed over and the tags after it run.
    game.engine().setDebugSkipTarget(3);
    game.frames(3);
    EXPECT_FALSE(game.native().dialog().isOpen());
    EXPECT_EQ(game.var("a"), "1");
}

// Shift-JIS "太郎" and "日本".
const std::string kSjisTaro = "\x91\xBE\x98\x59";
const std::string kSjisNihon = "\x93\xFA\x96\x7B";

TEST(NativeInputTags, ShiftJisGameRoundTrips)
{
    // The script carries Shift-JIS bytes and system.ini names no charset, so the fallback becomes
    // Shift-JIS, which is checked at frame 5.
    const std::string script = "[dialog message=\"" + kSjisTaro
        + "\" textfield=name]\n"
          "[ime varname=v default=\""
        + kSjisNihon + "\"]\n[exit]\n";
    CNativeGame game(
        { { "system.ini", "[WINDOWS]\n" }, { "main.iet", script } }, "3 text 様\n40 key 13\n45 text 語\n46 key 13\n");
    game.frames(5);
    ASSERT_EQ(processEncodingFallback(), ENCODING_SJIS);
    // The editor works in UTF-8, while the variables receive Shift-JIS bytes after converting
    // back.
    EXPECT_EQ(game.native().dialog().editor().text(), "太郎様");
    game.frames(50);
    EXPECT_EQ(game.var("name"), kSjisTaro + "\x97\x6C"); // "太郎様"
    EXPECT_EQ(game.var("v"), kSjisNihon + "\x8C\xEA"); // "日本語"
}

// Prints are joined without separators, compositions go in angle brackets, and clearNow empties
// the record.
class CRecordingLayer : public IImeTarget {
public:
    void clearNow() override { shown.clear(); }
    void print(const std::string& text, bool underline) override { shown += underline ? "<" + text + ">" : text; }
    void newLine() override { shown += "\n"; }
    std::string shown;
};

TEST(ImeTag, TypingIntoTheMessageLayer)
{
    auto layer = std::make_shared<CRecordingLayer>();
    CNativeInputHost host;
    // The native input asks this callback for the layer that CIme draws into.
    host.messageLayer = [layer] { return layer; };
    CNativeGame game({ { "main.iet", "[ime varname=v]\n[var name=after data=1]\n[exit]\n" } },
        "2 text ab\n3 key 8\n4 compose 1 か\n", host);
    // By frame 5 "ab" was typed, Backspace removed b and "か" is composing, shown but not
    // committed, so v is "a" and the script still waits.
    game.frames(5);
    EXPECT_EQ(game.var("v"), "a");
    EXPECT_EQ(layer->shown, "a<か>_");
    EXPECT_EQ(game.engine().status(), STATUS_WAITING);
    EXPECT_FALSE(game.has("after"));
    ASSERT_NE(game.native().ime(), nullptr);
}

TEST(ImeTag, EnterFinishesAndTheInputGoes)
{
    CNativeGame game(
        { { "main.iet", "[ime varname=v default=x]\n[var name=after data=1]\n[stop]\n" } }, "2 text y\n3 key 13\n");
    // At frame 2 the default is already committed and text input is on.
    game.frames(2);
    EXPECT_EQ(game.var("v"), "x");
    EXPECT_TRUE(game.platform().headlessWindow()->isTextInputOn());
    game.frames(3);
    EXPECT_EQ(game.var("v"), "xy");
    EXPECT_EQ(game.var("after"), "1");
    // Enter at frame 3 finishes: v gets "xy", the script continues, the ime object is released and
    // text input goes off.
    EXPECT_EQ(game.native().ime(), nullptr);
    EXPECT_FALSE(game.platform().headlessWindow()->isTextInputOn());
}

TEST(ImeTag, FieldOverThePictureAndItsGuard)
{
    CNativeInputHost host;
    // Fields are placed through this fit: x = 10 × 1.5 + 5 = 20, y = 20 × 1.5 + 7 = 37, width 101
    // × 1.5 = 151.5 gives 151, and height 30 × 1.5 = 45.
    host.displayFit = [] {
        CDisplayFit fit;
        fit.scale = 1.5f;
        fit.offsetX = 5;
        fit.offsetY = 7;
        return fit;
    };
    // Enter at frame 30 (500 ms) is too early for a field; at frame 70 it finishes.
    CNativeGame game({ { "main.iet",
                         "[ime type=field left=10 top=20 width=101 height=30 default=d varname=v]\n"
                         "[var name=after data=1]\n[stop]\n" } },
        "2 text e\n30 key 13\n70 key 13\n", host);
    // Frame 40 is past the first Enter at frame 30, which came before the field's one-second
    // guard, so after is still unset.
    game.frames(40);
    CTextField* field = game.native().textField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getX(), 20);
    EXPECT_EQ(field->getY(), 37);
    EXPECT_EQ(field->getWidth(), 151);
    EXPECT_EQ(field->getHeight(), 45);
    EXPECT_EQ(game.var("v"), "de");
    EXPECT_FALSE(game.has("after"));
    // The Enter at frame 70, more than a second in, finishes the input and removes the field.
    game.frames(40);
    EXPECT_EQ(game.var("after"), "1");
    EXPECT_EQ(game.native().textField(), nullptr);
}

TEST(ImeTag, FieldWithoutAreaDoesNotWait)
{
    // A zero width creates no field, so the tag does not wait and after is set at once.
    CNativeGame game({ { "main.iet", "[ime type=field width=0 height=10 varname=v]\n[var name=after data=1]\n" } }, "");
    game.frames(2);
    EXPECT_EQ(game.var("after"), "1");
    EXPECT_EQ(game.native().textField(), nullptr);
}

TEST(InputFile, ComposeEvents)
{
    std::vector<headless::CScriptedEvent> events;
    // parseInputLine returns false when a line parses; \s in the text becomes a space, and the
    // number after compose becomes the event code.
    EXPECT_FALSE(headless::parseInputLine("3 compose 1 か\\sな", events));
    EXPECT_FALSE(headless::parseInputLine("4 compose 0", events));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event.type, host::EVENT::TEXT_EDITING);
    EXPECT_EQ(events[0].event.text, "か な");
    EXPECT_EQ(events[0].event.code, 1);
    EXPECT_EQ(events[1].event.text, "");
    // A compose without a number, with a negative number, or with an invalid UTF-8 byte is
    // rejected by returning true.
    EXPECT_TRUE(headless::parseInputLine("4 compose", events));
    EXPECT_TRUE(headless::parseInputLine("4 compose -1 a", events));
    EXPECT_TRUE(headless::parseInputLine("4 compose 0 \xFF", events));
}

TEST(NativeInputTags, CtrlVPastesTheClipboardAsOneLine)
{
    // Ctrl held from frame 45; V at 46 pastes, A then C copies everything and
    // End then V pastes that copy; Enter at 60 ends the input.
    const std::string paste = "45 press 17\n46 key 86\n";
    const std::string copyAll = "47 key 65\n48 key 67\n49 release 17\n50 key 35\n51 press 17\n52 key 86\n53 release 17\n";
    const struct {
        const char* name;
        std::string script;
        std::string input;
        const char* text;
    } cases[] = {
        { "dialog", "[dialog message=\"\" varname=r textfield=v]\n[stop]\n", paste + "49 release 17\n60 key 13\n",
          "貼り付け" },
        { "dialog, copied and pasted back", "[dialog message=\"\" varname=r textfield=v]\n[stop]\n",
          paste + copyAll + "60 key 13\n", "貼り付け貼り付け" },
        { "input method text", "[ime varname=v default=x]\n[stop]\n", paste + "49 release 17\n60 key 13\n",
          "x貼り付け" },
        { "text field", "[ime type=field width=100 height=20 default=x varname=v]\n[stop]\n",
          paste + "49 release 17\n120 key 13\n", "x貼り付け" },
    };
    // The text-field case waits until frame 120 for Enter because a field finishes only after more
    // than a second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNativeGame game({ { "main.iet", c.script } }, c.input);
        // The clipboard holds a CRLF between two parts, and every case expects one line without
        // it; the headless window returns false on success.
        ASSERT_FALSE(game.platform().headlessWindow()->setClipboardText("貼り\r\n付け"));
        game.frames(130);
        EXPECT_EQ(game.var("v"), c.text);
    }
}

} // namespace
} // namespace velnora::test
