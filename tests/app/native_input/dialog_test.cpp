// CDialog on a headless window: the answer guard, keys and buttons, focus,
// one dialog at a time, and the picture it leaves on the output.
#include "app/native_input/dialog.h"

#include "gfx/soft/software_renderer.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/virtual_clock.h"
#include "host/key_codes.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <vector>

namespace velnora {
namespace {

using host::CHostEvent;

// One recorded answer: ok is 1 for OK and 0 for Cancel in the tests below, and -1 marks an unset
// value.
struct CAnswer {
    int32_t ok = -1;
    std::string text;
};

class DialogTest : public testing::Test {
protected:
    // Each member is passed to the next one built: messages to window, clock to dialog. The member
    // order keeps every argument constructed first.
    DialogTest()
        : window(request(800, 600), messages)
        , dialog(clock)
    {
    }

    static host::CWindowRequest request(int32_t width, int32_t height)
    {
        host::CWindowRequest r;
        r.clientWidth = width;
        r.clientHeight = height;
        return r;
    }

    // Returns show's result, which is false on success. Every answer the dialog gives is appended
    // to answers.
    bool open(const std::string& text, bool withCancel, bool inputMode)
    {
        return dialog.show(window, "Caption", text, withCancel, inputMode, [this](int32_t ok, const std::string& t) {
            answers.push_back({ ok, t });
        });
    }
    // Times are counted from openTime, the clock's frame-0 time, so at(500) means 500 ms after a
    // dialog opened at at(0).
    void at(uint32_t msAfterOpen) { clock.setTime(openTime + msAfterOpen); }
    bool key(int32_t code) { return dialog.handleEvent(CHostEvent::key(true, code)); }
    // Clicks the centre of a control by sending a press and then a release. Control rectangles are
    // relative to the client area, so the client's origin is added.
    void click(const TRectI& control)
    {
        const int32_t x = dialog.layout().client.left + control.left + control.width / 2;
        const int32_t y = dialog.layout().client.top + control.top + control.height / 2;
        dialog.handleEvent(CHostEvent::mouseButton(true, KEY_LBUTTON, x, y));
        dialog.handleEvent(CHostEvent::mouseButton(false, KEY_LBUTTON, x, y));
    }

    std::ostringstream messages;
    headless::CHeadlessWindow window;
    headless::CVirtualClock clock;
    CDialog dialog;
    std::vector<CAnswer> answers;
    uint32_t openTime = headless::CVirtualClock::frameTime(0);
};

// The guard lasts 500 ms. Keys before it are swallowed without an answer; from 500 ms on, Enter
// answers OK (1) and Escape answers Cancel (0).
TEST_F(DialogTest, AnswersOnlyAfterTheGuard)
{
    struct CCase {
        const char* name;
        int32_t key;
        uint32_t after;
        int32_t expected; // -1: no answer
    };
    const std::vector<CCase> cases = {
        { "Enter at once", KEY_RETURN, 0, -1 },
        { "Enter at 499 ms", KEY_RETURN, 499, -1 },
        { "Enter at 500 ms", KEY_RETURN, 500, 1 },
        { "Escape early", KEY_ESCAPE, 100, -1 },
        { "Escape later", KEY_ESCAPE, 600, 0 },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        at(0);
        ASSERT_FALSE(open("message", true, false));
        at(c.after);
        EXPECT_FALSE(key(c.key)); // claimed either way
        if (c.expected < 0) {
            EXPECT_TRUE(answers.empty());
            EXPECT_TRUE(dialog.isOpen());
            // Closes the unanswered dialog by hand so the next case can open a fresh one.
            dialog.destroyWindow();
        } else {
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].ok, c.expected);
            EXPECT_FALSE(dialog.isOpen());
        }
    }
}

TEST_F(DialogTest, InputModeEditsAndReturnsTheText)
{
    // In input mode the edit box starts with the message text and has focus. textEditing shows a
    // composition after the committed text without changing it. Committing "仮名" replaces the
    // composition, Backspace removes the last character, and Enter at 700 ms returns "名前は仮".
    ASSERT_FALSE(open("名前", true, true));
    EXPECT_EQ(dialog.focus(), CDialog::CONTROL_EDIT);
    EXPECT_EQ(dialog.editor().text(), "名前");
    dialog.handleEvent(CHostEvent::textInput("は"));
    dialog.handleEvent(CHostEvent::textEditing("かな", 2));
    EXPECT_EQ(dialog.editor().shownText(), "名前はかな");
    // Enter belongs to the composition until it commits.
    dialog.handleEvent(CHostEvent::textInput("仮名"));
    key(KEY_BACK);
    at(700);
    key(KEY_RETURN);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].ok, 1);
    EXPECT_EQ(answers[0].text, "名前は仮");
}

