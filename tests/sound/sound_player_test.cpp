/*
 * Tests CSoundPlayer against a headless audio device and a fake clock. An in-memory PCM source
 * feeds the player, and the fixture advances the device and clock together in 10 ms steps while
 * recording what was mixed. Each test then checks the mixed output and when the finish callback
 * runs. The asserts show that the player's open and play return false on success and true on
 * failure. The tests cover the decibel curves for volume and pan, ring sizing from the buffer
 * length, one-shot, looping and whole-sound playback, read errors, rejected formats and the
 * factory's silent keep-alive player.
 */
#include "platform/audio/headless_audio_device.h"
#include "sound/sound_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace velnora::test {
namespace {

using headless::CHeadlessAudioDevice;

// The time only moves when a test or the fixture changes `now`. Starting at 1000 makes
// getStartTime read 1000 right after play.
class CFakeClock : public host::IClock {
public:
    uint32_t timeGetTime() override { return now; }
    int64_t unixTime() override { return 0; }
    uint32_t now = 1000;
};

// PCM bytes in memory that may claim another size or fail after some reads.
class CMemorySound : public ISound {
public:
    CMemorySound(std::string pcm, uint16_t channels, uint32_t rate, uint16_t bits)
        : m_pcm(std::move(pcm)), m_channels(channels), m_rate(rate), m_bits(bits), m_claimed(uint32_t(m_pcm.size()))
    {
    }
    [[nodiscard]] bool open(std::shared_ptr<CFile>) override { return false; }
    [[nodiscard]] bool loadToMemory() override { return false; }
    // With failAfter set, each call counts itself: the first failAfter calls succeed and every
    // later one returns -1. With it unset, reads never changes. Otherwise the call copies at most
    // the remaining bytes, so a read at the end returns 0.
    int64_t read(void* buffer, size_t bytes) override
    {
        if (failAfter && reads++ >= *failAfter)
            return -1;
        const size_t count = std::min(bytes, m_pcm.size() - m_position);
        std::memcpy(buffer, m_pcm.data() + m_position, count);
        m_position += count;
        return int64_t(count);
    }
    void rewind() override { m_position = 0; }
    uint32_t getSampleRate() const override { return m_rate; }
    uint16_t getBitsPerSample() const override { return m_bits; }
    uint16_t getChannels() const override { return m_channels; }
    // This equals the PCM length unless claim() changed it, so the header can promise more than
    // read() delivers.
    uint32_t getDataSize() const override { return m_claimed; }
    uint32_t getLoopPartSize() const override { return 0; }

    std::optional<int> failAfter;
    int reads = 0;
    void claim(uint32_t bytes) { m_claimed = bytes; }

private:
    std::string m_pcm;
    size_t m_position = 0;
    uint16_t m_channels;
    uint32_t m_rate;
    uint16_t m_bits;
    uint32_t m_claimed;
};

// One device, clock and factory are shared by every player a test creates. `heard` keeps the left
// channel of every mix in order, one entry per output frame.
class CSoundPlayerTest : public ::testing::Test {
protected:
    // Frames of 10 ms: the device mixes, then the player updates; the mixed
    // left channel is appended to `heard`.
    void run(ISoundPlayer& player, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            device.advance(10);
            clock.now += 10;
            // lastMix is interleaved stereo, so stepping by two keeps only the left samples.
            for (size_t k = 0; k < device.lastMix().size(); k += 2)
                heard.push_back(device.lastMix()[k]);
            // update runs after the mix, so it sees the position the device reached in this frame.
            player.update();
        }
    }

    // The output frame (44100 Hz) of the last non-zero sample heard.
    size_t lastSound() const
    {
        // The result is a 1-based count: the index just past the last non-zero sample, or 0 when
        // everything heard was silent. A last sound at index 5512 gives 5513.
        for (size_t i = heard.size(); i > 0; --i)
            if (heard[i - 1] != 0)
                return i;
        return 0;
    }

    CHeadlessAudioDevice device;
    CFakeClock clock;
    CSoundPlayerFactory factory { device, clock };
    std::vector<int16_t> heard;
};

