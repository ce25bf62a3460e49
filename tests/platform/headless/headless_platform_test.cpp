/*
 * Drives CHeadlessPlatform from a parsed input script, with a string stream taking its messages.
 * beginFrame(n) queues each scripted event up to frame n that has not yet been delivered, and
 * pollEvent hands them out in order. The input state follows those events. The window keeps its
 * title, cursor, message boxes, clipboard and close requests for tests to read, and the URL opener
 * records what it is asked to open.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace velnora::headless {
namespace {

// parse returns true when a line fails, so EXPECT_FALSE reports a bad script in the test that
// wrote it.
CInputScript scriptOf(std::string_view text)
{
    CInputScript script;
    std::vector<CInputScriptError> errors;
    EXPECT_FALSE(script.parse(text, errors));
    return script;
}

// Polls until the queue is empty and keeps only each event's type, in delivery order.
std::vector<host::EVENT> drain(host::IHostWindow& window)
{
    std::vector<host::EVENT> types;
    host::CHostEvent event;
    while (window.pollEvent(event))
        types.push_back(event.type);
    return types;
}

TEST(HeadlessPlatform, ScriptedEventsArriveBeforeTheirFrame)
{
    std::ostringstream messages;
    CHeadlessPlatform platform(scriptOf("0 move 1 1\n2 click 10 20\n2 text a\n5 close\n"), messages);
    host::IHostWindow* window = platform.openWindow({ "game", 640, 480 });
    ASSERT_NE(window, nullptr);
    host::IInputSource& input = window->input();

    platform.beginFrame(0);
    EXPECT_EQ(drain(*window), (std::vector<host::EVENT> { host::EVENT::MOUSE_MOVE }));
    platform.beginFrame(1);
    EXPECT_TRUE(drain(*window).empty());
    platform.beginFrame(2);
    EXPECT_EQ(platform.clock().timeGetTime(), 1033u);
    // The click at frame 2 queues a move and a button down; its button up waits for frame 3.
    EXPECT_EQ(drain(*window),
        (std::vector<host::EVENT> {
            host::EVENT::MOUSE_MOVE, host::EVENT::MOUSE_BUTTON_DOWN, host::EVENT::TEXT_INPUT }));
    // Button 1 of the click reads as key code 1 being down.
    EXPECT_TRUE(input.isKeyDown(1));
    EXPECT_EQ(input.cursor().x, 10);
    EXPECT_TRUE(input.cursor().inClient);
    input.acknowledge();
    platform.beginFrame(3);
    drain(*window);
    // After acknowledge, the button up from frame 3 clears it.
    EXPECT_FALSE(input.isKeyDown(1));
    // frames skipped by the runner still deliver their events
    platform.beginFrame(9);
    EXPECT_EQ(drain(*window), (std::vector<host::EVENT> { host::EVENT::WINDOW_CLOSE }));
    // Repeating a frame delivers nothing a second time.
    platform.beginFrame(9);
    EXPECT_TRUE(drain(*window).empty());
}

TEST(HeadlessPlatform, ControllerIsAttachedWhenTheScriptUsesIt)
{
    std::ostringstream messages;
    CHeadlessPlatform withPad(scriptOf("1 press 256\n"), messages);
    // 256 is a controller code and 13 is not, so only the first script gets a controller.
    EXPECT_NE(withPad.openWindow({ "game", 64, 64 })->input().controller(), nullptr);
    CHeadlessPlatform withoutPad(scriptOf("1 press 13\n"), messages);
    EXPECT_EQ(withoutPad.openWindow({ "game", 64, 64 })->input().controller(), nullptr);
}

TEST(HeadlessPlatform, ZeroSizeMeansTheHeadlessDesktop)
{
    std::ostringstream messages;
    CHeadlessPlatform platform(scriptOf(""), messages);
    host::IHostWindow* window = platform.openWindow({ "game", 0, 64 });
    ASSERT_NE(window, nullptr);
    // A width of 0 takes HEADLESS_DESKTOP_WIDTH while the height stays as asked; a negative width
    // opens no window.
    EXPECT_EQ(window->clientWidth(), HEADLESS_DESKTOP_WIDTH);
    EXPECT_EQ(window->clientHeight(), 64);
    EXPECT_EQ(platform.openWindow({ "game", -1, 64 }), nullptr);
}

TEST(HeadlessPlatform, WindowRecordsWhatWouldBeShown)
{
    std::ostringstream messages;
    CHeadlessPlatform platform({}, messages);
    host::IHostWindow& window = *platform.openWindow({ "title", 800, 600 });
    CHeadlessWindow& headless = *platform.headlessWindow();

    window.setTitle("ゲーム");
    EXPECT_EQ(headless.title(), "ゲーム");
    window.setCursorVisible(false);
    EXPECT_FALSE(window.isCursorVisible());
    EXPECT_EQ(window.messageBox("デバッグ", "line 1\nline 2", host::MESSAGE_BUTTONS::OK, host::MESSAGE_ICON::NONE),
        host::MESSAGE_RESULT::OK);
    EXPECT_EQ(window.messageBox("q", "sure?", host::MESSAGE_BUTTONS::YES_NO, host::MESSAGE_ICON::WARNING),
        host::MESSAGE_RESULT::YES);
    // Each box is written to the stream as [message box] title: text; an OK box answers OK and a
    // yes/no box answers YES.
    EXPECT_EQ(messages.str(), "[message box] デバッグ: line 1\nline 2\n[message box] q: sure?\n");
    ASSERT_EQ(headless.messageBoxes().size(), 2u);
    // setClipboardText returns false on success.
    EXPECT_FALSE(window.setClipboardText("copied"));
    EXPECT_EQ(headless.clipboardText(), "copied");
    window.requestClose();
    EXPECT_EQ(drain(window), (std::vector<host::EVENT> { host::EVENT::WINDOW_CLOSE }));
    window.minimise();
    EXPECT_TRUE(window.isMinimised());

    // The opener records the string as given, shell characters and all, and reports success with
    // false.
    EXPECT_FALSE(platform.urlOpener().openUrl("https://example.com/; rm -rf ~"));
    EXPECT_EQ(platform.recordedUrls().opened(), (std::vector<std::string> { "https://example.com/; rm -rf ~" }));
}

} // namespace
} // namespace velnora::headless
