/*
 * Exercises the SDL audio device in two ways. With the "dummy" driver it has real output and plays
 * buffers at the device's own pace. With an unknown driver it has no output; cursors then move
 * only with the times given to update, and mix can be called directly to read the converted, mixed
 * float samples. Each test builds a buffer with createBuffer from a source format, fills it with
 * writeAudioBuffer and plays it. The calls return false on success. CDriver must be constructed
 * before the device so that SDL sees the driver name.
 */
#include "platform/audio/sdl_audio_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
    // The fields are channels, sample rate and bits. 2205 samples at 22050 Hz last 100 ms.
    const host::SAudioFormat format { 1, 22050, 16 };
    std::vector<int16_t> samples(2205);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 50) % 2 ? 8000 : -8000;
    // The size is in bytes: two per 16-bit mono sample.
    auto buffer = device.createBuffer(format, uint32_t(samples.size() * 2));
    EXPECT_TRUE(buffer);
    if (buffer) {
        EXPECT_FALSE(host::writeAudioBuffer(*buffer, 0, samples.data(), uint32_t(samples.size() * 2)));
    }
    return buffer;
}

class CDriver {
public:
    // Sets SDL_AUDIODRIVER for the device built after it. The destructor unsets the variable
    // instead of restoring any earlier value.
    explicit CDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }
    ~CDriver() { unsetenv("SDL_AUDIODRIVER"); }
};

