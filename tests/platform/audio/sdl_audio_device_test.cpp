#include "platform/audio/sdl_audio_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace velnora::test {
namespace {

using sdl::CSdlAudioDevice;
using Clock = std::chrono::steady_clock;

// 100 ms of a square wave, 22050 Hz mono 16-bit: the device converts it.
std::shared_ptr<host::IAudioBuffer> tenthOfASecond(CSdlAudioDevice& device)
{
    const host::SAudioFormat format { 1, 22050, 16 };
    std::vector<int16_t> samples(2205);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 50) % 2 ? 8000 : -8000;
    auto buffer = device.createBuffer(format, uint32_t(samples.size() * 2));
    EXPECT_TRUE(buffer);
    if (buffer) {
        EXPECT_FALSE(host::writeAudioBuffer(*buffer, 0, samples.data(), uint32_t(samples.size() * 2)));
    }
    return buffer;
}

class CDriver {
public:
    explicit CDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }
    ~CDriver() { unsetenv("SDL_AUDIODRIVER"); }
};

TEST(CSdlAudioDevice, DummyDriverMovesTheCursorAndStopsOnTime)
{
    CDriver driver("dummy");
    int warnings = 0;
    CSdlAudioDevice device([&](std::string_view) { ++warnings; });
    ASSERT_TRUE(device.hasOutput());
    auto buffer = tenthOfASecond(device);
    ASSERT_TRUE(buffer);
    ASSERT_FALSE(buffer->setVolume(-602));
    const Clock::time_point start = Clock::now();
    ASSERT_FALSE(buffer->play(false));
    uint32_t furthest = 0;
    while (buffer->isPlaying() && Clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        device.update(static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
        uint32_t play = 0;
        uint32_t write = 0;
        ASSERT_FALSE(buffer->getCurrentPosition(play, write));
        furthest = std::max(furthest, play);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_FALSE(buffer->isPlaying());
    EXPECT_GT(furthest, 0u);
    EXPECT_LT(furthest, buffer->size());
    // Played at the device's pace: not before its 100 ms, not much after.
    EXPECT_GE(elapsed, 80);
    EXPECT_LT(elapsed, 2000);
    EXPECT_EQ(warnings, 0);
}

TEST(CSdlAudioDevice, LoopingBufferKeepsPlayingUntilStopped)
{
    CDriver driver("dummy");
    CSdlAudioDevice device;
    ASSERT_TRUE(device.hasOutput());
    auto buffer = tenthOfASecond(device);
    ASSERT_FALSE(buffer->play(true));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(buffer->isPlaying());
    ASSERT_FALSE(buffer->stop());
    EXPECT_FALSE(buffer->isPlaying());
}

// Without any output the run is silent, says so once, and cursors follow the
// times given to update, so a one-shot sound still ends.
TEST(CSdlAudioDevice, WithoutOutputCursorsFollowTheClock)
{
    CDriver driver("no-such-driver");
    int warnings = 0;
    CSdlAudioDevice device([&](std::string_view) { ++warnings; });
    EXPECT_FALSE(device.hasOutput());
    auto buffer = tenthOfASecond(device);
    ASSERT_TRUE(buffer);
    device.update(5000);
    ASSERT_FALSE(buffer->play(false));
    device.update(5050);
    uint32_t play = 0;
    uint32_t write = 0;
    ASSERT_FALSE(buffer->getCurrentPosition(play, write));
    EXPECT_EQ(play, 1102u * 2); // 50 ms at 22050 Hz
    EXPECT_TRUE(buffer->isPlaying());
    device.update(5101);
    EXPECT_FALSE(buffer->isPlaying());
    EXPECT_EQ(warnings, 1);
}

// Volume and pan as the headless device applies them; 22050 Hz mono is
// converted by SDL to both channels at 44100 Hz.
TEST(CSdlAudioDevice, MixAppliesVolumeAndPanPerChannel)
{
    CDriver driver("no-such-driver");
    CSdlAudioDevice device;
    const host::SAudioFormat format { 1, 22050, 16 };
    std::vector<int16_t> samples(22050, 16384);
    auto buffer = device.createBuffer(format, uint32_t(samples.size() * 2));
    ASSERT_TRUE(buffer);
    ASSERT_FALSE(host::writeAudioBuffer(*buffer, 0, samples.data(), uint32_t(samples.size() * 2)));
    ASSERT_FALSE(buffer->setVolume(-602));
    ASSERT_FALSE(buffer->setPan(-10000));
    ASSERT_FALSE(buffer->play(true));
    std::vector<float> out(2 * 4410);
    device.mix(out.data(), 4410);
    EXPECT_NEAR(out[2 * 2000], 0.25f, 0.01f);
    EXPECT_EQ(out[2 * 2000 + 1], 0.0f);
    uint32_t play = 0;
    uint32_t write = 0;
    ASSERT_FALSE(buffer->getCurrentPosition(play, write));
    EXPECT_EQ(play, 2205u * 2);
}

TEST(CSdlAudioDevice, RejectsWhatNoBufferCanHold)
{
    CDriver driver("no-such-driver");
    CSdlAudioDevice device;
    EXPECT_FALSE(device.createBuffer({ 0, 44100, 16 }, 16));
    EXPECT_FALSE(device.createBuffer({ 2, 44100, 16 }, 18));
    EXPECT_FALSE(device.createBuffer({ 2, 44100, 16 }, 0));
    EXPECT_TRUE(device.setOutputFormat({ 2, 44100, 24 }));
}

} // namespace
} // namespace velnora::test
