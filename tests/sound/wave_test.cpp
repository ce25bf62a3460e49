/*
 * Tests the WAVE reader on files built byte by byte with CBytes, riffWave and simpleWave. It
 * covers reading the format across extra, padded, unpadded and longer-than-16-byte chunks, and
 * refusing broken headers. It also covers trimming an overstated data size to whole frames, and
 * the rule that turns an "_a" name into its "_b" companion. The remaining tests cover how that
 * companion plays after the intro and loops, how rewind, loadToMemory and a missing or mismatched
 * companion behave, and that the companion is opened through the factory given to CWave.
 */
#include "sound/wave.h"
#include "sound/companion.h"
#include "sound_fixture.h"

#include <optional>

namespace velnora::test {
namespace {

using CWaveTest = CSoundTest;

TEST_F(CWaveTest, ReadsFormatAndPcmAcrossExtraAndPaddedChunks)
{
    struct SCase {
        const char* name;
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        std::string before; // chunks before "fmt "
        std::string between; // chunks between "fmt " and "data"
        std::string formatTail; // bytes after the 16 format bytes
    };
    // "abc" has an odd size, so a zero pad byte follows it; the reader must step over the pad
    // after the 3 declared bytes to find the next chunk.
    const std::string odd = CBytes().chunk("LIST", "abc").byte(0).str(); // padded to even
    // Same odd size with no pad byte, so the next chunk header starts right after "xyz"; both
    // layouts must parse.
    const std::string unpadded = CBytes().chunk("junk", "xyz").str(); // pad byte left out
    const SCase cases[] = {
        { "8-bit mono", 1, 11025, 8, "", "", "" },
        { "16-bit mono", 1, 22050, 16, "", "", "" },
        { "8-bit stereo", 2, 8000, 8, "", "", "" },
        { "16-bit stereo", 2, 44100, 16, "", "", "" },
        { "extra chunks", 2, 44100, 16, CBytes().chunk("JUNK", "1234").str(), CBytes().chunk("fact", "5678").str(), "" },
        { "odd padded chunk", 1, 8000, 16, odd, odd, "" },
        { "odd unpadded chunk", 1, 8000, 16, unpadded, unpadded, "" },
        { "18-byte format", 2, 22050, 16, "", "", CBytes().u16(0).str() },
        { "odd-sized format", 1, 8000, 8, "", "", CBytes().byte(0).byte(0).str() },
    };
    const std::string pcm = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!#"; // 38 bytes, whole blocks of every format
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The tail lies past the 16 format bytes the reader uses, such as the 2-byte extension
        // size of an 18-byte format.
        std::string format = pcmFormat(c.channels, c.rate, c.bits) + c.formatTail;
        if (format.size() % 2)
            format.pop_back();
        std::string fmtChunk = CBytes().chunk("fmt ", format).str();
        if (std::string(c.name) == "odd-sized format")
            fmtChunk = CBytes().tag("fmt ").u32(17).raw(pcmFormat(c.channels, c.rate, c.bits)).byte(0).byte(0).str();
        m_dir.write("s.wav", riffWave(c.before + fmtChunk + c.between + CBytes().chunk("data", pcm).str()));
        CWave wave;
        ASSERT_FALSE(wave.open(openFile("s.wav")));
        EXPECT_EQ(wave.getChannels(), c.channels);
        EXPECT_EQ(wave.getSampleRate(), c.rate);
        EXPECT_EQ(wave.getBitsPerSample(), c.bits);
        EXPECT_EQ(wave.getDataSize(), pcm.size());
        EXPECT_EQ(wave.getLoopPartSize(), 0u);
        EXPECT_EQ(readAll(wave, 1000), pcm);
        wave.rewind();
        EXPECT_EQ(readAll(wave, 1000, 64), pcm);
    }
}

TEST_F(CWaveTest, BrokenFilesFailTheOpen)
{
    // A valid 2-channel 16-bit format and a 4-byte data chunk, which each case below breaks in one
    // place.
    const std::string data = CBytes().chunk("data", "abcd").str();
    const std::string fmt = CBytes().chunk("fmt ", pcmFormat(2, 44100, 16)).str();
    struct SCase {
        const char* name;
        std::string bytes;
    };
    // The cases break tags, chunk order, or sizes that run past the file. Others use format tags 3
    // and 0xFFFE, 0 or 3 channels, a zero rate, or 24 or 0 bits. The last two disagree with the
    // rest of the format: 2 channels of 16 bits need a block align of 4 and 44100 × 4 = 176400
    // bytes a second.
    const SCase cases[] = {
        { "empty", "" },
        { "truncated RIFF header", "RIFF\x10\0\0" },
        { "not RIFF", "RIFX" + std::string(4, '\0') + "WAVE" + fmt + data },
        { "not WAVE", "RIFF" + std::string(4, '\0') + "AVI " + fmt + data },
        { "no fmt", riffWave(data) },
        { "no data", riffWave(fmt) },
        { "data before fmt", riffWave(data + fmt) },
        { "truncated chunk header", riffWave(fmt + "da") },
        { "short fmt", riffWave(CBytes().chunk("fmt ", pcmFormat(2, 44100, 16).substr(0, 14)).str() + data) },
        { "fmt size past the end", riffWave(CBytes().tag("fmt ").u32(0xFFFFFFF0).raw(pcmFormat(2, 44100, 16)).str()) },
        { "skipped chunk past the end", riffWave(fmt + CBytes().tag("LIST").u32(0x7FFFFFFF).str() + data) },
        { "not PCM", riffWave(CBytes().chunk("fmt ", pcmFormat(2, 44100, 16, 3)).str() + data) },
        { "extensible", riffWave(CBytes().chunk("fmt ", pcmFormat(2, 44100, 16, 0xFFFE)).str() + data) },
        { "0 channels", riffWave(CBytes().chunk("fmt ", pcmFormat(0, 44100, 16)).str() + data) },
        { "3 channels", riffWave(CBytes().chunk("fmt ", pcmFormat(3, 44100, 16)).str() + data) },
        { "0 rate", riffWave(CBytes().chunk("fmt ", pcmFormat(2, 0, 16)).str() + data) },
        { "24 bits", riffWave(CBytes().chunk("fmt ", pcmFormat(2, 44100, 24)).str() + data) },
        { "0 bits", riffWave(CBytes().chunk("fmt ", pcmFormat(2, 44100, 0)).str() + data) },
        { "wrong block align",
          riffWave(CBytes().chunk("fmt ", CBytes().u16(1).u16(2).u32(44100).u32(176400).u16(2).u16(16).str()).str() + data) },
        { "wrong bytes per second",
          riffWave(CBytes().chunk("fmt ", CBytes().u16(1).u16(2).u32(44100).u32(44100).u16(4).u16(16).str()).str() + data) },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.write("b.wav", c.bytes);
        CWave wave;
        // open returns true on failure. Then read must give -1 and loadToMemory must fail, and
        // rewind is called on the never-opened reader.
        EXPECT_TRUE(wave.open(openFile("b.wav")));
        char buffer[8];
        EXPECT_EQ(wave.read(buffer, sizeof buffer), -1);
        EXPECT_TRUE(wave.loadToMemory());
        wave.rewind();
    }
    CWave wave;
    // A null file fails the open as well.
    EXPECT_TRUE(wave.open(nullptr));
}

TEST_F(CWaveTest, OverstatedDataSizeIsCutToWholeFramesPresent)
{
    // 2 channels of 16 bits make a frame 4 bytes long.
    const std::string fmt = CBytes().chunk("fmt ", pcmFormat(2, 44100, 16)).str();
    const std::pair<uint32_t, std::string> cases[] = {
        { 5, "abcd" },                 // one byte more than the file holds
        { 0xFFFFFFFF, "abcdefgh" },    // an unfinished recording
        { 0xFFFFFFFF, "abcdefghij" },  // ends inside a frame: the partial frame is dropped
    };
    for (const auto& [declared, pcm] : cases) {
        m_dir.write("c.wav", riffWave(fmt + CBytes().tag("data").u32(declared).raw(pcm).str()));
        CWave wave;
        ASSERT_FALSE(wave.open(openFile("c.wav")));
        // Cut down to a multiple of 4: 4 bytes stay 4, 8 stay 8, and 10 become 8.
        const size_t whole = pcm.size() - pcm.size() % 4;
        EXPECT_EQ(wave.getDataSize(), whole);
        EXPECT_EQ(readAll(wave, 1000, 64), pcm.substr(0, whole));
    }
}

TEST(CCompanionName, SwapsTheFinalAOfTheStem)
{
    // Only a stem ending in lowercase "_a", before one final extension, becomes "_b", and the
    // directory is kept with either separator. A dot inside a directory is not an extension,
    // "bgm_a.x" is the stem of "bgm_a.x.ogg", and "a" without the underscore does not match.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        { "bgm_a.ogg", "bgm_b.ogg" },
        { "sound/bgm_a.wav", "sound/bgm_b.wav" },
        { "sound\\x_a_a.ogg", "sound\\x_a_b.ogg" },
        { "bgm_a", "bgm_b" },
        { "dir.x/bgm_a", "dir.x/bgm_b" },
        { "bgm_b.ogg", std::nullopt },
        { "bgm_A.ogg", std::nullopt },
        { "_a.ogg", "_b.ogg" },
        { "a.ogg", std::nullopt },
        { "dir_a/bgm.ogg", std::nullopt },
        { "bgm_a.x.ogg", std::nullopt },
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(companionName(path), expected) << path;
}

TEST_F(CWaveTest, CompanionFollowsAndLoopsOnItsOwn)
{
    m_dir.write("bgm_a.wav", simpleWave("intro---", 2, 44100, 16));
    m_dir.write("bgm_b.wav", simpleWave("loopbody", 2, 44100, 16));
    CWave wave;
    ASSERT_FALSE(wave.open(openFile("bgm_a.wav")));
    // getDataSize reports only the intro's 8 bytes, and the companion's 8 are reported as the loop
    // part.
    EXPECT_EQ(wave.getDataSize(), 8u);
    EXPECT_EQ(wave.getLoopPartSize(), 8u);
    EXPECT_EQ(readAll(wave, 100, 5), "intro---loopbody");
    // Playback has reached the companion, so rewind returns to the loop and the intro does not
    // play again.
    wave.rewind();
    EXPECT_EQ(readAll(wave, 100, 3), "loopbody");
    wave.rewind();
    EXPECT_EQ(readAll(wave, 100), "loopbody");
}

TEST_F(CWaveTest, RewindBeforeTheCompanionRestartsTheIntro)
{
    m_dir.write("se_a.wav", simpleWave("intro---"));
    m_dir.write("se_b.wav", simpleWave("loopbody"));
    CWave wave;
    ASSERT_FALSE(wave.open(openFile("se_a.wav")));
    char buffer[4];
    // Rewinding while still inside the intro restarts it, so the whole sequence follows.
    ASSERT_EQ(wave.read(buffer, 4), 4);
    wave.rewind();
    EXPECT_EQ(readAll(wave, 100), "intro---loopbody");
}

TEST_F(CWaveTest, MissingBrokenOrMismatchedCompanionIsIgnored)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        { "missing", std::nullopt },
        { "broken", std::string("RIFF") },
        { "other rate", simpleWave("loopbody", 2, 22050, 16) },
        { "other channels", simpleWave("loopbody", 1, 44100, 16) },
        { "other bits", simpleWave("loopbody", 2, 44100, 8) },
    };
    for (const auto& [name, companion] : cases) {
        SCOPED_TRACE(name);
        // A fresh directory and current directory for each case keep a companion written in one
        // case out of the next.
        CTempDir dir;
        CCurrentDir cwd(dir.path());
        dir.write("v_a.wav", simpleWave("intro---"));
        if (companion)
            dir.write("v_b.wav", *companion);
        CWave wave;
        // The intro opens whether its companion is missing, broken or of another rate, channel
        // count or bit depth; in each of these cases the companion is dropped.
        ASSERT_FALSE(wave.open(openFile("v_a.wav")));
        EXPECT_EQ(wave.getLoopPartSize(), 0u);
        EXPECT_EQ(readAll(wave, 100), "intro---");
    }
}

