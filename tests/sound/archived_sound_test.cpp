/*
 * Checks that WAV and Vorbis loop pairs stored inside a pack archive decode the same way they do
 * as loose files. The fixture writes root.pfs into the scratch folder and points the shared file
 * context at it, so openFile resolves names inside the archive. A padding entry is stored first so
 * the sound entries do not start at offset zero, and the decoders must find the "_b" companion by
 * name among the archive's entries. decodeLoose opens a plain file from the current directory
 * through a fresh file context to give the reference output.
 */
#include "pack/writer/pack_writer.h"
#include "sound/vorbis.h"
#include "sound/wave.h"
#include "sound_fixture.h"
#include "vorbis_encoder.h"

namespace velnora::test {
namespace {

// Sounds inside an enciphered archive: the decoders seek relative to the entry
// and find the companion among the archive's names.
class CArchivedSoundTest : public CSoundTest {
protected:
    void pack(const std::vector<SPackEntry>& entries)
    {
        // buildPackArchive returns no value on failure; the assertion stops the fixture before an
        // empty archive is written.
        auto bytes = buildPackArchive(entries, 8);
        ASSERT_TRUE(bytes.has_value());
        m_dir.write("root.pfs", std::string(bytes->begin(), bytes->end()));
        // After this call openFile looks names up inside root.pfs.
        m_files->setPackPath("root.pfs");
    }
};

template <class TSound>
std::string decodeLoose(const std::string& name)
{
    TSound sound;
    auto file = std::make_shared<CVelnoraPackFile>(std::make_shared<CFileContext>());
    // open returns false on success for both the file and the decoder.
    EXPECT_FALSE(file->open(name));
    EXPECT_FALSE(sound.open(file));
    return readAll(sound, 1 << 22, 4096);
}

TEST_F(CArchivedSoundTest, VorbisPairDecodesAsFromLooseFiles)
{
    const std::string intro = encodeVorbis(sine(2000, 2, 22050, 300), 2, 22050);
    const std::string body = encodeVorbis(sine(3000, 2, 22050, 500), 2, 22050);
    m_dir.write("loose_a.ogg", intro);
    m_dir.write("loose_b.ogg", body);
    const std::string expected = decodeLoose<CVorbis>("loose_a.ogg");
    // 20000 bytes are intro and body together; the body alone is the 12000-byte loop part checked
    // below, so the intro gives the other 8000.
    ASSERT_EQ(expected.size(), 20000u);
    // The padding entry shifts the intro and body away from the start of the archive.
    pack({ { "pad.bin", std::string(1000, 'x') }, { "bgm\\x_a.ogg", intro }, { "bgm\\x_b.ogg", body } });
    CVorbis vorbis;
    ASSERT_FALSE(vorbis.open(openFile("bgm\\x_a.ogg")));
    EXPECT_EQ(vorbis.getLoopPartSize(), 12000u);
    EXPECT_TRUE(readAll(vorbis, 1 << 22, 4096) == expected);
    vorbis.rewind();
    // After rewind only the loop part plays, so the intro is not heard twice.
    EXPECT_EQ(readAll(vorbis, 1 << 22, 4096).size(), 12000u);
}

TEST_F(CArchivedSoundTest, WavePairReadsFromTheEntries)
{
    pack({ { "pad.bin", "xyz" }, { "se\\y_a.wav", simpleWave("intro---") }, { "se\\y_b.wav", simpleWave("loopbody") } });
    CWave wave;
    ASSERT_FALSE(wave.open(openFile("se\\y_a.wav")));
    EXPECT_EQ(readAll(wave, 100), "intro---loopbody");
    ASSERT_FALSE(wave.loadToMemory());
    wave.rewind();
    // Once loaded into memory, a rewind replays only the "_b" body.
    EXPECT_EQ(readAll(wave, 100), "loopbody");
}

} // namespace
} // namespace velnora::test
