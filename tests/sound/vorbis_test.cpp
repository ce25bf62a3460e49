/*
 * Tests the Ogg Vorbis decoder against streams encoded on the fly rather than stored ones. It
 * checks format and size reporting and closeness of the decoded PCM to the source. It also covers
 * rewind, and the "_b" companion that follows an "_a" file and then loops on its own. Further
 * tests cover keeping the position across loadToMemory and refusing broken or cut streams. Each
 * test writes into the fixture's directory and opens through openFile.
 */
#include "sound/vorbis.h"
#include "sound_fixture.h"
#include "vorbis_encoder.h"

#include <cmath>

namespace velnora::test {
namespace {

// Fails the current test when the encoder refuses the parameters, so no case goes on with an empty
// file.
class CVorbisTest : public CSoundTest {
protected:
    void writeSine(const std::string& name, int frames, int channels, long rate, double hertz = 440)
    {
        const std::string bytes = encodeVorbis(sine(frames, channels, rate, hertz), channels, rate);
        ASSERT_FALSE(bytes.empty());
        m_dir.write(name, bytes);
    }
};

// Root mean square difference between decoded 16-bit PCM and the source, in full scale.
double rmsError(const std::string& pcm, const std::vector<float>& source)
{
    double sum = 0;
    // Compares only as many samples as both sides hold, so a short decode is measured over what
    // did come out.
    const size_t count = std::min(pcm.size() / 2, source.size());
    for (size_t i = 0; i < count; ++i) {
        // Rebuilds each little-endian signed 16-bit sample; bytes 0x00 0x80 give -32768, which
        // scales to -1.0.
        const auto value = static_cast<int16_t>(uint8_t(pcm[2 * i]) | uint8_t(pcm[2 * i + 1]) << 8);
        const double d = value / 32768.0 - source[i];
        sum += d * d;
    }
    return std::sqrt(sum / double(count));
}

TEST_F(CVorbisTest, DecodesTo16BitPcmOfTheStatedSize)
{
    struct SCase {
        int channels;
        long rate;
        int frames;
    };
    for (const SCase& c : { SCase { 1, 22050, 3000 }, SCase { 2, 44100, 5000 } }) {
        SCOPED_TRACE(c.channels);
        writeSine("s.ogg", c.frames, c.channels, c.rate);
        CVorbis vorbis;
        ASSERT_FALSE(vorbis.open(openFile("s.ogg")));
        EXPECT_EQ(vorbis.getChannels(), c.channels);
        EXPECT_EQ(vorbis.getSampleRate(), uint32_t(c.rate));
        EXPECT_EQ(vorbis.getBitsPerSample(), 16);
        // Two bytes a sample: 3000 mono frames state 6000 bytes, and 5000 stereo frames state
        // 20000.
        EXPECT_EQ(vorbis.getDataSize(), uint32_t(c.frames * c.channels * 2));
        EXPECT_EQ(vorbis.getLoopPartSize(), 0u);
        const std::string pcm = readAll(vorbis, 1 << 20, 1001);
        EXPECT_EQ(pcm.size(), vorbis.getDataSize());
        // Lossy coding keeps the waveform close but not exact, so the test uses an error bound
        // instead of equality.
        EXPECT_LT(rmsError(pcm, sine(c.frames, c.channels, c.rate, 440)), 0.05);
        vorbis.rewind();
        // After rewind the same bytes must come out again, here with another third argument to
        // readAll.
        EXPECT_TRUE(readAll(vorbis, 1 << 20, 4096) == pcm);
    }
}

TEST_F(CVorbisTest, CompanionFollowsAndLoopsOnItsOwn)
{
    writeSine("bgm_a.ogg", 1500, 2, 22050, 300);
    writeSine("bgm_b.ogg", 2500, 2, 22050, 600);
    CVorbis intro;
    ASSERT_FALSE(intro.open(openFile("bgm_a.ogg")));
    CVorbis body;
    ASSERT_FALSE(body.open(openFile("bgm_b.ogg")));
    // The companion's 2500 stereo 16-bit frames at 4 bytes each give 10000 loop bytes, which
    // follow the intro's 1500 frames, or 6000 bytes.
    EXPECT_EQ(intro.getLoopPartSize(), 10000u);
    const std::string first = readAll(body, 1 << 20, 4096);
    const std::string whole = readAll(intro, 1 << 20, 777);
    ASSERT_EQ(whole.size(), 6000u + 10000u);
    EXPECT_TRUE(whole.substr(6000) == first);
    // Once playback has reached the companion, rewind goes back to the loop start and not to the
    // intro.
    intro.rewind();
    EXPECT_TRUE(readAll(intro, 1 << 20, 4096) == first);
}

TEST_F(CVorbisTest, MismatchedCompanionIsIgnored)
{
    writeSine("v_a.ogg", 1000, 2, 22050);
    // The companion has one channel against the intro's two, so it is dropped and only 1000 × 4 =
    // 4000 bytes come out.
    writeSine("v_b.ogg", 1000, 1, 22050);
    CVorbis vorbis;
    ASSERT_FALSE(vorbis.open(openFile("v_a.ogg")));
    EXPECT_EQ(vorbis.getLoopPartSize(), 0u);
    EXPECT_EQ(readAll(vorbis, 1 << 20, 4096).size(), 4000u);
}

TEST_F(CVorbisTest, LoadToMemoryContinuesWhereTheFileWas)
{
    writeSine("m.ogg", 4000, 2, 22050);
    CVorbis reference;
    ASSERT_FALSE(reference.open(openFile("m.ogg")));
    const std::string expected = readAll(reference, 1 << 20, 4096);
    CVorbis vorbis;
    ASSERT_FALSE(vorbis.open(openFile("m.ogg")));
    // Part of the stream is read first, so loadToMemory must keep the decode position. The file is
    // then deleted to show that later reads no longer touch it.
    std::string pcm = readAll(vorbis, 3000, 1000);
    ASSERT_FALSE(vorbis.loadToMemory());
    std::filesystem::remove(m_dir.path() / "m.ogg");
    pcm += readAll(vorbis, 1 << 20, 4096);
    EXPECT_TRUE(pcm == expected);
    vorbis.rewind();
    EXPECT_TRUE(readAll(vorbis, 1 << 20, 4096) == expected);
}

TEST_F(CVorbisTest, BrokenStreamsFailTheOpen)
{
    const std::string good = encodeVorbis(sine(2000, 1, 22050, 440), 1, 22050);
    std::string badIdentification = good;
    badIdentification[29] ^= 0x55; // inside the "vorbis" signature of the first packet
    struct SCase {
        const char* name;
        std::string bytes;
    };
    const SCase cases[] = {
        { "empty", "" },
        { "garbage", std::string(4096, '\x5a') },
        { "capture pattern only", "OggS" + std::string(100, '\0') },
        { "a WAV file", simpleWave("abcdabcd") },
        { "cut inside the headers", good.substr(0, 40) },
        { "damaged identification header", badIdentification },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.write("b.ogg", c.bytes);
        CVorbis vorbis;
        // open returns true on failure. After that, read must report -1, loadToMemory must fail,
        // and rewind is called on the never-opened decoder.
        EXPECT_TRUE(vorbis.open(openFile("b.ogg")));
        char buffer[8];
        EXPECT_EQ(vorbis.read(buffer, sizeof buffer), -1);
        EXPECT_TRUE(vorbis.loadToMemory());
        vorbis.rewind();
    }
}

TEST_F(CVorbisTest, TruncatedAudioNeverDeliversMoreThanItStates)
{
    const std::string good = encodeVorbis(sine(20000, 2, 44100, 440), 2, 44100);
    for (size_t cut : { good.size() / 2, good.size() - 1 }) {
        m_dir.write("t.ogg", good.substr(0, cut));
        CVorbis vorbis;
        // A cut may already fail the open, which is allowed. If it opens, it must not deliver more
        // bytes than getDataSize states.
        if (vorbis.open(openFile("t.ogg")))
            continue;
        EXPECT_LE(readAll(vorbis, 1 << 22, 4096).size(), vorbis.getDataSize());
    }
}

} // namespace
} // namespace velnora::test