TEST(CSoundPlayerCurves, VolumeAndPanInHundredthsOfDecibel)
{
    struct SCase {
        int32_t value;
        int32_t volume; // of setVolume(value), when value is a volume
        int32_t pan;    // of setPan(value)
    };
    // The volume column matches 2000·log10(value/1000) rounded to nearest: 500 gives
    // 2000·log10(0.5) ≈ -602 and 999 gives -0.87 → -1. 0 is clamped to -10000 and 1000 and above
    // give 0. Pan applies the same curve to 1000 minus the magnitude and takes the sign of the
    // value: -500 gives -602 and 999 gives 6000. Values of ±1000 or beyond give ±10000.
    const SCase cases[] = {
        { -2000, -10000, -10000 }, { -1000, -10000, -10000 }, { -999, -10000, -6000 }, { -500, -10000, -602 },
        { 0, -10000, 0 },          { 1, -6000, 1 },           { 500, -602, 602 },       { 999, -1, 6000 },
        { 1000, 0, 10000 },        { 5000, 0, 10000 },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.value);
        // Volumes are only checked from 0 up; negative values are tested only as pans.
        if (c.value >= 0) {
            EXPECT_EQ(CSoundPlayer::volumeToHundredthsOfDecibel(c.value), c.volume);
        }
        EXPECT_EQ(CSoundPlayer::panToHundredthsOfDecibel(c.value), c.pan);
    }
}

TEST_F(CSoundPlayerTest, VolumeAndPanReachTheBuffer)
{
    CSoundPlayer player(factory);
    ASSERT_FALSE(player.open(std::make_shared<CMemorySound>(std::string(400, '\x10'), 2, 44100, 16), 0));
    // setVolume and setPan reach the buffer converted through the curves above, while the getters
    // return the values as they were passed.
    player.setVolume(500);
    player.setPan(-1000);
    EXPECT_EQ(player.buffer()->volume(), -602);
    EXPECT_EQ(player.buffer()->pan(), -10000);
    EXPECT_EQ(player.getVolume(), 500);
    EXPECT_EQ(player.getPan(), -1000);
}

TEST_F(CSoundPlayerTest, RingSizesFollowTheBufferMilliseconds)
{
    struct SCase {
        int32_t bufferMs;
        uint32_t half;
    };
    // 8000 Hz 16-bit stereo is 32000 bytes a second, 32 per millisecond. So 100 ms gives halves of
    // 3200 bytes and 1 ms gives 32. Both 0 and -5 fall back to halves of two seconds, 64000 bytes.
    for (const SCase& c : { SCase { 0, 2 * 32000 }, SCase { -5, 2 * 32000 }, SCase { 100, 3200 }, SCase { 1, 32 } }) {
        CSoundPlayer player(factory);
        ASSERT_FALSE(player.open(std::make_shared<CMemorySound>(std::string(64, '\0'), 2, 8000, 16), c.bufferMs));
        EXPECT_FALSE(player.isWholeSound());
        EXPECT_EQ(player.halfSize(), c.half) << c.bufferMs;
        // Every one of these lengths keeps the ring mode, and the buffer holds exactly two halves.
        EXPECT_EQ(player.buffer()->size(), 2 * c.half);
    }
}

