/*
 * Drives CSoundManager against the headless device with a manual clock, so fades and tweens
 * advance in exact 10 ms steps. Each step updates the shared tween table, mixes 10 ms on the
 * device and lets the manager update its channels, and the test reads the last left sample heard.
 * Managers built on the same CSoundManagerList share it, which lets a load in one manager drop
 * stopped channels in another. The tests cover channel ids, combined gains, mute, fades, replacing
 * tweens and finish callbacks.
 */
#include "platform/audio/headless_audio_device.h"
#include "sound/sound_manager.h"
#include "sound_fixture.h"

#include <cmath>

namespace velnora::test {
namespace {

// A clock that only moves when a test changes `now`, starting at 1000 ms.
class CStepClock : public host::IClock {
public:
    uint32_t timeGetTime() override { return now; }
    int64_t unixTime() override { return 0; }
    uint32_t now = 1000;
};

// Stereo 16-bit WAV at 44100 Hz with every sample equal to value: 4410 frames are 100 ms and 441
// frames 10 ms.
std::string tone(int16_t value, size_t frames)
{
    CBytes pcm;
    for (size_t i = 0; i < frames; ++i)
        pcm.u16(uint16_t(value)).u16(uint16_t(value));
    return simpleWave(pcm.str());
}

class CSoundManagerTest : public CSoundTest {
protected:
    void SetUp() override
    {
        CSoundTest::SetUp();
        m_dir.write("t.wav", tone(10000, 4410));
        m_dir.write("short.wav", tone(10000, 441));
        m_loaders = std::make_shared<CSoundLoaders>(std::make_shared<CVelnoraPackFileFactory>(m_files));
    }

    // 10 ms: tweens, then the device, then the channels; the left sample heard last.
    int16_t step(CSoundManager& manager)
    {
        // Tweens are updated first so gain changes apply to this mix; the manager update then
        // reacts to what the device just played.
        clock.now += 10;
        tweens.update(clock.now);
        device.advance(10);
        manager.update();
        // The second-to-last sample is the left channel of the last frame; 0 when nothing was
        // mixed.
        return device.lastMix().empty() ? 0 : device.lastMix()[device.lastMix().size() - 2];
    }

