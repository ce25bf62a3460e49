// The backlog end to end: pages written at rp, the tags and what the var tag
// reads, page mode driven by keys, scroll mode bound into the layer tree.
#include "message_game.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

// `count` one-line pages "ページN".
std::string pages(int count)
{
    std::string script;
    for (int i = 0; i < count; ++i)
        script += "ページ" + std::to_string(i) + "[rp]\n";
    return script;
}

TEST(BacklogGame, WritebacklogChoosesWhichPagesAreKept)
{
    const std::string script = "[writebacklog]あ[rp]\n"
                               "[writebacklog mode=1][var name=s.backlog.annotation data=第一章]い[rp]\n"
                               "う[rp backlog=0]\n"
                               "[writebacklog mode=0]え[rp backlog=1]\n"
                               "[var name=n system=get_backlog_size]\n"
                               "[backloglayer page=0 get_page_annotation=a0 get_page_size=size]\n"
                               "[backloglayer page=1 get_page_annotation=a1]\n"
                               "[backloglayer page=2 get_page_annotation=a2]\n"
                               "[var name=t system=get_backlog_tags page=0]\n"
                               "[backlog clear=1]\n[var name=cleared system=get_backlog_size]\n[exit]\n";
    const CGameRun run = runGame(messageGame(script));
    EXPECT_EQ(run.var("n"), "2");
    EXPECT_EQ(run.var("size"), "2");
    EXPECT_EQ(run.var("a0"), "第一章");
    EXPECT_EQ(run.var("a1"), "第一章");
    EXPECT_FALSE(run.has("a2")) << "a page index past the end does nothing";
    EXPECT_EQ(run.var("t.size"), "1");
    EXPECT_EQ(run.var("t.0"), "[print data=\"い\"]");
    EXPECT_EQ(run.var("cleared"), "0");
}

