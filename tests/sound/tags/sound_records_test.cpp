// The saved-game records the sound tags keep, and what a debug skip or a
// direct call (a record being replayed) does to them.
#include "app/launcher/game_context.h"
#include "app/launcher/game_session.h"
#include "base/dynamic_variables.h"
#include "engine/velnora.h"
#include "platform/headless/headless_platform.h"
#include "sound/tags/engine_sound.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

// Builds a headless game session with a 64×48 window, so sound tags can be dispatched one at a
// time and their saved records inspected.
class CSoundRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDynamicVariables& settings = m_context.settings();
        settings.setInt("ini.Width", 64);
        settings.setInt("ini.Height", 48);
        host::CWindowRequest request;
        request.clientWidth = 64;
        request.clientHeight = 48;
        host::IHostWindow* window = m_platform.openWindow(request);
        ASSERT_NE(window, nullptr);
        const CGameSeams seams { m_platform.clock(), *window, m_platform.interProcess(), m_platform.urlOpener(),
                                 m_platform.libraries(), m_platform.console() };
        CLauncherOptions options;
        options.headless = true;
        m_session = std::make_unique<CGameSession>(m_context, seams, options, [](std::string_view) { });
    }

    // Dispatches one tag as a script block. direct=true marks it as a direct call, such as a
    // record being replayed.
    void run(const std::string& name, CScriptBlock::PARAMS params, bool direct = false)
    {
        CScriptBlock block(name, std::move(params), 1);
        m_session->engine().dispatch(block, direct);
    }

    CSoundRecords& records() { return m_session->sound().records(); }

    CGameContext m_context;
    headless::CHeadlessPlatform m_platform;
    std::unique_ptr<CGameSession> m_session;
};

// splay records the music. sfade and span then write their gain and pan into that same record.
TEST_F(CSoundRecordsTest, MusicRecordFollowsTheMusicTags)
{
    run("splay", { { "file", "bgm.ogg" } });
    EXPECT_TRUE(records().musicPlaying);
    EXPECT_EQ(records().music.param("file"), "bgm.ogg");
    run("sfade", { { "gain", "300" }, { "time", "100" } });
    run("span", { { "pan", "-200" } });
    EXPECT_EQ(records().music.param("gain"), "300");
    EXPECT_EQ(records().music.param("pan"), "-200");
    // Music started with loop=0 clears musicPlaying but keeps the record of the last looping
    // music. sstop also clears the flag.
    run("sxfade", { { "file", "once.ogg" }, { "loop", "0" } });
    EXPECT_FALSE(records().musicPlaying);
    EXPECT_EQ(records().music.param("file"), "bgm.ogg"); // the last looping music stays
    run("sxfade", { { "file", "next.ogg" } });
    EXPECT_TRUE(records().musicPlaying);
    run("sstop", {});
    EXPECT_FALSE(records().musicPlaying);
}

// Each effect slot keeps its own record, keyed by its id.
TEST_F(CSoundRecordsTest, EffectRecordsPerSlot)
{
    run("seplay", { { "id", "rain" }, { "file", "rain.ogg" }, { "loop", "1" } });
    run("seplay", { { "id", "door" }, { "file", "door.ogg" } });
    ASSERT_EQ(records().effects.count("rain"), 1u);
    EXPECT_EQ(records().effects["rain"].param("file"), "rain.ogg");
    ASSERT_EQ(records().effects.count("door"), 1u);
    // A one-shot effect leaves an entry with an empty record, not the tag that played it.
    EXPECT_TRUE(records().effects["door"].name().empty());
    run("sefade", { { "id", "rain" }, { "gain", "200" } });
    run("sepan", { { "id", "rain" }, { "pan", "700" } });
    EXPECT_EQ(records().effects["rain"].param("gain"), "200");
    EXPECT_EQ(records().effects["rain"].param("pan"), "700");
    // sefade on a slot without a record does not create one, and sestop removes the slot's record.
    run("sefade", { { "id", "none" }, { "gain", "200" } });
    EXPECT_EQ(records().effects.count("none"), 0u);
    run("sestop", { { "id", "rain" } });
    EXPECT_EQ(records().effects.count("rain"), 0u);
}

// Voices write no effect record, whether they play in a slot that already has one or loop in their
// own slot.
TEST_F(CSoundRecordsTest, AVoiceKeepsNoEffectRecord)
{
    run("seplay", { { "id", "rain" }, { "file", "rain.ogg" }, { "loop", "1" } });
    run("voice", { { "id", "rain" }, { "file", "v1.ogg" } });
    run("voice", { { "id", "v" }, { "file", "v2.ogg" }, { "loop", "1" } });
    ASSERT_EQ(records().effects.count("rain"), 1u);
    EXPECT_EQ(records().effects["rain"].param("file"), "rain.ogg");
    EXPECT_EQ(records().effects.count("v"), 0u);
}

// Direct calls, such as replayed records, leave the records untouched.
TEST_F(CSoundRecordsTest, DirectCallsKeepNoRecords)
{
    run("splay", { { "file", "bgm.ogg" } }, true);
    run("seplay", { { "id", "rain" }, { "file", "rain.ogg" }, { "loop", "1" } }, true);
    EXPECT_FALSE(records().musicPlaying);
    EXPECT_TRUE(records().effects.empty());
}

// While debug skip runs toward a target, tags update the records but start no sound, so there is
// no current music and no slot for x.
TEST_F(CSoundRecordsTest, DebugSkipOnlyRecords)
{
    m_session->engine().setDebugSkipTarget(1000);
    run("splay", { { "file", "bgm.ogg" } });
    EXPECT_TRUE(records().musicPlaying);
    EXPECT_EQ(m_session->sound().currentMusic(), 0);
    // Nothing was tried, so nothing failed to load.
    run("seplay", { { "id", "x" }, { "file", "x.ogg" }, { "loop", "1" } });
    EXPECT_EQ(records().effects.count("x"), 1u);
    EXPECT_FALSE(m_session->sound().slot("x"));
}

// Avoid mode mutes music and effects together, and turning it off unmutes both.
TEST_F(CSoundRecordsTest, AvoidModeMutesBothManagersAndLiftsTheMute)
{
    CEngineSound& sound = m_session->sound();
    m_session->engine().setAvoid(true);
    EXPECT_TRUE(sound.musicManager().isMuted());
    EXPECT_TRUE(sound.effectManager().isMuted());
    m_session->engine().setAvoid(false);
    EXPECT_FALSE(sound.musicManager().isMuted());
    EXPECT_FALSE(sound.effectManager().isMuted());
}

} // namespace
} // namespace velnora::test
