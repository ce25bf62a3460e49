/*
 * Checks the var tag's engine queries against one fake that implements the window, message, layer
 * and sound interfaces with fixed answers. Each query stores into variables named by the name
 * parameter: lists become name.size plus numbered entries, and records become dotted fields. The
 * fixture points all four context slots at the fake, and one test clears them to show that a query
 * without its subsystem stores nothing.
 */
#include "fakes.h"

#include <gtest/gtest.h>

namespace velnora {
namespace {

class CFakeEngine : public IVarWindow, public IVarMessages, public IVarLayers, public IVarSounds {
public:
    int32_t screenWidth() override { return 1280; }
    int32_t screenHeight() override { return 720; }
    bool isFullscreen() override { return true; }
    bool isMinimized() override { return false; }

    // Fractional and negative sizes check truncation toward zero: 800.9 reads 800 and -10.7 reads
    // -10.
    std::optional<CLayerSize> currentLayerSize() override { return CLayerSize{800.9, 200.2, -10.7}; }
    std::optional<std::vector<std::string>> messageTags(std::string_view id, bool allFont) override
    {
        if (id != "msg")
            return std::nullopt;
        std::vector<std::string> tags{"[print data=\"hello\"]"};
        if (allFont)
            tags.insert(tags.begin(), "[font size=\"24\"]");
        return tags;
    }
    int32_t backlogSize() override { return 2; }
    // The fake answers any page, so pages that store nothing in MessageAndBacklogTags are turned
    // away by the tag, going by backlogSize.
    std::vector<std::string> backlogTags(int32_t page, bool) override { return {"page" + std::to_string(page)}; }

    std::optional<CLayerInfo> layer(std::string_view id) override
    {
        for (const auto& l : layers)
            if (l.id == id)
                return l;
        return std::nullopt;
    }
    std::vector<CLayerInfo> allLayers() override { return layers; }

    std::optional<CSoundState> sound(std::string_view id) override
    {
        if (id == "se1")
            return CSoundState{"se1", true, 800, -200};
        return std::nullopt;
    }
    CSoundState music() override { return {"", true, 1000, 0}; }
    std::vector<CSoundState> namedSounds() override { return {{"a", false, 10, 1}, {"b", true, 20, 2}}; }

