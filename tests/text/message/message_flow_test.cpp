// Text, page breaks, ruby, fonts, layer changes and already-read marks, run
// as scenarios by the headless runner.
#include "message_game.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

// One frame after the first click wait has surely begun.
constexpr const char* kClick = "30 click 600 400\n";

TEST(MessageFlowTest, ClickEndsThePageWaitAndRpStartsANewOne)
{
    // "@" waits for a click before "[rp]". p1 is read before the wait and holds only "あいう" as a
    // single print tag.
    const std::string script = "あいう[var name=p1 system=get_message_tags id=\"\"]@[rp]えお\n"
                               "[var name=p2 system=get_message_tags id=\"\"]\n"
                               "[var name=w system=get_message_layer_width]\n"
                               "[var name=h system=get_message_layer_height]\n"
                               "[exit]\n";
    struct {
        const char* input;
        bool turned;
    } cases[] = { { "", false }, { kClick, true } };
    for (const auto& c : cases) {
        CGameSetup setup = messageGame(script);
        setup.input = c.input;
        const CGameRun run = runGame(setup);
        SCOPED_TRACE(c.input);
        EXPECT_EQ(run.var("p1.size"), "1");
        EXPECT_EQ(run.var("p1.0"), "[print data=\"あいう\"]");
        EXPECT_EQ(run.has("p2.size"), c.turned);
        if (!c.turned)
            continue;
        EXPECT_EQ(run.var("p2.size"), "1");
        EXPECT_EQ(run.var("p2.0"), "[print data=\"えお\"]");
        // The sizes measure only the new page: 32 across its two 16-pixel characters and 24 for
        // one line including ruby space.
        EXPECT_EQ(run.var("w"), "32");
        EXPECT_EQ(run.var("h"), "24");
    }
}

TEST(MessageFlowTest, OverflowContinuesWithExactlyTheUnprintedRest)
{
    // Three columns by two rows: six characters fit.
    const CMessageBox box { 3, 2 };
    struct {
        const char* text;
        const char* rest;
    } cases[] = {
        { "あいうえおかきくけこ", "きくけこ" },
        // The rest is not evaluated again as an expression.
        { "あいうえおか$1+1", "$1+1" },
    };
    for (const auto& c : cases) {
        CGameSetup setup = messageGame(std::string(c.text) + "\n[var name=p2 system=get_message_tags id=\"\"]\n[exit]\n", box);
        setup.input = kClick;
        const CGameRun run = runGame(setup);
        SCOPED_TRACE(c.text);
        // Overflow sets s.overflowed and writes the carried-over text, in parentheses, to the log.
        EXPECT_EQ(run.var("s.overflowed"), "1");
        EXPECT_EQ(run.var("p2.size"), "1");
        EXPECT_EQ(run.var("p2.0"), std::string("[print data=\"") + c.rest + "\"]");
        EXPECT_NE(run.log.find(std::string("メッセージレイヤーがあふれました。(") + c.rest + ")"), std::string::npos)
            << run.log;
    }
}

TEST(MessageFlowTest, OverflowWaitsForTheClickBeforeTheNewPage)
{
    // Eight characters overflow the six-character box. With no click the new page never starts, so
    // "after" stays unset.
    CGameSetup setup = messageGame("あいうえおかきく\n[var name=after data=1]\n[exit]\n", { 3, 2 });
    const CGameRun run = runGame(setup);
    EXPECT_EQ(run.var("s.overflowed"), "1");
    EXPECT_FALSE(run.has("after"));
}

TEST(MessageFlowTest, RubyThatOverflowsIsPrintedWholeOnTheNextPage)
{
    // The ruby unit is two columns wide and does not fit after "えお".
    const std::string script = "あいうえお[ruby text=はなび]花火[/ruby]ご\n"
                               "[var name=p2 system=get_message_tags id=\"\"]\n"
                               "[var name=w system=get_message_layer_width]\n[exit]\n";
    CGameSetup setup = messageGame(script, { 3, 2 });
    setup.input = kClick;
    const CGameRun run = runGame(setup);
    EXPECT_EQ(run.var("s.overflowed"), "1");
    ASSERT_EQ(run.var("p2.size"), "4");
    EXPECT_EQ(run.var("p2.0"), "[ruby text=\"はなび\"]");
    EXPECT_EQ(run.var("p2.1"), "[print data=\"花火\"]");
    EXPECT_EQ(run.var("p2.2"), "[/ruby]");
    EXPECT_EQ(run.var("p2.3"), "[print data=\"ご\"]");
    EXPECT_EQ(run.var("w"), "48");
}