TEST(BacklogGame, BacklogTagsListThePageBlocksWithOrWithoutFonts)
{
    struct {
        const char* setting;
        std::vector<std::string> tags;
    } cases[] = {
        { "", { "[font color=\"ff0000\"]", "[print data=\"あ\"]", "[/font]", "[print data=\"い\"]" } },
        { "[backlog includefont=0]", { "[print data=\"あ\"]", "[print data=\"い\"]" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        const std::string script = std::string(c.setting) + "[font color=ff0000]あ[/font]い[rp]\n"
            + "[var name=t system=get_backlog_tags page=0]\n"
              "[var name=f system=get_backlog_tags page=0 allfont=1]\n[exit]\n";
        const CGameRun run = runGame(messageGame(script));
        ASSERT_EQ(run.var("t.size"), std::to_string(c.tags.size())) << run.log;
        for (size_t i = 0; i < c.tags.size(); ++i)
            EXPECT_EQ(run.var("t." + std::to_string(i)), c.tags[i]);
        const size_t fonts = c.setting[0] ? 0 : 1;
        EXPECT_EQ(run.var("f.size"), std::to_string(c.tags.size() + fonts));
        if (fonts) {
            EXPECT_EQ(run.var("f.0").rfind("font,", 0), 0u) << run.var("f.0");
        }
    }
}

// Three pages and a click wait; the backlog-out event counts. A click at
// frame 120 ends the wait unless page mode is still open.
CGameSetup pageModeGame(bool allowed, const std::string& input)
{
    CGameSetup setup = messageGame(std::string(allowed ? "[backlog]\n" : "")
                                   + "[setonbacklogout handler=bout]\n" + pages(3)
                                   + "@\n[var name=resumed data=1]\n[exit]\n");
    setup.files["macro.iet"] = "*bout\n[var name=out data=\"$out + 1\"]\n[return]\n";
    setup.input = input + "120 click 600 400\n";
    setup.frames = 150;
    return setup;
}

TEST(BacklogGame, PageModeStepsThroughThePagesAndClosesPastTheNewest)
{
    // Up (38) opens and steps to the older page, down (40) steps to the
    // newer one and closes on the newest, escape (27) closes.
    struct {
        const char* what;
        bool allowed;
        std::string input;
        const char* out;
        bool resumed;
    } cases[] = {
        { "not allowed", false, "10 key 38\n", "", true },
        { "open", true, "10 key 38\n", "", false },
        { "forward on the newest closes", true, "10 key 38\n20 key 40\n", "1", true },
        { "back then forward stays open", true, "10 key 38\n20 key 38\n30 key 40\n", "", false },
        { "back, forward, forward closes", true, "10 key 38\n20 key 38\n30 key 40\n40 key 40\n", "1", true },
        { "back on page 0 does nothing", true,
          "10 key 38\n20 key 38\n30 key 38\n40 key 38\n50 key 38\n60 key 40\n70 key 40\n", "", false },
        { "and two forwards from page 0 reach the newest", true,
          "10 key 38\n20 key 38\n30 key 38\n40 key 38\n50 key 38\n60 key 40\n70 key 40\n80 key 40\n", "1", true },
        { "escape closes", true, "10 key 38\n20 key 27\n", "1", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CGameRun run = runGame(pageModeGame(c.allowed, c.input));
        EXPECT_EQ(run.var("out"), c.out) << run.log;
        EXPECT_EQ(run.has("resumed"), c.resumed);
    }
}

TEST(BacklogGame, PageModeOpensOnTheBacklogMessageLayerWhenItExists)
{
    struct {
        const char* setting;
        bool opened;
    } cases[] = {
        { "", true },
        { "[backlog messagelayer=log2]", true },   // created, the current layer stays
        { "[backloglayer id=nothere]", false },    // no such message layer: the wait goes on
        { "[backlog clear=1]", false },            // no pages
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        CGameSetup setup = messageGame("[backlog]\n" + pages(2) + c.setting
                                       + "\n[var name=current data=$s.current_message_layer]\n@\n"
                                         "[var name=resumed data=1]\n[exit]\n");
        setup.input = "10 key 38\n30 click 600 400\n";
        const CGameRun run = runGame(setup);
        EXPECT_EQ(run.has("resumed"), !c.opened) << run.log;
        EXPECT_EQ(run.var("current"), "");
    }
}

// Binds the backlog, lets a frame lay it out, reads the scroll state, moves
// `top` and reads it again after another frame.
std::string scrollScript(int pageCount, const std::string& top)
{
    return pages(pageCount) + "[backloglayer bind=1 get_displayed_page_min=before]\n[flip]\n[wait time=100]\n"
        "[backloglayer get_scroll_max=max get_displayed_page_min=lo get_displayed_page_max=hi]\n"
        "[backloglayer page=1 get_page_offset=off1]\n"
        "[var name=first system=get_layer_info id=backlog]\n"
        "[lyprop id=backlog top=" + top + "]\n[wait time=100]\n"
        "[var name=moved system=get_layer_info id=backlog]\n"
        "[backloglayer get_displayed_page_min=lo2 get_displayed_page_max=hi2]\n"
        "[backloglayer bind=0 get_displayed_page_min=after]\n[flip]\n"
        "[var name=gone system=get_layer_info id=backlog]\n[exit]\n";
}

TEST(BacklogGame, ScrollModeClampsTopBetweenScrollMaxAndZero)
{
    // 30 pages of one 24-pixel line in a 480-pixel picture: scroll max is
    // 480 - 720; the layout starts scrolled to the newest page.
    struct {
        const char* top;
        const char* expected;
        const char* lo;
        const char* hi;
    } cases[] = {
        { "-100000", "-240", "10", "29" },
        { "100", "0", "0", "19" },
        { "-10", "-10", "0", "20" },
        { "-230", "-230", "9", "29" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        const CGameRun run = runGame(messageGame(scrollScript(30, c.top)));
        EXPECT_EQ(run.var("before"), "-1");
        EXPECT_EQ(run.var("max"), "-240") << run.log;
        EXPECT_EQ(run.var("first.top"), "-240");
        EXPECT_EQ(run.var("lo"), "10");
        EXPECT_EQ(run.var("hi"), "29");
        EXPECT_EQ(run.var("off1"), "24");
        EXPECT_EQ(run.var("moved.top"), c.expected);
        EXPECT_EQ(run.var("lo2"), c.lo);
        EXPECT_EQ(run.var("hi2"), c.hi);
        EXPECT_EQ(run.var("after"), "-1");
        EXPECT_FALSE(run.has("gone.top")) << "unbinding removes the layer";
    }
}

TEST(BacklogGame, ScrollModeShorterThanThePictureDoesNotMove)
{
    const CGameRun run = runGame(messageGame(scrollScript(2, "-50")));
    EXPECT_EQ(run.var("max"), "432") << run.log;
    EXPECT_EQ(run.var("first.top"), "0");
    EXPECT_EQ(run.var("moved.top"), "0");
    EXPECT_EQ(run.var("lo"), "0");
    EXPECT_EQ(run.var("hi"), "1");
}

TEST(BacklogGame, BindingWithoutPagesRegistersNothing)
{
    const CGameRun run = runGame(messageGame("[backloglayer bind=1]\n[flip]\n[wait time=100]\n"
                                             "[var name=layer system=get_layer_info id=backlog]\n[exit]\n"));
    EXPECT_FALSE(run.has("layer.top"));
}

TEST(BacklogGame, ScrollModePlacesPagesWhereTheirTextIsDrawnWhateverTheTextBoxTop)
{
    // Pages are drawn from their offset with the text box top left out; a
    // box lower on the screen must not shift which pages count as visible.
    const CGameRun run = runGame(messageGame("[font top=300]\n" + scrollScript(30, "-240")));
    EXPECT_EQ(run.var("max"), "-240") << run.log;
    EXPECT_EQ(run.var("lo"), "10");
    EXPECT_EQ(run.var("hi"), "29");
}

} // namespace
} // namespace velnora::test
