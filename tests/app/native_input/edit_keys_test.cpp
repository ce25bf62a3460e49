// Ctrl+C and Ctrl+X against a clipboard that takes the text and one that does not.
#include <gtest/gtest.h>

#include <sstream>

#include "app/native_input/edit_keys.h"
#include "host/key_codes.h"
#include "platform/headless/headless_window.h"

namespace velnora::test {
namespace {

// Overrides setClipboardText to return true, which applyEditKey treats as a refused copy: the
// cases below expect a cut on this window to keep "abc" and report MOVED.
class CRefusingClipboardWindow : public headless::CHeadlessWindow {
public:
    using headless::CHeadlessWindow::CHeadlessWindow;
    bool setClipboardText(std::string_view) override { return true; }
};

TEST(EditKeys, ACutWhoseCopyFailedKeepsTheText)
{
    struct CCase {
        const char* name;
        bool clipboardTakesText;
        char letter;
        EDIT_KEY expected;
        const char* textAfter;
    };
    const CCase cases[] = {
        { "copy", true, 'C', EDIT_KEY::MOVED, "abc" },
        { "cut", true, 'X', EDIT_KEY::CHANGED, "" },
        { "copy refused", false, 'C', EDIT_KEY::MOVED, "abc" },
        { "cut refused", false, 'X', EDIT_KEY::MOVED, "abc" },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream messages;
        const host::CWindowRequest request { .title = "t", .clientWidth = 8, .clientHeight = 8 };
        headless::CHeadlessWindow taking(request, messages);
        CRefusingClipboardWindow refusing(request, messages);
        // Both windows are built on every pass and share one message stream; the case picks which
        // one receives Ctrl and the letter.
        headless::CHeadlessWindow& window = c.clipboardTakesText ? taking : refusing;
        window.post(host::CHostEvent::key(true, KEY_CONTROL));
        CLineEditor editor("abc");
        editor.selectAll();
        // The letter maps onto consecutive key codes from KEY_A, so 'X' gives KEY_A + 23, and Ctrl
        // has already been posted down on the chosen window.
        EXPECT_EQ(applyEditKey(editor, KEY_A + (c.letter - 'A'), window), c.expected);
        EXPECT_EQ(editor.text(), c.textAfter);
    }
}

} // namespace
} // namespace velnora::test