TEST(MessageFlowTest, RubyMisuseIsReportedAndChangesNothing)
{
    // The leading "[/ruby]" has no open ruby and is reported. The second "[ruby]" while one is
    // open is reported and dropped. The page keeps ruby a, the text and the closing tag, three
    // tags in all.
    const std::string script = "[/ruby][ruby text=a][ruby text=b]x[/ruby]\n"
                               "[var name=p system=get_message_tags id=\"\"]\n[exit]\n";
    const CGameRun run = runGame(messageGame(script));
    EXPECT_NE(run.log.find("対になるrubyタグが見つかりません。"), std::string::npos);
    EXPECT_NE(run.log.find("rubyタグは二重にできません。"), std::string::npos);
    ASSERT_EQ(run.var("p.size"), "3");
    EXPECT_EQ(run.var("p.0"), "[ruby text=\"a\"]");
}

TEST(MessageFlowTest, ChgmsgStackReturnsThroughEveryLayer)
{
    // A is printed in layer a and B in layer b. The first "[/chgmsg]" returns to a, the second to
    // the starting layer with an empty id, and the third has nothing to return to. Its report
    // therefore shows the empty id between two spaces.
    const std::string script = "[chgmsg id=a]A[chgmsg id=b]B[/chgmsg]\n"
                               "[var name=c1 data=\"$s.current_message_layer\"]\n"
                               "[/chgmsg]\n"
                               "[var name=c2 data=\"$s.current_message_layer\"]\n"
                               "[/chgmsg]\n"
                               "[var name=a system=get_message_tags id=a]\n"
                               "[var name=b system=get_message_tags id=b]\n"
                               "[var name=none system=get_message_tags id=zz]\n"
                               "[chgmsg stack=0]\n"
                               "[var name=random data=\"$s.current_message_layer\"]\n"
                               "[exit]\n";
    const CGameRun run = runGame(messageGame(script));
    EXPECT_EQ(run.var("c1"), "a");
    EXPECT_TRUE(run.has("c2"));
    EXPECT_EQ(run.var("c2"), "");
    EXPECT_NE(run.log.find("対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは  です。"), std::string::npos)
        << run.log;
    EXPECT_EQ(run.var("a.0"), "[print data=\"A\"]");
    EXPECT_EQ(run.var("b.0"), "[print data=\"B\"]");
    // Layer zz was never used, so it has no tags and none.size is not set.
    EXPECT_FALSE(run.has("none.size"));
    // "[chgmsg stack=0]" with no id switches to a layer named by a decimal number no greater than
    // 65535.
    const std::string random = run.var("random");
    ASSERT_FALSE(random.empty());
    EXPECT_EQ(random.find_first_not_of("0123456789"), std::string::npos) << random;
    EXPECT_LE(std::stoi(random), 65535);
}

TEST(MessageFlowTest, FontTagsChangeThePropertyAndTheStack)
{
    // Size 32 makes w1 one 32-pixel character. After "[/font]", "い" is 16 wide, so w2 is 32 + 16 =
    // 48.
    const std::string script = "[font size=32]あ[var name=w1 system=get_message_layer_width]\n"
                               "[/font]い[var name=w2 system=get_message_layer_width]\n"
                               "[font color=ff0000][font stack=0 color=00ff00][rp]\n"
                               "[var name=f1 system=get_message_tags id=\"\" allfont=1]\n"
                               "[/font][rp]\n"
                               "[var name=f2 system=get_message_tags id=\"\" allfont=1]\n"
                               "[/font]\n"
                               "[var name=f3 system=get_message_tags id=\"\"]\n"
                               "[exit]\n";
    const CGameRun run = runGame(messageGame(script));
    EXPECT_EQ(run.var("w1"), "32");
    EXPECT_EQ(run.var("w2"), "48");
    // stack=0 replaced the red entry: one /font returns to the default.
    ASSERT_EQ(run.var("f1.size"), "2");
    EXPECT_NE(run.var("f1.0").find(",color,0xFFFFFF,"), std::string::npos) << run.var("f1.0");
    // The green entry 0x00ff00 is written unpadded as 0xFF00.
    EXPECT_NE(run.var("f1.1").find(",color,0xFF00,"), std::string::npos) << run.var("f1.1");
    ASSERT_EQ(run.var("f2.size"), "1");
    EXPECT_EQ(run.var("f2.0"), run.var("f1.0"));
    // The unmatched /font is reported and not recorded.
    EXPECT_NE(run.log.find("対になるfontタグが見つかりません。"), std::string::npos);
    EXPECT_EQ(run.var("f3.size"), "0");
}