    // Fractional values check how LayerInfo scales and truncates them, and the second layer
    // differs from the first in every flag.
    std::vector<CLayerInfo> layers = {
        {"bg", 1.5, -2.5, 1280, 720, 0.5, 1.0, 2.0, 45.9, 3, true, false, true, 0xFF8000},
        {"chara", 0, 0, 100, 100, 1.0, 0.5, 0.5, 0, 0, false, true, false, 0},
    };
};

class VarQueryTest : public ::testing::Test, public test::CVarFixture {
protected:
    VarQueryTest()
    {
        context.window = &engine;
        context.messages = &engine;
        context.layers = &engine;
        context.sounds = &engine;
    }
    CFakeEngine engine;
};

TEST_F(VarQueryTest, WindowAndMessageLayer)
{
    const struct {
        const char* system;
        int32_t value;
    } cases[] = {
        {"screen_width", 1280}, {"screen_height", 720}, {"fullscreen", 1}, {"minimize", 0},
        {"get_message_layer_width", 800}, {"get_message_layer_height", 200},
        {"get_message_layer_line_width", -10}, {"get_backlog_size", 2},
    };
    for (const auto& c : cases) {
        run({{"name", "v"}, {"system", c.system}});
        EXPECT_EQ(variables.getInt("v"), c.value) << c.system;
    }
}

TEST_F(VarQueryTest, WithoutTheSubsystemNothingIsStored)
{
    // Every query below, including date and file_crc, whose subsystems this fixture never
    // attaches, must leave the store empty.
    context.window = nullptr;
    context.messages = nullptr;
    context.layers = nullptr;
    context.sounds = nullptr;
    for (const char* system : {"screen_width", "get_message_layer_width", "get_backlog_size", "get_layer_info",
                               "get_sound_info", "get_message_tags", "date", "file_crc"})
        run({{"name", "v"}, {"system", system}});
    EXPECT_TRUE(variables.map().empty());
}

TEST_F(VarQueryTest, MessageAndBacklogTags)
{
    // allfont puts the font tag first, giving two entries; an unknown id stores no list at all.
    run({{"name", "m"}, {"system", "get_message_tags"}, {"id", "msg"}, {"allfont", "1"}});
    EXPECT_EQ(variables.getInt("m.size"), 2);
    EXPECT_EQ(variables.getString("m.0"), "[font size=\"24\"]");
    run({{"name", "n"}, {"system", "get_message_tags"}, {"id", "other"}});
    EXPECT_EQ(variables.find("n.size"), nullptr);
    run({{"name", "b"}, {"system", "get_backlog_tags"}, {"page", "1"}});
    EXPECT_EQ(variables.getString("b.0"), "page1");
    // With backlogSize 2, page 1 works while 2 and -1 store nothing.
    for (const char* page : {"2", "-1"}) {
        run({{"name", "x"}, {"system", "get_backlog_tags"}, {"page", page}});
        EXPECT_EQ(variables.find("x.size"), nullptr) << page;
    }
}

TEST_F(VarQueryTest, LayerInfo)
{
    run({{"name", "l"}, {"system", "get_layer_info"}, {"id", "bg"}});
    // Values are truncated after scaling: opacity 0.5 reads 127, scales 1.0 and 2.0 read 100 and
    // 200, and 1.5, -2.5 and 45.9 truncate toward zero.
    const struct {
        const char* field;
        int32_t value;
    } fields[] = {
        {"left", 1}, {"top", -2}, {"width", 1280}, {"height", 720}, {"alpha", 127}, {"xscale", 100},
        {"yscale", 200}, {"rotate", 45}, {"layermode", 3}, {"negative", 1}, {"grayscale", 0}, {"visible", 1},
        {"colormultiply", 0xFF8000},
    };
    for (const auto& f : fields)
        EXPECT_EQ(variables.getInt(std::string("l.") + f.field), f.value) << f.field;
    run({{"name", "none"}, {"system", "get_layer_info"}, {"id", "nope"}});
    EXPECT_EQ(variables.find("none.left"), nullptr);

    // Without an id every layer is listed as all.N fields with all.size; style map keys the
    // entries by layer id instead.
    run({{"name", "all"}, {"system", "get_layer_info"}});
    EXPECT_EQ(variables.getInt("all.size"), 2);
    EXPECT_EQ(variables.getString("all.1.id"), "chara");
    EXPECT_EQ(variables.getInt("all.1.xscale"), 50);
    run({{"name", "map"}, {"system", "get_layer_info"}, {"style", "map"}});
    EXPECT_EQ(variables.getString("map.bg.id"), "bg");
    EXPECT_EQ(variables.getInt("map.chara.grayscale"), 1);
}

TEST_F(VarQueryTest, SoundInfo)
{
    variables.setInt("s1.gain", 123);
    // An unknown id still stores playing as 0 but leaves other existing fields such as gain alone.
    run({{"name", "s1"}, {"system", "get_sound_info"}, {"id", "quiet"}});
    EXPECT_EQ(variables.getInt("s1.playing"), 0);
    EXPECT_EQ(variables.getInt("s1.gain"), 123); // unchanged
    run({{"name", "s1"}, {"system", "get_sound_info"}, {"id", "se1"}});
    EXPECT_EQ(variables.getInt("s1.playing"), 1);
    EXPECT_EQ(variables.getInt("s1.pan"), -200);
    // Without an id the music state fills the top-level fields, and the named sounds become
    // numbered entries.
    run({{"name", "all"}, {"system", "get_sound_info"}});
    EXPECT_EQ(variables.getInt("all.gain"), 1000);
    EXPECT_EQ(variables.getInt("all.size"), 2);
    EXPECT_EQ(variables.getString("all.1.id"), "b");
    EXPECT_EQ(variables.getInt("all.1.gain"), 20);
}

} // namespace
} // namespace velnora
