/*
 * Exercises the headless audio device, which mixes playing buffers in software into 16-bit stereo
 * at 44100 Hz whenever the test advances it by a number of milliseconds. Buffers are created from
 * the device, filled through host::writeAudioBuffer, and then mixed with their volume, pan, play
 * cursor and looping applied. lastMix holds the interleaved samples of the most recent advance,
 * and mixedFrames the running total. The device can also record what it mixes to a WAV file
 * between startCapture and stopCapture, which the last tests read back with CWave.
 */
#include "platform/audio/headless_audio_device.h"
#include "sound/wave.h"
#include "sound_fixture.h"

#include <cmath>

namespace velnora::test {
namespace {

using headless::CHeadlessAudioBuffer;
using headless::CHeadlessAudioDevice;
using host::IAudioBuffer;
using host::SAudioFormat;

// The device's own output format: two channels, 44100 Hz, 16 bits.
constexpr SAudioFormat STEREO16 { 2, 44100, 16 };

// Interleaved little-endian 16-bit frames holding one constant value per channel.
std::vector<uint8_t> stereoFrames(int16_t left, int16_t right, size_t frames)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < frames; ++i)
        for (int16_t v : { left, right }) {
            bytes.push_back(static_cast<uint8_t>(v & 0xFF));
            // The cast to uint16_t makes the shift well defined for negative values, so -10000
            // gives the high byte of its two's-complement form.
            bytes.push_back(static_cast<uint8_t>(uint16_t(v) >> 8));
        }
    return bytes;
}

std::shared_ptr<IAudioBuffer> filled(CHeadlessAudioDevice& device, const SAudioFormat& format,
                                     const std::vector<uint8_t>& bytes)
{
    auto buffer = device.createBuffer(format, uint32_t(bytes.size()));
    EXPECT_TRUE(buffer);
    // writeAudioBuffer returns false on success, like the rest of the host audio calls.
    EXPECT_FALSE(host::writeAudioBuffer(*buffer, 0, bytes.data(), uint32_t(bytes.size())));
    return buffer;
}

TEST(CHeadlessAudio, AttenuationIsTwentiethsOfDecibelsToLinear)
{
    EXPECT_DOUBLE_EQ(CHeadlessAudioBuffer::linearGain(0), 1.0);
    // Gain is 10 to the power of value/2000: -602/2000 = -0.301, and 10^-0.301 is about 0.5; -2000
    // gives 0.1.
    EXPECT_NEAR(CHeadlessAudioBuffer::linearGain(-602), 0.5, 1e-4);
    EXPECT_NEAR(CHeadlessAudioBuffer::linearGain(-2000), 0.1, 1e-12);
    EXPECT_NEAR(CHeadlessAudioBuffer::linearGain(-10000), 1e-5, 1e-15);
}

TEST(CHeadlessAudio, VolumeAndPanScaleEachChannel)
{
    struct SCase {
        int32_t volume;
        int32_t pan;
        int16_t left;
        int16_t right;
    };
    // Volume scales both channels; positive pan attenuates the left channel and negative pan the
    // right, each by the pan amount. The -10000 cases scale 10000 by 1e-5, which gives 0.1 and
    // truncates to 0.
    const SCase cases[] = {
        { 0, 0, 10000, -10000 },
        { -602, 0, 5000, -5000 },
        { 0, 602, 5000, -10000 }, // pan right attenuates the left channel
        { 0, -602, 10000, -5000 },
        { -602, -602, 5000, -2500 },
        { -10000, 0, 0, 0 },
        { 0, 10000, 0, -10000 },
        { 0, -10000, 10000, 0 },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
        CHeadlessAudioDevice device;
        auto buffer = filled(device, STEREO16, stereoFrames(10000, -10000, 64));
        ASSERT_FALSE(buffer->setVolume(c.volume));
        ASSERT_FALSE(buffer->setPan(c.pan));
        ASSERT_FALSE(buffer->play(true));
        // One millisecond at 44100 Hz is 44.1 frames, so this advance mixes 44 frames, 88 samples.
        // Indices 86 and 87 are the last frame, which shows the gain holds across the whole mix.
        device.advance(1);
        ASSERT_EQ(device.lastMix().size(), 2u * 44);
        EXPECT_EQ(device.lastMix()[0], c.left);
        EXPECT_EQ(device.lastMix()[1], c.right);
        EXPECT_EQ(device.lastMix()[86], c.left);
        EXPECT_EQ(device.lastMix()[87], c.right);
    }
}

TEST(CHeadlessAudio, RejectsVolumeAndPanOutsideTheirRanges)
{
    CHeadlessAudioDevice device;
    auto buffer = device.createBuffer(STEREO16, 16);
    // Volume above 0 or below -10000 and pan beyond ±10000 are rejected with true, and the stored
    // values stay at 0.
    EXPECT_TRUE(buffer->setVolume(1));
    EXPECT_TRUE(buffer->setVolume(-10001));
    EXPECT_TRUE(buffer->setPan(10001));
    EXPECT_TRUE(buffer->setPan(-10001));
    EXPECT_EQ(buffer->volume(), 0);
    EXPECT_EQ(buffer->pan(), 0);
}