TEST(MessageFlowTest, ReportsOfAShiftJisGameReadTheSame)
{
    // Without CHARSET the game is Shift-JIS; the log comes back as UTF-8.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        { "[/font]\n", "対になるfontタグが見つかりません。" },
        { "[ruby text=a][ruby text=b]\n", "rubyタグは二重にできません。" },
        { "[/ruby]\n", "対になるrubyタグが見つかりません。" },
    };
    for (const auto& c : cases) {
        CGameSetup setup = messageGame(std::string(c.script) + "[exit]\n");
        // This system.ini has no CHARSET line. The reports are still matched against UTF-8 text.
        setup.files["system.ini"] = "[WINDOWS]\nWIDTH=640\nHEIGHT=480\nDEBUG_MODE=1\nDEBUG_LEVEL=3\n";
        const CGameRun run = runGame(setup);
        EXPECT_NE(run.log.find(c.message), std::string::npos) << c.script << run.log;
    }
}

TEST(MessageFlowTest, FontDefaultReachesLayersThroughFontinitAndNewLayers)
{
    // fontdefault does not change the current layer, so w1 stays 16. fontinit applies the new
    // default, making w2 16 + 32 = 48. The new layer n starts from the default, so w3 is 32.
    const std::string script = "[fontdefault size=32]あ[var name=w1 system=get_message_layer_width]\n"
                               "[fontinit]い[var name=w2 system=get_message_layer_width]\n"
                               "[chgmsg id=n]う[var name=w3 system=get_message_layer_width]\n"
                               "[exit]\n";
    const CGameRun run = runGame(messageGame(script));
    EXPECT_EQ(run.var("w1"), "16");
    EXPECT_EQ(run.var("w2"), "48");
    EXPECT_EQ(run.var("w3"), "32");
}

TEST(MessageFlowTest, KinsokuSettingsMoveLineBreaks)
{
    // Three columns: the fourth character starts line two unless it may not
    // begin a line. The widest line tells which.
    struct {
        const char* setting;
        const char* width;
    } cases[] = {
        { "", "64" },                              // "、" hangs at the end of line one
        { "[prohibit head=\"x\"]", "48" },         // "、" may begin a line now
        { "[wordparts parts=\"あいう、\"]", "0" }, // one unit, four columns: dropped
    };
    for (const auto& c : cases) {
        const std::string script
            = std::string(c.setting) + "あいう、\n[var name=w system=get_message_layer_width]\n[exit]\n";
        const CGameRun run = runGame(messageGame(script, { 3, 4 }));
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(run.var("w"), c.width);
    }
}