TEST_F(DialogTest, TabCyclesFocusAndSpacePressesTheFocusedButton)
{
    // Focus starts in the edit box, and Tab then moves OK, Cancel, edit box, OK. A fifth Tab
    // reaches Cancel, and the Space key presses it. The answer is 0 with the text still "x".
    ASSERT_FALSE(open("x", true, true));
    std::vector<int32_t> order;
    for (int i = 0; i < 4; ++i) {
        key(KEY_TAB);
        order.push_back(dialog.focus());
    }
    EXPECT_EQ(order,
        (std::vector<int32_t> {
            CDialog::CONTROL_OK, CDialog::CONTROL_CANCEL, CDialog::CONTROL_EDIT, CDialog::CONTROL_OK }));
    key(KEY_TAB); // Cancel
    at(600);
    dialog.handleEvent(CHostEvent::textInput(" ")); // typed only into the edit box
    key(KEY_SPACE);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].ok, 0);
    EXPECT_EQ(answers[0].text, "x");

    // Without Cancel, Tab goes from OK back to the edit box.
    ASSERT_FALSE(open("y", false, true));
    key(KEY_TAB);
    key(KEY_TAB);
    EXPECT_EQ(dialog.focus(), CDialog::CONTROL_EDIT);
}

TEST_F(DialogTest, MouseButtonsAnswerAfterTheGuard)
{
    // A message dialog starts with focus on OK. A click at 100 ms is ignored, and at 500 ms Cancel
    // answers 0. The returned text ends every line with \r\n, including the last one.
    ASSERT_FALSE(open("line one\nline two", true, false));
    EXPECT_EQ(dialog.focus(), CDialog::CONTROL_OK);
    at(100);
    click(dialog.layout().cancel);
    EXPECT_TRUE(answers.empty());
    at(500);
    click(dialog.layout().cancel);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].ok, 0);
    EXPECT_EQ(answers[0].text, "line one\r\nline two\r\n");
}

TEST_F(DialogTest, OneAtATimeAndNotWithoutAWindowArea)
{
    // A second show while one is open returns true (refused) and leaves the first dialog in place.
    // With a 0x0 window, show fails, no dialog opens and the callback is never called.
    ASSERT_FALSE(open("a", false, false));
    EXPECT_TRUE(open("b", false, false));
    dialog.destroyWindow();
    EXPECT_TRUE(answers.empty()); // closing without an answer calls nothing

    std::ostringstream sink;
    headless::CHeadlessWindow empty(request(0, 0), sink);
    bool called = false;
    EXPECT_TRUE(dialog.show(empty, "c", "t", true, false, [&](int32_t, const std::string&) { called = true; }));
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_FALSE(called);
}

TEST_F(DialogTest, WideMessageScrollsAcross)
{
    // 400 'W's are wider than the window, so the client width clamps to 798 and scrolls. With
    // focus in the text box, Right scrolls 20 pixels, Home returns to 0, and Left stops at 0.
    ASSERT_FALSE(open(std::string(400, 'W'), false, false));
    ASSERT_TRUE(dialog.layout().horizontalScroll);
    EXPECT_EQ(dialog.layout().clientWidth, 798);
    key(KEY_TAB); // OK -> the text box (no Cancel)
    ASSERT_EQ(dialog.focus(), CDialog::CONTROL_EDIT);
    key(KEY_RIGHT);
    EXPECT_EQ(dialog.scrollX(), 20);
    key(KEY_HOME);
    EXPECT_EQ(dialog.scrollX(), 0);
    key(KEY_LEFT);
    EXPECT_EQ(dialog.scrollX(), 0);
}

TEST_F(DialogTest, DrawsThePanelOverTheFrame)
{
    CSoftwareRenderer renderer;
    // initialize returns false on success. The back buffer is filled black first, so (5,5),
    // outside the centred panel, must still be black after drawing. A point just inside the client
    // area's lower-left corner must have a low byte near 0xF0.
    ASSERT_FALSE(renderer.initialize(800, 600));
    renderer.backBuffer().fill(0xFF000000);
    ASSERT_FALSE(open("hello", false, false));
    dialog.draw(renderer);
    const CDialogLayout& layout = dialog.layout();
    // The panel's face colour inside the client area, the game picture outside.
    const TPointI inside { layout.client.left + 2, layout.client.top + layout.clientHeight - 3 };
    EXPECT_NEAR(renderer.backBuffer().getPixel(inside) & 0xFF, 0xF0, 1);
    EXPECT_EQ(renderer.backBuffer().getPixel({ 5, 5 }) & 0xFFFFFF, 0);
}

} // namespace
} // namespace velnora