TEST_F(CWaveTest, LoadToMemoryKeepsThePositionAndNoLongerNeedsTheFile)
{
    m_dir.write("m_a.wav", simpleWave("intro---"));
    m_dir.write("m_b.wav", simpleWave("loopbody"));
    CWave wave;
    ASSERT_FALSE(wave.open(openFile("m_a.wav")));
    char buffer[3];
    // After 3 bytes ("int") are read, the rest, companion included, must come from memory once
    // both files are deleted.
    ASSERT_EQ(wave.read(buffer, 3), 3);
    ASSERT_FALSE(wave.loadToMemory());
    std::filesystem::remove(m_dir.path() / "m_a.wav");
    std::filesystem::remove(m_dir.path() / "m_b.wav");
    EXPECT_EQ(readAll(wave, 100), "ro---loopbody");
    wave.rewind();
    // Rewind after the companion returns to the loop, which was loaded as well.
    EXPECT_EQ(readAll(wave, 100), "loopbody");
}

TEST_F(CWaveTest, CompanionIsOpenedThroughTheGivenFactory)
{
    // Counts create calls to show that the companion is opened through the factory handed to
    // CWave.
    class CCountingFactory : public CVelnoraPackFileFactory {
    public:
        using CVelnoraPackFileFactory::CVelnoraPackFileFactory;
        std::shared_ptr<CFile> create() const override
        {
            ++created;
            return CVelnoraPackFileFactory::create();
        }
        mutable int created = 0;
    };
    m_dir.write("f_a.wav", simpleWave("intro---"));
    m_dir.write("f_b.wav", simpleWave("loopbody"));
    auto factory = std::make_shared<CCountingFactory>(m_files);
    CWave wave(factory);
    ASSERT_FALSE(wave.open(openFile("f_a.wav")));
    // The intro comes from openFile, so the single create call is the companion's.
    EXPECT_EQ(factory->created, 1);
    EXPECT_EQ(wave.getLoopPartSize(), 8u);
}

} // namespace
} // namespace velnora::test
