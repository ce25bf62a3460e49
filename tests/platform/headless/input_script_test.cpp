/*
 * Pins the input-script language. parseInputLine turns one line of frame number, event name and
 * arguments into scripted events or a single error message. CInputScript.parse does the same for a
 * whole text: it collects errors with their line numbers, keeps the good lines and sorts events by
 * frame. describe renders each event as a short string such as 10:move 100,200, so the tables can
 * state what a line produces. loadInputFile adds file reading, and its messages are prefixed by
 * the path.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/input_script.h"
#include "support/temp_dir.h"

namespace velnora::headless {
namespace {

using host::EVENT;

// One event rendered as text, so that a table can say what a line produces.
std::string describe(const CScriptedEvent& e)
{
    const host::CHostEvent& v = e.event;
    std::ostringstream out;
    out << e.frame << ":";
    switch (v.type) {
    case EVENT::KEY_DOWN:
        out << "down " << v.code;
        break;
    case EVENT::KEY_UP:
        out << "up " << v.code;
        break;
    case EVENT::MOUSE_MOVE:
        out << "move " << v.x << "," << v.y;
        break;
    case EVENT::MOUSE_BUTTON_DOWN:
        out << "bdown " << v.code << "@" << v.x << "," << v.y;
        break;
    case EVENT::MOUSE_BUTTON_UP:
        out << "bup " << v.code << "@" << v.x << "," << v.y;
        break;
    case EVENT::WHEEL:
        out << "wheel " << v.value;
        break;
    case EVENT::CONTROLLER_BUTTON_DOWN:
        out << "pad down " << v.code;
        break;
    case EVENT::CONTROLLER_BUTTON_UP:
        out << "pad up " << v.code;
        break;
    case EVENT::CONTROLLER_AXIS:
        out << "axis " << v.code << "=" << v.value;
        break;
    case EVENT::CONTROLLER_HAT:
        out << "hat " << v.code << "=" << v.value;
        break;
    case EVENT::TEXT_INPUT:
        out << "text [" << v.text << "]";
        break;
    case EVENT::WINDOW_CLOSE:
        out << "close";
        break;
    case EVENT::WINDOW_MINIMISE:
        out << "minimise";
        break;
    case EVENT::WINDOW_MAXIMISE:
        out << "maximise";
        break;
    case EVENT::TOUCH_DOWN:
        out << "tdown " << v.touchId << "@" << v.x << "," << v.y;
        break;
    case EVENT::TOUCH_MOVE:
        out << "tmove " << v.touchId << "@" << v.x << "," << v.y;
        break;
    case EVENT::TOUCH_UP:
        out << "tup " << v.touchId << "@" << v.x << "," << v.y;
        break;
    // Types without a case print other, so an unexpected event still shows up in a table mismatch.
    default:
        out << "other";
        break;
    }
    return out.str();
}

// parseInputLine appends events to the vector and returns the error, if any.
std::vector<std::string> parseLine(std::string_view line, std::optional<std::string>& error)
{
    std::vector<CScriptedEvent> events;
    error = parseInputLine(line, events);
    std::vector<std::string> described;
    for (const CScriptedEvent& e : events)
        described.push_back(describe(e));
    return described;
}

struct CGoodLine {
    const char* line;
    std::vector<std::string> events;
};

// In text, the # of C# starts no comment but a # after spaces does, inner spaces stay and trailing
// ones go, and the escapes \\, \#, \n and \s give a backslash, #, a newline and a space.
TEST(InputScript, GoodLines)
{
    // click and key also queue their release on the next frame, rclick uses button 2, and a
    // trailing \r is ignored. 256 to 287 become pad buttons 0 to 31. 288 gives axis 0 at -1000,
    // 291 gives axis 1 at 1000 and 303 gives axis 7, and a release sets 0. 304 gives hat 0 and 319
    // gives hat 3, and a release gives -1. 2^40 is an accepted frame.
    const std::vector<CGoodLine> cases {
        { "", {} },
        { "   # only a comment", {} },
        { "#10 click 1 2", {} },
        { "10 click 100 200", { "10:move 100,200", "10:bdown 1@100,200", "11:bup 1@100,200" } },
        { "0 rclick -5 7   # right button", { "0:move -5,7", "0:bdown 2@-5,7", "1:bup 2@-5,7" } },
        { "\t3\tpress\t13\r", { "3:down 13" } },
        { "3 release 27", { "3:up 27" } },
        { "4 key 65", { "4:down 65", "5:up 65" } },
        { "4 key 1", { "4:down 1", "5:up 1" } },
        { "5 move 0 479", { "5:move 0,479" } },
        { "6 wheel up", { "6:wheel 1" } },
        { "6 wheel down", { "6:wheel -1" } },
        { "7 text こんにちは", { "7:text [こんにちは]" } },
        { "7 text C# is  fine   # comment", { "7:text [C# is  fine]" } },
        { "7 text a\\#b\\s\\\\\\n", { "7:text [a#b \\\n]" } },
        { "8 close", { "8:close" } },
        { "8 minimise", { "8:minimise" } },
        { "8 maximise", { "8:maximise" } },
        { "9 press 256", { "9:pad down 0" } },
        { "9 key 287", { "9:pad down 31", "10:pad up 31" } },
        { "9 press 288", { "9:axis 0=-1000" } },
        { "9 press 291", { "9:axis 1=1000" } },
        { "9 release 303", { "9:axis 7=0" } },
        { "9 press 304", { "9:hat 0=27000" } },
        { "9 press 319", { "9:hat 3=18000" } },
        { "9 release 305", { "9:hat 0=-1" } },
        { "12 touchdown 3 10 20", { "12:tdown 3@10,20" } },
        { "12 touchmove 3 11 20", { "12:tmove 3@11,20" } },
        { "12 touchup 3 11 20", { "12:tup 3@11,20" } },
        { "1099511627776 close", { "1099511627776:close" } },
    };
    for (const CGoodLine& c : cases) {
        std::optional<std::string> error;
        EXPECT_EQ(parseLine(c.line, error), c.events) << c.line;
        EXPECT_FALSE(error) << c.line << ": " << error.value_or("");
    }
}

struct CBadLine {
    const char* line;
    const char* error;
};

TEST(InputScript, BadLines)
{
    // Frames must be plain decimal up to 2^40, and event names are case-sensitive. Coordinates
    // must fit a signed 32-bit int, so 2147483648 fails. Key codes are decimal 0 to 319, with 136
    // and 137 kept for the wheel. Text must be UTF-8 without overlong forms or surrogates.
    const std::vector<CBadLine> cases {
        { "click 1 2", "expected a frame number (0 or more), found \"click\"" },
        { "-1 close", "expected a frame number (0 or more), found \"-1\"" },
        { "1e3 close", "expected a frame number (0 or more), found \"1e3\"" },
        { "1099511627777 close", "expected a frame number (0 or more), found \"1099511627777\"" },
        { "99999999999999999999999 close", "expected a frame number (0 or more), found \"99999999999999999999999\"" },
        { "5", "missing event after the frame number" },
        { "5 clik 1 2", "unknown event \"clik\"" },
        { "5 CLICK 1 2", "unknown event \"CLICK\"" },
        { "5 click 1", "\"click\" takes X Y" },
        { "5 click 1 2 3", "\"click\" takes X Y" },
        { "5 click x 2", "bad coordinate \"x\"" },
        { "5 move 1 2147483648", "bad coordinate \"2147483648\"" },
        { "5 press", "\"press\" takes a key code" },
        { "5 press 320", "key code 320 is outside 0-319" },
        { "5 key -1", "key code -1 is outside 0-319" },
        { "5 key 0x0D", "bad key code \"0x0D\"" },
        { "5 press 136", "key codes 136 and 137 are the wheel: use \"wheel up\" or \"wheel down\"" },
        { "5 wheel", "\"wheel\" takes up or down" },
        { "5 wheel left", "\"wheel\" takes up or down" },
        { "5 text", "\"text\" takes the text to type" },
        { "5 text # nothing", "\"text\" takes the text to type" },
        { "5 text bad\\q", "unknown escape in text (use \\\\ \\# \\n \\t \\s)" },
        { "5 text trailing\\", "unknown escape in text (use \\\\ \\# \\n \\t \\s)" },
        { "5 text \xff\xfe", "text is not valid UTF-8" },
        { "5 text \xc0\xaf", "text is not valid UTF-8" }, // overlong "/"
        { "5 text \xed\xa0\x80", "text is not valid UTF-8" }, // surrogate
        { "5 close now", "\"close\" takes no arguments" },
        { "5 touchdown 1 2", "\"touchdown\" takes ID X Y" },
        { "5 touchup -1 2 3", "bad touch id \"-1\"" },
    };
    // A bad line yields no events at all, only its message.
    for (const CBadLine& c : cases) {
        std::optional<std::string> error;
        EXPECT_TRUE(parseLine(c.line, error).empty()) << c.line;
        EXPECT_EQ(error.value_or("(none)"), c.error) << c.line;
    }
}

TEST(InputScript, FileReportsEveryBadLineWithItsNumber)
{
    const std::string_view text = "# test input\r\n"
                                  "2 key 13\r\n"
                                  "1 click 5 5\n"
                                  "1 bogus\n"
                                  "\n"
                                  "2 press 999\n"
                                  "3 close";
    CInputScript script;
    std::vector<CInputScriptError> errors;
    // parse returns true when any line failed.
    EXPECT_TRUE(script.parse(text, errors));
    ASSERT_EQ(errors.size(), 2u);
    // Error line numbers count from 1, with blank and comment lines included.
    EXPECT_EQ(formatInputError("run.txt", errors[0]), "run.txt:4: unknown event \"bogus\"");
    EXPECT_EQ(formatInputError("run.txt", errors[1]), "run.txt:6: key code 999 is outside 0-319");
    // good lines are kept, in frame order, file order within a frame
    std::vector<std::string> order;
    for (const CScriptedEvent& e : script.events())
        order.push_back(describe(e));
    EXPECT_EQ(order,
        (std::vector<std::string> { "1:move 5,5", "1:bdown 1@5,5", "2:down 13", "2:bup 1@5,5", "3:up 13", "3:close" }));
    // Both bounds are inclusive: frames 2 to 2 give two events, and 3 to 100 give the two at frame
    // 3.
    EXPECT_EQ(script.eventsBetween(2, 2).size(), 2u);
    EXPECT_EQ(script.eventsBetween(0, 0).size(), 0u);
    EXPECT_EQ(script.eventsBetween(3, 100).size(), 2u);
    EXPECT_FALSE(script.usesController());
}

TEST(InputScript, GoodFileHasNoErrors)
{
    CInputScript script;
    std::vector<CInputScriptError> errors;
    // 300 lies among the axis codes, so the script uses the controller.
    EXPECT_FALSE(script.parse("0 press 300\n", errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(script.usesController());
    // Parsing again replaces the earlier events rather than adding to them.
    EXPECT_FALSE(script.parse("", errors));
    EXPECT_TRUE(script.events().empty());
}

TEST(InputScript, LoadInputFileNamesTheFileInItsMessages)
{
    test::CTempDir dir;
    const std::string good = dir.write("good.txt", "1 key 13\n").string();
    const std::string bad = dir.write("bad.txt", "1 key 13\n2 jump\n").string();
    std::vector<std::string> messages;
    CInputScript script;
    // loadInputFile also returns true on failure. A bad file's messages carry the path and the
    // line number, and a missing file or a directory gives one message each.
    EXPECT_FALSE(loadInputFile(good, script, messages));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(script.events().size(), 2u);
    EXPECT_TRUE(loadInputFile(bad, script, messages));
    EXPECT_EQ(messages, (std::vector<std::string> { bad + ":2: unknown event \"jump\"" }));
    messages.clear();
    const std::string missing = dir.str() + "/missing.txt";
    EXPECT_TRUE(loadInputFile(missing, script, messages));
    EXPECT_EQ(messages, (std::vector<std::string> { missing + ": cannot read the input file" }));
    messages.clear();
    EXPECT_TRUE(loadInputFile(dir.str(), script, messages));
    EXPECT_EQ(messages.size(), 1u);
}

} // namespace
} // namespace velnora::headless