TEST(CSdlAudioDevice, DummyDriverMovesTheCursorAndStopsOnTime)
{
    CDriver driver("dummy");
    int warnings = 0;
    // Every warning is counted; with the dummy driver none is expected.
    CSdlAudioDevice device([&](std::string_view) { ++warnings; });
    ASSERT_TRUE(device.hasOutput());
    auto buffer = tenthOfASecond(device);
    ASSERT_TRUE(buffer);
    // The same volume as the mix test below, where, together with a full-left pan, it takes a 0.5
    // sample to 0.25.
    ASSERT_FALSE(buffer->setVolume(-602));
    const Clock::time_point start = Clock::now();
    ASSERT_FALSE(buffer->play(false));
    uint32_t furthest = 0;
    // The five-second bound keeps a buffer that never stops from hanging the test.
    while (buffer->isPlaying() && Clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // update receives the milliseconds elapsed since play was called.
        device.update(static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
        uint32_t play = 0;
        uint32_t write = 0;
        ASSERT_FALSE(buffer->getCurrentPosition(play, write));
        // furthest must end up above 0, showing the cursor moved, and below the buffer size.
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
    // A looping buffer is still playing at 250 ms, well past the 100 ms that a one-shot play would
    // last.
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
    // The clock is set before play, so playback is timed from 5000.
    device.update(5000);
    ASSERT_FALSE(buffer->play(false));
    device.update(5050);
    uint32_t play = 0;
    uint32_t write = 0;
    ASSERT_FALSE(buffer->getCurrentPosition(play, write));
    // 50 ms at 22050 Hz is 1102.5 frames, kept as 1102 whole frames of 2 bytes each.
    EXPECT_EQ(play, 1102u * 2); // 50 ms at 22050 Hz
    EXPECT_TRUE(buffer->isPlaying());
    // 101 ms after play is past the 100 ms of sound, so a one-shot buffer stops.
    device.update(5101);
    EXPECT_FALSE(buffer->isPlaying());
    // The missing output is reported once, although update and play run several times.
    EXPECT_EQ(warnings, 1);
}

// Volume and pan as the headless device applies them; 22050 Hz mono is
// converted by SDL to both channels at 44100 Hz.
TEST(CSdlAudioDevice, MixAppliesVolumeAndPanPerChannel)
{
    CDriver driver("no-such-driver");
    CSdlAudioDevice device;
    const host::SAudioFormat format { 1, 22050, 16 };
    // One second of a constant 16384, half of full scale, which reads as 0.5 in float.
    std::vector<int16_t> samples(22050, 16384);
    auto buffer = device.createBuffer(format, uint32_t(samples.size() * 2));
    ASSERT_TRUE(buffer);
    ASSERT_FALSE(host::writeAudioBuffer(*buffer, 0, samples.data(), uint32_t(samples.size() * 2)));
    ASSERT_FALSE(buffer->setVolume(-602));
    ASSERT_FALSE(buffer->setPan(-10000));
    ASSERT_FALSE(buffer->play(true));
    // 4410 interleaved stereo frames at 44100 Hz make 100 ms.
    std::vector<float> out(2 * 4410);
    device.mix(out.data(), 4410);
    // Frame 2000 lies well inside the block. The left channel holds 0.5 with volume applied; the
    // right channel is silent under full-left pan.
    EXPECT_NEAR(out[2 * 2000], 0.25f, 0.01f);
    EXPECT_EQ(out[2 * 2000 + 1], 0.0f);
    uint32_t play = 0;
    uint32_t write = 0;
    ASSERT_FALSE(buffer->getCurrentPosition(play, write));
    // 4410 output frames at 44100 Hz consume 2205 source frames at 22050 Hz, which is 4410 bytes.
    EXPECT_EQ(play, 2205u * 2);
}

// A tone written in pieces, as a ring is refilled, and played looping comes
// out whole: no step where two converted pieces meet or where the loop turns.
TEST(CSdlAudioDevice, ConvertedPiecesJoinWithoutASeam)
{
    struct CCase {
        uint32_t rate;
        uint16_t channels;
        uint16_t bits;
        int pieces;
    };
    const CCase cases[] = {
        { 22050, 1, 16, 1 }, { 22050, 1, 16, 2 }, { 48000, 2, 16, 2 },
        { 48000, 2, 16, 3 }, { 32000, 1, 8, 2 },  { 44100, 2, 16, 2 },
    };
    CDriver driver("no-such-driver");
    constexpr double PI = 3.14159265358979323846;
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels, " << c.bits << " bits, "
                                        << c.pieces << " pieces");
        CSdlAudioDevice device;
        // 200 ms holding 100 whole periods of 500 Hz at half scale.
        const host::SAudioFormat format { c.channels, c.rate, c.bits };
        // rate / 5 frames is 200 ms, and 500 Hz over 200 ms is exactly 100 periods, so the loop
        // wraps at a zero crossing.
        const uint32_t frames = c.rate / 5;
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < frames; ++i) {
            const double value = 0.5 * std::sin(2 * PI * 500 * i / c.rate);
            for (uint16_t channel = 0; channel < c.channels; ++channel) {
                if (c.bits == 8) {
                    // 8-bit samples are unsigned and centred on 128.
                    bytes.push_back(static_cast<uint8_t>(std::lround(128 + 127 * value)));
                } else {
                    const auto sample = static_cast<int16_t>(std::lround(32767 * value));
                    // Little-endian order, low byte first.
                    bytes.push_back(static_cast<uint8_t>(sample & 0xFF));
                    bytes.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
                }
            }
        }
        auto buffer = device.createBuffer(format, uint32_t(bytes.size()));
        ASSERT_TRUE(buffer);
        // Uneven pieces in ring order, each ending on a frame.
        const uint32_t align = format.blockAlign();
        uint32_t written = 0;
        for (int piece = 1; piece <= c.pieces; ++piece) {
            // For 48000 Hz and 3 pieces, frames is 9600, so the pieces end at frames 2400, 4800
            // and 9600. That gives uneven sizes of 2400, 2400 and 4800, each multiplied by align.
            const uint32_t end = piece == c.pieces ? frames * align : frames * piece / (c.pieces + 1) * align;
            ASSERT_FALSE(host::writeAudioBuffer(*buffer, written, bytes.data() + written, end - written));
            written = end;
        }
        ASSERT_FALSE(buffer->play(true));
        // Three turns of the loop against the tone itself.
        std::vector<float> out(2 * 26460);
        device.mix(out.data(), 26460);
        double worst = 0;
        for (size_t i = 0; i < 26460; ++i) {
            // The tone as it should sound at the 44100 Hz output rate, in phase from frame 0, on
            // both channels.
            const double expected = 0.5 * std::sin(2 * PI * 500 * double(i) / 44100);
            worst = std::max({ worst, std::abs(out[2 * i] - expected), std::abs(out[2 * i + 1] - expected) });
        }
        EXPECT_LT(worst, 0.02);
    }
}

TEST(CSdlAudioDevice, RejectsWhatNoBufferCanHold)
{
    CDriver driver("no-such-driver");
    CSdlAudioDevice device;
    // Refused here: zero channels, 18 bytes (not a whole number of 4-byte frames) and zero bytes.
    EXPECT_FALSE(device.createBuffer({ 0, 44100, 16 }, 16));
    EXPECT_FALSE(device.createBuffer({ 2, 44100, 16 }, 18));
    EXPECT_FALSE(device.createBuffer({ 2, 44100, 16 }, 0));
    // 24-bit output is refused; this call returns true on failure, like the other calls that use
    // false for success.
    EXPECT_TRUE(device.setOutputFormat({ 2, 44100, 24 }));
}

} // namespace
} // namespace velnora::test