TEST(MessageFlowTest, AlreadyReadFlagFollowsTheMarks)
{
    // The text is passed twice. On the second pass it counts as already read, so seen totals 1 by
    // default, 0 with marking off, and 1 again once "[alreadyread]" turns it back on.
    const std::string loop = "[var name=n data=0][var name=seen data=0]\n"
                             "*top\n"
                             "テキスト\n"
                             "[var name=seen data=\"$seen + s.status.alreadyread\"]\n"
                             "[var name=n data=\"$n + 1\"]\n"
                             "[if estimate=\"$n < 2\"][jump label=top][/if]\n"
                             "[exit]\n";
    struct {
        const char* setting;
        const char* seen;
    } cases[] = { { "", "1" }, { "[alreadyread mode=0]", "0" }, { "[alreadyread mode=0][alreadyread]", "1" } };
    for (const auto& c : cases) {
        const CGameRun run = runGame(messageGame(std::string(c.setting) + "\n" + loop));
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(run.var("seen"), c.seen);
    }
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

TEST(MessageFlowTest, AClickFirstFinishesTheInTweensThenEndsTheWait)
{
    // The in tween runs for 5000 ms. The first click only finishes it, and a second click is
    // needed to end the "@" wait. s.clickskip ends up 1 either way.
    const std::string script = "[scetween mode=add type=in param=alpha diff=-255 time=5000]\n"
                               "[scetween mode=add type=bogus param=alpha diff=-255 time=5000]\n"
                               "あいう@\n[var name=after data=1]\n[exit]\n";
    struct {
        const char* input;
        bool ended;
    } cases[] = { { "30 click 600 400\n", false }, { "30 click 600 400\n40 click 600 400\n", true } };
    for (const auto& c : cases) {
        CGameSetup setup = messageGame(script);
        setup.input = c.input;
        const CGameRun run = runGame(setup);
        SCOPED_TRACE(c.input);
        EXPECT_EQ(run.has("after"), c.ended);
        EXPECT_EQ(run.var("s.clickskip"), "1");
    }
}

TEST(MessageFlowTest, RpClearsWithTheOutTweensUnlessTheListIsEmptied)
{
    // "[rp]" clears the page only after the out tweens finish. 120 frames fall short of the 3000
    // ms tween and 240 do not. Emptying the out list with mode=init lets the page clear within 10
    // frames.
    const std::string tail = "あ[rp][wait scenario=2]\n[var name=cleared data=1]\n[exit]\n";
    struct {
        const char* setting;
        int64_t frames;
        bool cleared;
    } cases[] = {
        { "[scetween mode=add type=out param=alpha diff=-255 time=3000]", 120, false },
        { "[scetween mode=add type=out param=alpha diff=-255 time=3000]", 240, true },
        { "[scetween mode=add type=out param=alpha diff=-255 time=3000][scetween mode=init type=out]", 10, true },
    };
    for (const auto& c : cases) {
        CGameSetup setup = messageGame(std::string(c.setting) + "\n" + tail);
        setup.frames = c.frames;
        const CGameRun run = runGame(setup);
        SCOPED_TRACE(std::string(c.setting) + " frames " + std::to_string(c.frames));
        EXPECT_EQ(run.has("cleared"), c.cleared);
    }
}

TEST(MessageFlowTest, LayeredLayersMoveIntoTheTreeAndBack)
{
    // Layer w moves into the tree and back out while staying current. Its page keeps its tags
    // across both moves, ending with the text printed after the move back.
    const std::string script = "[chgmsg id=w layered=1]in the tree[rt]\n"
                               "[chgmsg id=w layered=0 stack=0]out again\n"
                               "[var name=c data=\"$s.current_message_layer\"]\n"
                               "[var name=p system=get_message_tags id=w]\n[exit]\n";
    const CGameRun run = runGame(messageGame(script));
    EXPECT_EQ(run.var("c"), "w");
    ASSERT_EQ(run.var("p.size"), "3");
    EXPECT_EQ(run.var("p.2"), "[print data=\"out again\"]");
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

TEST(MessageFlowTest, EveryRpHandsItsPageToTheBacklog)
{
    // Each "[rp]" passes its page to the backlog, but a page with no text adds nothing, and
    // backlog=0 keeps a page out.
    struct {
        const char* pages;
        const char* count;
        const char* lastText;
    } cases[] = {
        { "あ[rp]い[rp][rp]", "2", "[print data=\"い\"]" }, // a page without text is no page
        { "あ[rp backlog=0]い[rp]", "1", "[print data=\"い\"]" },
    };
    for (const auto& c : cases) {
        const std::string script = std::string(c.pages)
            + "\n[var name=n system=get_backlog_size]\n[var name=last system=get_backlog_tags page=\"$n - 1\"]\n[exit]\n";
        const CGameRun run = runGame(messageGame(script));
        SCOPED_TRACE(c.pages);
        EXPECT_EQ(run.var("n"), c.count);
        EXPECT_EQ(run.var("last.0"), c.lastText);
    }
}

} // namespace
} // namespace velnora::test