    headless::CHeadlessAudioDevice device;
    CStepClock clock;
    CSoundPlayerFactory players { device, clock };
    CTweenTable tweens;
    CSoundManagerList list;
    std::shared_ptr<CSoundLoaders> m_loaders;
};

TEST_F(CSoundManagerTest, ChannelsAreNumberedFromOneAndMissingFilesGiveZero)
{
    CSoundManager manager(m_loaders, players, tweens, list);
    // Channel ids start at 1; "t" resolves to t.wav through the loaders, and a missing file gives
    // 0 without adding a channel.
    EXPECT_EQ(manager.load("t.wav", 0), 1);
    manager.play(1, 0, true);
    EXPECT_EQ(manager.load("t", 0), 2);
    manager.play(2, 0, true);
    EXPECT_EQ(manager.load("nothing.wav", 0), 0);
    EXPECT_EQ(manager.channelCount(), 2u);
}

TEST_F(CSoundManagerTest, VolumeIsMasterTimesEveryGain)
{
    CSoundManager manager(m_loaders, players, tweens, list);
    const int32_t id = manager.load("t.wav", 0);
    // Gains run from 0 to 1000 with 1000 as the default; an unknown channel id reads as -1.
    EXPECT_EQ(manager.getGain(id, CSoundManager::GAIN_TAG), 1000);
    EXPECT_EQ(manager.getGain(99, CSoundManager::GAIN_TAG), -1);
    manager.setGain(id, CSoundManager::GAIN_TAG, 500, 0);
    manager.setGain(id, CSoundManager::GAIN_VARIABLE, 500, 0);
    // Gains multiply on the 0 to 1000 scale: 500 × 500 / 1000 = 250, and a master volume of 500
    // halves that to 125.
    EXPECT_EQ(manager.effectiveVolume(id), 250);
    manager.setMasterVolume(500);
    EXPECT_EQ(manager.effectiveVolume(id), 125);
    manager.play(id, 0, true);
    // The expected left sample is the tone's 10000 scaled by the linear gain that volume 125 maps
    // to, within one unit for rounding.
    EXPECT_NEAR(step(manager), 10000 * std::pow(10.0, CSoundPlayer::volumeToHundredthsOfDecibel(125) / 2000.0), 1);
}

TEST_F(CSoundManagerTest, MuteSilencesUntilLiftedWithoutLosingGains)
{
    CSoundManager manager(m_loaders, players, tweens, list);
    const int32_t id = manager.load("t.wav", 0);
    manager.setGain(id, CSoundManager::GAIN_TAG, 500, 0);
    manager.play(id, 0, true);
    manager.setMute(true);
    EXPECT_EQ(step(manager), 0);
    // While muted, gain changes and newly loaded channels are still recorded but stay silent.
    manager.setGain(id, CSoundManager::GAIN_TAG, 1000, 0); // stays silent while muted
    const int32_t later = manager.load("t.wav", 0);          // and so does a new channel
    manager.play(later, 0, true);
    EXPECT_EQ(step(manager), 0);
    // A 0 ms fade-out stops the later channel, so after unmuting only the first channel is heard,
    // at its new gain of 1000.
    manager.fadeOutAndStop(later, 0);
    manager.setMute(false);
    EXPECT_EQ(step(manager), 10000);
}

TEST_F(CSoundManagerTest, FadeInRisesAndFadeOutRemovesTheChannelAtTheEnd)
{
    CSoundManager manager(m_loaders, players, tweens, list);
    const int32_t id = manager.load("t.wav", 0);
    // A 100 ms fade-in starts the fade gain at 0; twelve 10 ms steps are enough for it to reach
    // 1000.
    manager.play(id, 100, true);
    EXPECT_EQ(manager.getGain(id, CSoundManager::GAIN_FADE), 0);
    for (int i = 0; i < 12; ++i)
        step(manager);
    EXPECT_EQ(manager.getGain(id, CSoundManager::GAIN_FADE), 1000);
    manager.fadeOutAndStop(id, 50);
    // The fade-out tween starts on the next update and does not drop the gain at the call.
    step(manager); // the tween starts
    step(manager);
    EXPECT_TRUE(manager.exists(id));
    EXPECT_LT(manager.getGain(id, CSoundManager::GAIN_FADE), 1000);
    for (int i = 0; i < 6; ++i)
        step(manager);
    // Six more steps finish the 50 ms fade; the channel is then removed and the mix is silent.
    EXPECT_FALSE(manager.exists(id));
    EXPECT_EQ(step(manager), 0);
}

TEST_F(CSoundManagerTest, NewTweenOnAComponentReplacesTheRunningOne)
{
    CSoundManager manager(m_loaders, players, tweens, list);
    const int32_t id = manager.load("t.wav", 0);
    manager.setGain(id, CSoundManager::GAIN_TAG, 0, 1000);
    manager.setPan(id, 1000, 1000);
    step(manager);
    // A 0 ms set replaces the 1000 ms gain and pan tweens still running, so the final values are
    // 800 and -300, and the tween table ends up empty.
    manager.setGain(id, CSoundManager::GAIN_TAG, 800, 0);
    manager.setPan(id, -300, 0);
    for (int i = 0; i < 20; ++i)
        step(manager);
    EXPECT_EQ(manager.getGain(id, CSoundManager::GAIN_TAG), 800);
    EXPECT_EQ(manager.getPan(id), -300);
    EXPECT_EQ(tweens.size(), 0u);
}

TEST_F(CSoundManagerTest, LoadDropsStoppedChannelsOfEveryManager)
{
    CSoundManager music(m_loaders, players, tweens, list);
    CSoundManager effects(m_loaders, players, tweens, list);
    const int32_t shortOne = effects.load("short.wav", -1);
    effects.play(shortOne, 0, false);
    const int32_t looping = effects.load("short.wav", -1);
    effects.play(looping, 0, true);
    // 30 ms are enough for the 10 ms one-shot to end; it then reports stopped but still exists.
    for (int i = 0; i < 3; ++i)
        step(effects);
    EXPECT_EQ(effects.getPlayState(shortOne), ISoundPlayer::PLAY_STOPPED);
    EXPECT_TRUE(effects.exists(shortOne));
    // A load in a different manager on the same list drops stopped channels in every manager,
    // while the looping channel stays.
    EXPECT_NE(music.load("t.wav", 0), 0);
    EXPECT_FALSE(effects.exists(shortOne));
    EXPECT_TRUE(effects.exists(looping));
}

TEST_F(CSoundManagerTest, FinishCallbackRunsOnceAndNotOnStop)
{
    CSoundManager manager(m_loaders, players, tweens, list);
    int endedCalls = 0;
    int stoppedCalls = 0;
    const int32_t ended = manager.load("short.wav", -1);
    manager.setFinishCallback(ended, [&] { ++endedCalls; });
    manager.play(ended, 0, false);
    const int32_t stopped = manager.load("short.wav", -1);
    manager.setFinishCallback(stopped, [&] { ++stoppedCalls; });
    manager.play(stopped, 0, false);
    // fadeOutAndStop stops the second channel before it ends, so only the first channel's natural
    // end fires its callback, and only once over five steps.
    manager.fadeOutAndStop(stopped, 0);
    for (int i = 0; i < 5; ++i)
        step(manager);
    EXPECT_EQ(endedCalls, 1);
    EXPECT_EQ(stoppedCalls, 0);
}

} // namespace
} // namespace velnora::test