TEST(CHeadlessAudio, MonoEightBitAtHalfRateIsHeldOnBothChannels)
{
    CHeadlessAudioDevice device;
    const std::vector<uint8_t> bytes = { 0x81, 0x82, 0x83, 0x7F };
    auto buffer = filled(device, { 1, 22050, 8 }, bytes);
    ASSERT_FALSE(buffer->play(false));
    device.advance(1);
    // 8-bit samples are unsigned around 0x80 and widen as (b - 0x80) × 256, so 0x81 gives 256 and
    // 0x7F gives -256. At half the output rate each sample fills two frames on both channels, so
    // four values each.
    const std::vector<int16_t> expected = { 256, 256, 256, 256, 512, 512, 512, 512, 768, 768, 768, 768, -256, -256, -256, -256 };
    ASSERT_GE(device.lastMix().size(), expected.size() + 2);
    EXPECT_EQ(std::vector<int16_t>(device.lastMix().begin(), device.lastMix().begin() + 16), expected);
    // Four input samples fill 8 output frames, and the rest of the mix is silence.
    EXPECT_EQ(device.lastMix()[16], 0); // a one-shot buffer stops at its end
    EXPECT_FALSE(buffer->isPlaying());
}

TEST(CHeadlessAudio, CursorMovesWithTheMixAndWrapsWhenLooping)
{
    CHeadlessAudioDevice device;
    auto buffer = filled(device, STEREO16, stereoFrames(1, 1, 100));
    uint32_t play = 1;
    uint32_t write = 1;
    // Positions are bytes; 40 bytes is frame 10 at 4 bytes per 16-bit stereo frame.
    ASSERT_FALSE(buffer->setCurrentPosition(40));
    ASSERT_FALSE(buffer->play(true));
    device.advance(1); // 44 frames
    ASSERT_FALSE(buffer->getCurrentPosition(play, write));
    // Frame 10 plus the 44 mixed frames is frame 54, byte 216.
    EXPECT_EQ(play, (10u + 44u) * 4);
    EXPECT_EQ(write, play);
    device.advance(1); // 44 more: 98 frames in a 100-frame ring
    device.advance(1); // 44 more: 10 + 132 = 142, wrapped to 42
    ASSERT_FALSE(buffer->getCurrentPosition(play, write));
    EXPECT_EQ(play, 42u * 4);
    EXPECT_TRUE(buffer->isPlaying());
    ASSERT_FALSE(buffer->stop());
    // A stopped buffer keeps its cursor; further advances do not move it.
    device.advance(5);
    ASSERT_FALSE(buffer->getCurrentPosition(play, write));
    EXPECT_EQ(play, 42u * 4);
}

TEST(CHeadlessAudio, FramesFollowTheTotalTimeWithoutDrift)
{
    CHeadlessAudioDevice device;
    for (int i = 0; i < 1000; ++i)
        device.advance(1);
    // 1000 steps of 1 ms give exactly 44100 frames, so the 0.1-frame remainder of each step is
    // carried rather than dropped.
    EXPECT_EQ(device.mixedFrames(), 44100u);
    device.advance(17);
    // 1017 ms × 44.1 = 44849.7 frames, truncated to 44849, so this advance adds 749 frames.
    EXPECT_EQ(device.mixedFrames(), 44100u + 749u);
    EXPECT_EQ(device.lastMix().size(), 2u * 749);
}

TEST(CHeadlessAudio, SumsBuffersAndClips)
{
    CHeadlessAudioDevice device;
    auto a = filled(device, STEREO16, stereoFrames(30000, -30000, 8));
    auto b = filled(device, STEREO16, stereoFrames(30000, 1000, 8));
    a->play(true);
    b->play(true);
    device.advance(1);
    // 30000 + 30000 overflows 16 bits and is clipped to 32767; the right channel sums to -30000 +
    // 1000 = -29000 without clipping.
    EXPECT_EQ(device.lastMix()[0], 32767);
    EXPECT_EQ(device.lastMix()[1], -29000);
    // Releasing the last reference removes the buffer from the mix, so only a's 30000 is left.
    b.reset(); // a released buffer leaves the mix
    device.advance(1);
    EXPECT_EQ(device.lastMix()[0], 30000);
}

