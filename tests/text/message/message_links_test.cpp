// Links in message text: clicks through the headless input run the link's
// event block and switch the layer's links off.
#include "message_game.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

// "はい" spans x 0-31 and "いいえ" x 48-95 of the first line, whose glyphs
// stand at y 8-23 under the ruby space.
constexpr const char* kClickYes = "30 click 8 16\n";
// Frame 60, later than kClickYes, at (56, 16), inside "いいえ".
constexpr const char* kClickNo = "60 click 56 16\n";

// starts counts runs from the top of the script. Every case expects 1, so a link click jumps to
// its label without restarting the script.
std::string choice(const std::string& yesLink, const std::string& afterYes)
{
    return "[var name=starts data=\"$starts + 1\"]\n" + yesLink + "はい[/link]　[link label=no]いいえ[/link][stop]\n"
        + "*yes\n[var name=yes data=1]\n" + afterYes + "[stop]\n" + "*no\n[var name=no data=1]\n[stop]\n";
}

TEST(MessageLinksTest, ClickRunsTheLinkAndDisablesEveryLinkOfTheLayer)
{
    struct {
        const char* name;
        std::string script;
        std::string input;
        const char* yes;
        const char* no;
    } cases[] = {
        { "no click", choice("[link label=yes]", ""), "", "", "" },
        { "first link", choice("[link label=yes]", ""), kClickYes, "1", "" },
        { "the other link is off after a click", choice("[link label=yes]", ""), std::string(kClickYes) + kClickNo, "1",
          "" },
        { "linkenable turns them on again", choice("[link label=yes]", "[linkenable]\n"),
          std::string(kClickYes) + kClickNo, "1", "1" },
        { "coloured link", choice("[link label=yes type=1 color=ff0000]", ""), kClickYes, "1", "" },
        { "unknown type makes plain text", choice("[link label=yes type=2]", ""), kClickYes, "", "" },
    };
    // The type=2 case expects neither label to run, so "はい" there is only text. A click on "いいえ"
    // after a click on "はい" runs "no" only if "[linkenable]" came in between.
    for (const auto& c : cases) {
        CGameSetup setup = messageGame(c.script);
        setup.input = c.input;
        const CGameRun run = runGame(setup);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run.var("yes"), c.yes);
        EXPECT_EQ(run.var("no"), c.no);
        EXPECT_EQ(run.var("starts"), "1");
    }
}

TEST(MessageLinksTest, HandlerOnlyLinkRunsItsTagAndKeepsThePosition)
{
    // handler= runs the given var tag on click instead of jumping, so h becomes 1 and the script
    // does not run again from the top.
    const std::string script = "[var name=starts data=\"$starts + 1\"]\n"
                               "[link handler=var name=h data=1]はい[/link][stop]\n";
    CGameSetup setup = messageGame(script);
    setup.input = kClickYes;
    const CGameRun run = runGame(setup);
    EXPECT_EQ(run.var("h"), "1");
    EXPECT_EQ(run.var("starts"), "1");
}

TEST(MessageLinksTest, LinkTagsAreRecordedInThePage)
{
    // The page keeps three tags: the link, its printed text and the closing tag, so linkdisable
    // and linkenable add no tags.
    const std::string script = "[link label=x]は[/link][linkdisable][linkenable]\n"
                               "[var name=p system=get_message_tags id=\"\"]\n[exit]\n";
    const CGameRun run = runGame(messageGame(script));
    ASSERT_EQ(run.var("p.size"), "3");
    EXPECT_EQ(run.var("p.0"), "[link label=\"x\"]");
    EXPECT_EQ(run.var("p.2"), "[/link]");
}

} // namespace
} // namespace velnora::test