// 8-bit data pads with 0x80, which mixes to silence; the finish comes after
// the last sample was heard, within the two halves of the countdown.
TEST_F(CSoundPlayerTest, OneShotRingPadsWithSilenceAndFinishesAfterTheLastSample)
{
    CSoundPlayer player(factory);
    // 1000 frames at 8000 Hz: 125 ms, ring halves of 50 ms.
    ASSERT_FALSE(player.open(std::make_shared<CMemorySound>(std::string(1000, '\xA0'), 1, 8000, 8), 50));
    int finishedAtFrame = -1;
    int frame = 0;
    // The callback captures `frame` by reference, so it records the loop frame during whose update
    // the finish happened.
    player.setFinishCallback([&] { finishedAtFrame = frame; });
    ASSERT_FALSE(player.play(false));
    EXPECT_EQ(player.getPlayState(), ISoundPlayer::PLAY_ONCE);
    EXPECT_EQ(player.getStartTime(), 1000u);
    // The loop stops early once the sound has finished, after at most 40 frames (400 ms).
    for (frame = 1; frame <= 40 && finishedAtFrame < 0; ++frame)
        run(player, 1);
    // In integer arithmetic 55125 / 10 is 5512, half a frame short of the exact length.
    const size_t soundFrames = 125 * 441 / 10; // 5512.5 output frames
    EXPECT_NEAR(double(lastSound()), double(soundFrames), 6.0);
    for (size_t i = 0; i < lastSound(); ++i)
        ASSERT_EQ(heard[i], 0x20 * 256) << i;
    ASSERT_GT(finishedAtFrame, 0);
    // The finish must land between the end of the 125 ms sound and two 50 ms halves plus one 10 ms
    // frame later, which is frames 13 to 23.
    EXPECT_GE(finishedAtFrame * 10, 125);
    EXPECT_LE(finishedAtFrame * 10, 125 + 2 * 50 + 10);
    EXPECT_EQ(player.getPlayState(), ISoundPlayer::PLAY_STOPPED);
    run(player, 5);
    // 5513 is the 1-based index that lastSound returns for the last sample. The five extra frames
    // must add nothing audible.
    EXPECT_EQ(lastSound(), size_t(soundFrames + 1)); // nothing after the stop
}

TEST_F(CSoundPlayerTest, SoundShorterThanAHalfFinishesOnce)
{
    CSoundPlayer player(factory);
    // 80 bytes are 20 stereo frames, 2.5 ms, well inside the default two-second half. 600 frames
    // run six seconds, and the callback must still fire only once.
    ASSERT_FALSE(player.open(std::make_shared<CMemorySound>(std::string(80, '\x10'), 2, 8000, 16), 0));
    int finished = 0;
    player.setFinishCallback([&] { ++finished; });
    ASSERT_FALSE(player.play(false));
    run(player, 600);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player.getPlayState(), ISoundPlayer::PLAY_STOPPED);
}

TEST_F(CSoundPlayerTest, LoopingRingRepeatsTheStreamWithoutFinishing)
{
    CSoundPlayer player(factory);
    std::string pcm;
    // This builds a mono 8-bit period of 300 samples: 150 at 0xC0 (+0x40), then 150 at 0x40
    // (-0x40). It is played at 44100 Hz so that samples map one to one onto `heard`.
    for (int i = 0; i < 300; ++i)
        pcm += static_cast<char>(i < 150 ? 0xC0 : 0x40);
    ASSERT_FALSE(player.open(std::make_shared<CMemorySound>(pcm, 1, 44100, 8), 50));
    bool finished = false;
    player.setFinishCallback([&] { finished = true; });
    ASSERT_FALSE(player.play(true));
    EXPECT_EQ(player.getPlayState(), ISoundPlayer::PLAY_LOOP);
    run(player, 5);
    EXPECT_FALSE(finished);
    // 1200 samples are four periods, so the stream must restart at its 300-byte end three times
    // without a gap.
    ASSERT_GE(heard.size(), 1200u);
    for (size_t i = 0; i < 1200; ++i)
        ASSERT_EQ(heard[i], (i % 300) < 150 ? 0x40 * 256 : -0x40 * 256) << i;
}