TEST(CHeadlessAudio, CreateBufferRejectsWhatNoBufferCanHold)
{
    struct SCase {
        const char* name;
        SAudioFormat format;
        uint32_t bytes;
    };
    // Each case breaks one limit: 1 or 2 channels, 8 or 16 bits, a rate from 100 to 200000, a
    // nonzero size in whole frames and no more than BUFFER_SIZE_MAX.
    const SCase cases[] = {
        { "0 channels", { 0, 44100, 16 }, 16 },
        { "3 channels", { 3, 44100, 16 }, 18 },
        { "24 bits", { 2, 44100, 24 }, 18 },
        { "rate below 100", { 2, 99, 16 }, 16 },
        { "rate above 200000", { 2, 200001, 16 }, 16 },
        { "empty", STEREO16, 0 },
        { "part of a frame", STEREO16, 18 },
        { "too large", STEREO16, host::IAudioDevice::BUFFER_SIZE_MAX + 1 },
    };
    CHeadlessAudioDevice device;
    for (const SCase& c : cases)
        EXPECT_FALSE(device.createBuffer(c.format, c.bytes)) << c.name;
    // setOutputFormat returns true for a 24-bit format it refuses and false for the device's own
    // format.
    EXPECT_TRUE(device.setOutputFormat({ 2, 44100, 24 }));
    EXPECT_FALSE(device.setOutputFormat(STEREO16));
}

TEST(CHeadlessAudio, LockWrapsAroundTheEnd)
{
    CHeadlessAudioDevice device;
    auto buffer = device.createBuffer({ 1, 8000, 8 }, 8);
    host::SAudioLock lock;
    // Locking 4 bytes from offset 6 of an 8-byte ring gives 2 bytes at the end and 2 from the
    // start.
    ASSERT_FALSE(buffer->lock(6, 4, lock));
    EXPECT_EQ(lock.firstSize, 2u);
    EXPECT_EQ(lock.secondSize, 2u);
    EXPECT_EQ(lock.first[0], 0x80); // new buffers hold silence
    EXPECT_FALSE(buffer->unlock(lock));
    // An offset at the end, a length beyond the size and an empty lock all fail.
    EXPECT_TRUE(buffer->lock(8, 1, lock));
    EXPECT_TRUE(buffer->lock(0, 9, lock));
    EXPECT_TRUE(buffer->lock(0, 0, lock));
}

TEST(CHeadlessAudio, WavHeaderDescribesSixteenBitStereo)
{
    CBytes expected;
    // The RIFF size is 36 header bytes after the tag plus the data; 176400 is 44100 × 4 bytes per
    // frame, and 4 is the block alignment.
    expected.tag("RIFF").u32(36 + 1764).tag("WAVE").tag("fmt ").u32(16).u16(1).u16(2).u32(44100).u32(176400).u16(4).u16(16);
    expected.tag("data").u32(1764);
    EXPECT_EQ(CHeadlessAudioDevice::wavHeader(1764), expected.str());
}

class CHeadlessCapture : public CSoundTest { };

TEST_F(CHeadlessCapture, CapturedFileOpensAsTheMix)
{
    CHeadlessAudioDevice device;
    auto buffer = filled(device, STEREO16, stereoFrames(1234, -4321, 1000));
    buffer->play(false);
    // These 5 ms are mixed before capture starts, so they stay out of the file.
    device.advance(5); // before the capture: not in the file
    ASSERT_FALSE(device.startCapture((m_dir.path() / "out.wav").string()));
    // 10 ms is 441 frames of the tone; after the stop, the next 10 ms are 441 frames of silence,
    // which gives the (441 + 441) × 4 data size below. The 1000-frame one-shot buffer is still
    // playing, since 5 ms used only about 220 of its frames.
    device.advance(10);
    buffer->stop();
    device.advance(10);
    ASSERT_FALSE(device.stopCapture());
    CWave wave;
    ASSERT_FALSE(wave.open(openFile("out.wav")));
    EXPECT_EQ(wave.getSampleRate(), 44100u);
    EXPECT_EQ(wave.getChannels(), 2);
    EXPECT_EQ(wave.getBitsPerSample(), 16);
    EXPECT_EQ(wave.getDataSize(), (441u + 441u) * 4);
    const std::string pcm = readAll(wave, 1 << 20, 4096);
    const std::string tone(reinterpret_cast<const char*>(stereoFrames(1234, -4321, 1).data()), 4);
    EXPECT_EQ(pcm.substr(0, 4), tone);
    EXPECT_EQ(pcm.substr(440 * 4, 4), tone);
    // Frame 440 is the last tone frame and frame 441 the first silent one.
    EXPECT_EQ(pcm.substr(441 * 4, 4), std::string(4, '\0'));
}

TEST_F(CHeadlessCapture, UnwritablePathFails)
{
    CHeadlessAudioDevice device;
    // startCapture returns true when the file cannot be created, and stopCapture with no capture
    // running still succeeds.
    EXPECT_TRUE(device.startCapture((m_dir.path() / "missing" / "out.wav").string()));
    EXPECT_FALSE(device.stopCapture());
}

} // namespace
} // namespace velnora::test
