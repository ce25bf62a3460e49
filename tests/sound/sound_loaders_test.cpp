/*
 * Checks which decoder CSoundLoaders picks for a name, and how it falls back when the name itself
 * is not a file. kindOf builds fresh loaders over the fixture's file context for each query and
 * reports the decoder by the concrete type behind the returned ISound. Each table case writes its
 * files into its own scratch folder made current for that case, so files from one case never
 * affect another.
 */
#include "sound/sound_loaders.h"
#include "sound/vorbis.h"
#include "sound/wave.h"
#include "sound_fixture.h"
#include "vorbis_encoder.h"

namespace velnora::test {
namespace {

class CSoundLoadersTest : public CSoundTest {
protected:
    // 16 bytes of PCM, four 16-bit stereo frames; the Vorbis stream is a mono 22050 Hz sine.
    std::string wave() const { return simpleWave(std::string(16, '\1')); }
    std::string vorbis() const { return encodeVorbis(sine(200, 1, 22050, 440), 1, 22050); }

    // "wave", "vorbis" or "none" for what `name` opens as.
    std::string kindOf(const std::string& name) const
    {
        CSoundLoaders loaders(std::make_shared<CVelnoraPackFileFactory>(m_files));
        std::shared_ptr<ISound> sound = loaders.open(name);
        if (!sound)
            return "none";
        if (dynamic_cast<CWave*>(sound.get()))
            return "wave";
        // "other" marks a decoder type this helper does not know.
        return dynamic_cast<CVorbis*>(sound.get()) ? "vorbis" : "other";
    }
};

TEST_F(CSoundLoadersTest, ResolvesNamesInTheFixedOrder)
{
    struct SCase {
        const char* name;
        // Every file named here is written as WAV data when the flag is set, otherwise as Vorbis.
        std::vector<std::pair<const char*, bool>> files; // name, holds a wave (else Vorbis)
        const char* expected;
    };
    const std::vector<SCase> cases = {
        { "a.wav", { { "a.wav", true } }, "wave" },
        { "a.ogg", { { "a.ogg", false } }, "vorbis" },
        // A file under the wrong extension still opens through the other decoder.
        { "a.wav", { { "a.wav", false } }, "vorbis" },
        { "a.OGG", { { "a.OGG", true } }, "wave" },
        { "noext", { { "noext", false } }, "vorbis" },
        // Without the file itself, every extension of every decoder in turn: WAV first.
        { "b", { { "b.ogg", false }, { "b.wav", true } }, "wave" },
        { "b", { { "b.OGG", false } }, "vorbis" },
        { "b", { { "b.WAV", true }, { "b.ogg", false } }, "wave" },
        { "missing", {}, "none" },
        { "bad.wav", {}, "none" },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        // This CCurrentDir overrides the fixture's current directory for the case and restores it
        // at the end of the iteration.
        CCurrentDir cwd(dir.path());
        for (const auto& [file, isWave] : c.files)
            dir.write(file, isWave ? wave() : vorbis());
        EXPECT_EQ(kindOf(c.name), c.expected);
    }
}

TEST_F(CSoundLoadersTest, UndecodableFileOpensAsNothing)
{
    // A RIFF header with no chunks and a stream that starts like Ogg but is broken both fail to
    // decode, and the loader gives null instead of a half-open sound.
    m_dir.write("junk.wav", "RIFF\x04\0\0\0WAVE");
    m_dir.write("junk2.ogg", "OggS broken");
    EXPECT_EQ(kindOf("junk.wav"), "none");
    EXPECT_EQ(kindOf("junk2.ogg"), "none");
    // The bare name falls back to junk2.ogg, which fails too, so nothing opens.
    EXPECT_EQ(kindOf("junk2"), "none");
}

} // namespace
} // namespace velnora::test