TEST_F(CSoundPlayerTest, WholeSoundPlaysOnceAndFinishesWhenTheBufferStops)
{
    CSoundPlayer player(factory);
    // 882 stereo 16-bit frames at 44100 Hz last 20 ms. bufferMs -1 asks for the whole sound in one
    // buffer.
    ASSERT_FALSE(player.open(std::make_shared<CMemorySound>(std::string(882 * 4, '\x08'), 2, 44100, 16), -1));
    EXPECT_TRUE(player.isWholeSound());
    int finished = 0;
    player.setFinishCallback([&] { ++finished; });
    ASSERT_FALSE(player.play(false));
    // The first 10 ms mix covers 441 of the 882 frames, so the buffer is still playing.
    run(player, 1);
    EXPECT_EQ(finished, 0);
    run(player, 1); // 882 frames = 20 ms: the buffer stopped at the end of the second mix
    EXPECT_EQ(finished, 1);
    run(player, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(lastSound(), 882u);
}

// A stream whose header claims far more than it delivers gets a buffer of
// what it delivered, not of the claim.
TEST_F(CSoundPlayerTest, WholeSoundBufferHoldsWhatTheStreamDelivered)
{
    auto sound = std::make_shared<CMemorySound>(std::string(64, '\x01'), 2, 44100, 16);
    // 0xFFFFFFF0 is near the 32-bit limit, but the buffer must be sized from the 64 bytes actually
    // read.
    sound->claim(0xFFFFFFF0u);
    CSoundPlayer player(factory);
    ASSERT_FALSE(player.open(sound, -1));
    EXPECT_EQ(player.buffer()->size(), 64u);
}

TEST_F(CSoundPlayerTest, ReadErrorStopsWithoutTheFinishEvent)
{
    auto sound = std::make_shared<CMemorySound>(std::string(40000, '\x01'), 2, 8000, 16);
    // The first read succeeds and every later one returns -1, long before the 40000 bytes run out.
    sound->failAfter = 1;
    CSoundPlayer player(factory);
    ASSERT_FALSE(player.open(sound, 100));
    bool finished = false;
    player.setFinishCallback([&] { finished = true; });
    ASSERT_FALSE(player.play(false));
    run(player, 3);
    EXPECT_EQ(player.getPlayState(), ISoundPlayer::PLAY_STOPPED);
    // A failed read stops playback without counting as reaching the end, so the callback never
    // runs.
    EXPECT_FALSE(finished);
}

TEST_F(CSoundPlayerTest, FormatsNoBufferCanHoldFailTheOpen)
{
    CSoundPlayer player(factory);
    // The cases rejected in turn are: no sound, zero channels, 24-bit samples, and a zero sample
    // rate in whole-sound mode.
    EXPECT_TRUE(player.open(nullptr, 0));
    EXPECT_TRUE(player.open(std::make_shared<CMemorySound>("", 0, 44100, 16), 0));
    EXPECT_TRUE(player.open(std::make_shared<CMemorySound>("", 2, 44100, 24), 0));
    EXPECT_TRUE(player.open(std::make_shared<CMemorySound>("", 2, 0, 16), -1));
    // After only failed opens, play fails as well and the state stays stopped.
    EXPECT_TRUE(player.play(false));
    EXPECT_EQ(player.getPlayState(), ISoundPlayer::PLAY_STOPPED);
}

TEST_F(CSoundPlayerTest, FirstOpenStartsOneSilentKeepAlivePlayer)
{
    // hasKeepAlive turns true only with the first successful open.
    EXPECT_FALSE(factory.hasKeepAlive());
    CSoundPlayer a(factory);
    CSoundPlayer b(factory);
    ASSERT_FALSE(a.open(std::make_shared<CMemorySound>(std::string(64, '\0'), 2, 44100, 16), 0));
    EXPECT_TRUE(factory.hasKeepAlive());
    ASSERT_FALSE(b.open(std::make_shared<CMemorySound>(std::string(64, '\0'), 2, 44100, 16), 0));
    run(a, 3);
    // Both sounds are zeros and the keep-alive player must add nothing, so every mixed sample is
    // 0.
    for (int16_t sample : heard)
        ASSERT_EQ(sample, 0);
    CSoundPlayer::CSilence silence;
    char bytes[5] = { 1, 2, 3, 4, 5 };
    // CSilence overwrites the whole request with zeros and reports all of it as read.
    EXPECT_EQ(silence.read(bytes, 5), 5);
    EXPECT_EQ(std::string(bytes, 5), std::string(5, '\0'));
    EXPECT_TRUE(silence.open(nullptr));
    // 176400 bytes equal one second of 44100 Hz 16-bit stereo.
    EXPECT_EQ(silence.getDataSize(), 176400u);
}

} // namespace
} // namespace velnora::test
