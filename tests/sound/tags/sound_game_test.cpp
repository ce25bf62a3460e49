/*
 * Runs whole scripts through the game runner with audio capture on and checks the captured output
 * sample by sample. Each test builds WAV files in memory with toneWave, so every channel holds one
 * constant value and any mix, gain or fade shows up as a distinct number. readCapture splits the
 * captured file into left and right channels. frameSample, msSample and findValue turn game frames
 * and milliseconds into sample indices at 44100 Hz. The tests cover music and effect tags,
 * intro-then-loop music, finish handlers, waits, fades and cross-fades, gains and pans, skipping,
 * sound info variables, voices and bad files.
 */
#include "support/game_run.h"
#include "support/message_game.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velnora::test {
namespace {

// These are little-endian encoders for the WAV fields and samples; le32 writes the low 16 bits
// first.
std::string le16(uint16_t v) { return { static_cast<char>(v & 0xFF), static_cast<char>(v >> 8) }; }
std::string le32(uint32_t v) { return le16(static_cast<uint16_t>(v)) + le16(static_cast<uint16_t>(v >> 16)); }

// `frames` stereo frames of one constant value per channel, 16-bit at `rate`.
std::string toneWave(int16_t left, int16_t right, uint32_t frames, uint32_t rate = 44100)
{
    std::string pcm;
    for (uint32_t i = 0; i < frames; ++i)
        pcm += le16(static_cast<uint16_t>(left)) + le16(static_cast<uint16_t>(right));
    // This is a 44-byte PCM header. The RIFF size is 36 plus the data, followed by a 16-byte fmt
    // chunk with format 1, 2 channels, byte rate rate×4, block align 4 and 16 bits, and then the
    // data chunk.
    std::string out = "RIFF" + le32(uint32_t(36 + pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(rate)
        + le32(rate * 4) + le16(4) + le16(16) + "data" + le32(uint32_t(pcm.size()));
    return out + pcm;
}

struct CCapture {
    std::vector<int16_t> left;
    std::vector<int16_t> right;
};

// The channels of a 44-byte-header 16-bit stereo file as --audio-out writes it.
CCapture readCapture(const std::string& wav)
{
    CCapture capture;
    EXPECT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The loop stops before a trailing partial frame. A file shorter than 44 bytes yields empty
    // channels after the failed expectation.
    for (size_t at = 44; at + 4 <= wav.size(); at += 4) {
        // This reassembles a signed sample from its low and high byte.
        auto sample = [&](size_t i) { return static_cast<int16_t>(uint8_t(wav[i]) | uint8_t(wav[i + 1]) << 8); };
        capture.left.push_back(sample(at));
        capture.right.push_back(sample(at + 2));
    }
    return capture;
}

// The output sample at which frame i's tags start a sound.
size_t frameSample(int frame) { return size_t(frame * 1000 / 60) * 441 / 10; }
// Milliseconds convert to samples at 44.1 per ms, truncated: 34 ms gives 1499 and 983 ms gives
// 43350. frameSample first truncates a frame to whole milliseconds, so frame 30 gives 500 ms,
// which is 22050 samples.
size_t msSample(uint32_t ms) { return size_t(ms) * 441 / 10; }

// Index of the first sample from `from` on where `channel` equals `value`; npos when none.
size_t findValue(const std::vector<int16_t>& channel, int16_t value, size_t from = 0)
{
    for (size_t i = from; i < channel.size(); ++i)
        if (channel[i] == value)
            return i;
    return std::string::npos;
}

// Every run here turns on audio capture and treats a non-zero exit as a failure, printing the
// run's errors.
CGameRun runSound(const std::map<std::string, std::string>& files, int64_t frames)
{
    CGameSetup setup;
    setup.files = files;
    setup.frames = frames;
    setup.audioOut = true;
    CGameRun run = runGame(setup);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return run;
}

// This wait is longer than any run, so the script stays parked and the sounds started before it
// keep playing.
const char* kForever = "[wait time=1000000]\n";

TEST(SoundGame, OutputStartsAtTheVirtualSecondAndCoversTheRun)
{
    CGameRun run = runSound({ { "main.iet", std::string("[splay file=tone.wav]\n") + kForever },
                              { "tone.wav", toneWave(1000, -1000, 44100) } },
                            60);
    const CCapture out = readCapture(run.audio);
    // Frame 59 is at 1983 ms; the device has mixed up to it.
    EXPECT_EQ(out.left.size(), msSample(983));
    ASSERT_GT(out.left.size(), 0u);
    // The tone is heard from the first captured sample. Since it lasts one second, it is still
    // playing at the last sample.
    EXPECT_EQ(out.left.front(), 1000);
    EXPECT_EQ(out.right.front(), -1000);
    EXPECT_EQ(out.left.back(), 1000);
}

// bgm_a plays once, then bgm_b again and again; the ring (100 ms halves) is refilled on the way.
TEST(SoundGame, IntroThenLoopBodyOverAndOver)
{
    // 70 frames are about 1.17 s, enough for the 100 ms intro plus ten 50 ms bodies, 26460
    // samples.
    CGameRun run = runSound({ { "main.iet", std::string("[splay file=bgm_a.wav buffer=100]\n") + kForever },
                              { "bgm_a.wav", toneWave(1000, 1000, 4410) },
                              { "bgm_b.wav", toneWave(2000, -2000, 2205) } },
                            70);
    const CCapture out = readCapture(run.audio);
    ASSERT_GE(out.left.size(), 4410u + 2205u * 10);
    for (size_t i = 0; i < 4410; ++i)
        ASSERT_EQ(out.left[i], 1000) << i;
    // Ten passes through the 2205-frame body must follow the intro with no gap or overlap at any
    // seam.
    for (size_t i = 4410; i < 4410 + 2205 * 10; ++i) {
        ASSERT_EQ(out.left[i], 2000) << i;
        ASSERT_EQ(out.right[i], -2000) << i;
    }
}

// The finish handler plays a marker: it starts after the effect's last
// sample, in the frame the countdown ends (ring halves of 2 s by default).
TEST(SoundGame, OneShotFinishEventFiresOnceAfterTheLastSample)
{
    // 160 frames run about 2.7 s, past the default two-second halves of the countdown.
    CGameRun run = runSound(
        { { "main.iet", std::string("[seplay id=fx file=fx.wav]\n[setonsoundfinish id=fx label=done]\n") + kForever
              + "*done\n[var name=finished data=1]\n[seplay id=mark file=mark.wav loop=1]\n" + kForever },
          { "fx.wav", toneWave(3000, 3000, 3000) },
          { "mark.wav", toneWave(500, 500, 441) } },
        160);
    EXPECT_EQ(run.var("finished"), "1");
    const CCapture out = readCapture(run.audio);
    for (size_t i = 0; i < 3000; ++i)
        ASSERT_EQ(out.left[i], 3000) << i;
    // The marker is the first sample equal to 500; a value of exactly 500 means fx has already
    // ended.
    const size_t mark = findValue(out.left, 500);
    ASSERT_NE(mark, std::string::npos);
    EXPECT_GE(mark, 3000u);
    // The upper bound is two seconds of countdown plus 34 ms, about two 60 fps frames.
    EXPECT_LE(mark, msSample(2000) + msSample(34));
    // Between the effect's last sample and the marker, the output must be silent.
    for (size_t i = 3000; i < mark; ++i)
        ASSERT_EQ(out.left[i], 0) << i;
}

// The handler belongs to the sound playing in the slot when the tag runs;
// `count` says how often it ran.
TEST(SoundGame, FinishHandlerBelongsToTheSoundPlayingWhenItIsSet)
{
    struct CCase {
        const char* name;
        std::string script;
        const char* count;
    };
    // buffer=-1 plays the 10 ms fx.wav as a whole sound. `ended` waits for it plus 100 ms so that
    // any handler has had time to run.
    const std::string play = "[seplay id=fx file=fx.wav buffer=-1]\n";
    // call=1 runs the handler as a subroutine that ends in [return], so the script goes on to set
    // `done`.
    const std::string set = "[setonsoundfinish id=fx label=handler call=1]\n";
    const std::string ended = "[wait se=fx]\n[wait time=100]\n";
    // In the load case, long.wav plays in slot fx when the save is made, and the handler is set
    // only after the save. g.loaded is set just before the load so that the if branch, which plays
    // fx.wav and waits, runs afterwards.
    const CCase cases[] = {
        { "once for its sound", play + set + ended, "1" },
        { "not for the next sound in the slot", play + set + ended + play + ended, "1" },
        { "nothing before the slot has a sound", set + play + ended, "0" },
        { "removed by delonsoundfinish", play + set + "[delonsoundfinish id=fx]\n" + ended, "0" },
        { "the slot without id", "[seplay file=fx.wav buffer=-1]\n[setonsoundfinish label=handler call=1]\n"
                                 "[wait time=300]\n",
          "1" },
        // The sound that had the handler is gone with the load; the one
        // played after it has none.
        { "cleared by a load",
          "[seplay id=fx file=long.wav buffer=-1]\n[save file=one.dat]\n[if estimate=\"$g.loaded == 1\"]\n" + play
              + ended + "[var name=done data=1]\n" + kForever + "[/if]\n" + set
              + "[var name=g.loaded data=1]\n[load file=one.dat]\n",
          "0" },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every script ends by setting done and parking. The *handler label adds one to count each
        // time it runs.
        CGameRun run = runSound({ { "main.iet", "[var name=count data=0]\n" + c.script + "[var name=done data=1]\n"
                                                    + kForever + "*handler\n[var name=count data=\"$count + 1\"]\n[return]\n" },
                                  { "fx.wav", toneWave(3000, 3000, 441) },
                                  { "long.wav", toneWave(3000, 3000, 44100) } },
                                60);
        // done proves the script got past its waits, so a count of 0 means no handler ran, not
        // that the script stalled.
        EXPECT_EQ(run.var("done"), "1") << run.log;
        EXPECT_EQ(run.var("count"), c.count) << run.log;
    }
}

TEST(SoundGame, WaitForAnEffectEndsWhenItStops)
{
    // fx.wav lasts 8820 frames, 200 ms. The marker and fx2 start together once the wait for fx
    // ends.
    CGameRun run = runSound(
        { { "main.iet", "[seplay id=fx file=fx.wav buffer=-1]\n[wait se=fx]\n[seplay id=mark file=mark.wav loop=1]\n"
                        "[seplay id=fx2 file=fx.wav buffer=-1]\n[wait se=fx2 time=100]\n[var name=timed data=1]\n"
              + std::string(kForever) },
          { "fx.wav", toneWave(3000, 3000, 8820) },
          { "mark.wav", toneWave(500, 500, 441) } },
        40);
    // fx2 is heard with the marker; the marker starts when the wait for fx ends.
    const CCapture out = readCapture(run.audio);
    // 3500 is fx2 (3000) plus the marker (500), so it is the first sample where both are heard.
    const size_t mark = findValue(out.left, 3500);
    ASSERT_NE(mark, std::string::npos);
    // The upper bound allows two 17 ms frames, 1498 samples, after fx's end.
    EXPECT_GE(mark, 8820u);
    EXPECT_LE(mark, 8820u + 2 * msSample(17));
    EXPECT_EQ(run.var("timed"), "1");
}

// The second cross-fade stops the oldest music at once (left channel) and
// fades out only the one that was current (right channel).
TEST(SoundGame, CrossfadeTwiceStopsTheOldestAndFadesTheCurrent)
{
    // a is left-only, b right-only and c silent, so each channel follows exactly one music.
    CGameRun run = runSound({ { "main.iet", "[splay file=a.wav]\n[wait time=200]\n[sxfade file=b.wav time=2000]\n"
                                            "[wait time=500]\n[sxfade file=c.wav time=1000]\n"
                                + std::string(kForever) },
                              { "a.wav", toneWave(10000, 0, 44100) },
                              { "b.wav", toneWave(0, 10000, 44100) },
                              { "c.wav", toneWave(0, 0, 44100) } },
                            150);
    const CCapture out = readCapture(run.audio);
    // The second sxfade runs about 700 ms in (each wait ends in the frame after its time).
    const size_t second = findValue(out.left, 0, msSample(600));
    ASSERT_NE(second, std::string::npos);
    EXPECT_GE(second, msSample(700));
    EXPECT_LE(second, msSample(700) + msSample(40));
    EXPECT_GT(out.left[second - 1], 0); // a was fading out, not yet silent
    EXPECT_LT(out.left[second - 1], 10000);
    const int16_t bAtSecond = out.right[second - 1];
    EXPECT_GT(bAtSecond, 0); // b had faded in part of the way
    EXPECT_LT(bAtSecond, 10000);
    for (size_t i = second; i < out.left.size(); ++i)
        ASSERT_EQ(out.left[i], 0) << i;
    // 100 ms after the cut, b is still audible but no louder than when it began fading out.
    EXPECT_GT(out.right[second + msSample(100)], 0);
    EXPECT_LE(out.right[second + msSample(100)], bAtSecond);
    // b must be silent once the 1000 ms fade and about two frames have passed.
    for (size_t i = second + msSample(1000) + msSample(34); i < out.right.size(); ++i)
        ASSERT_EQ(out.right[i], 0) << i;
}

TEST(SoundGame, FadeOutReachesSilenceOnTime)
{
    CGameRun run = runSound({ { "main.iet", "[splay file=a.wav]\n[wait time=500]\n[sfadeout time=500]\n"
                                + std::string(kForever) },
                              { "a.wav", toneWave(10000, 10000, 44100) } },
                            90);
    const CCapture out = readCapture(run.audio);
    // The fade starts at frameSample(30), 22050 samples, and the sample before it is still at full
    // level.
    const size_t start = frameSample(30); // 500 ms
    EXPECT_EQ(out.left[start - 1], 10000);
    const int16_t middle = out.left[start + msSample(250)];
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 10000);
    EXPECT_GT(out.left[start + msSample(450)], 0);
    // After the 500 ms fade plus 34 ms, the channel must stay at 0.
    for (size_t i = start + msSample(500) + msSample(34); i < out.left.size(); ++i)
        ASSERT_EQ(out.left[i], 0) << i;
}

TEST(SoundGame, GainsVolumesAndPanScaleEachChannel)
{
    struct SCase {
        const char* tags;
        int16_t left;
        int16_t right;
    };
    // These cases act linearly in thousandths. Gain 500 halves 10000 to 5000, pan -1000 silences
    // the right, and pan 500 halves only the left. s.segain.x applies even when set after play.
    // sefade brings gain 500 back to 1000 within 100 ms.
    const SCase cases[] = {
        { "[splay file=t.wav gain=500]", 5000, 5000 },
        { "[splay file=t.wav][sfade gain=500]", 5000, 5000 },
        { "[var name=s.bgmvol data=500][splay file=t.wav]", 5000, 5000 },
        { "[seplay id=x file=t.wav loop=1 pan=-1000]", 10000, 0 },
        { "[seplay id=x file=t.wav loop=1 pan=1000]", 0, 10000 },
        { "[seplay id=x file=t.wav loop=1][sepan id=x pan=500]", 5000, 10000 },
        { "[var name=s.sevol data=500][seplay id=x file=t.wav loop=1]", 5000, 5000 },
        { "[var name=s.segain.x data=500][seplay id=x file=t.wav loop=1]", 5000, 5000 },
        { "[seplay id=x file=t.wav loop=1][wait time=50][var name=s.segain.x data=500]", 5000, 5000 },
        { "[seplay id=x file=t.wav loop=1 gain=500][sefade id=x gain=1000 time=100]", 10000, 10000 },
        { "[seplay id=x file=t.wav loop=1 gain=0]", 0, 0 },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.tags);
        CGameRun run = runSound(
            { { "main.iet", std::string(c.tags) + "\n" + kForever }, { "t.wav", toneWave(10000, 10000, 4410) } }, 30);
        const CCapture out = readCapture(run.audio);
        ASSERT_GT(out.left.size(), msSample(400));
        // 400 ms is past the 100 ms tone, so only a repeating sound is still heard there. The
        // tolerance of 1 allows for rounding.
        EXPECT_NEAR(out.left[msSample(400)], c.left, 1);
        EXPECT_NEAR(out.right[msSample(400)], c.right, 1);
    }
}

TEST(SoundGame, SkippableEffectDuringSkipStopsTheOldOneAndPlaysNothing)
{
    // After 100 ms of a, command skip is turned on. While it lasts, skippable effects stop what
    // their slot plays and start nothing.
    CGameRun run = runSound({ { "main.iet", "[seplay id=x file=a.wav loop=1]\n[wait time=100]\n[skip allow=1 unread=1]\n"
                                            "[exec command=skip mode=1]\n[var name=skipping data=$s.status.commandskip]\n"
                                            "[seplay id=x file=b.wav skippable=1]\n"
                                            "[seplay id=y file=b.wav loop=1 skippable=1]\n"
                                            "[var name=info system=get_sound_info id=x]\n[stop]\n" },
                              { "a.wav", toneWave(1000, 1000, 4410) },
                              { "b.wav", toneWave(2000, 2000, 4410) } },
                            30);
    const CCapture out = readCapture(run.audio);
    // a is heard before the skip. From 200 ms on nothing is heard, neither b in x nor b in y.
    EXPECT_EQ(out.left[msSample(50)], 1000);
    for (size_t i = msSample(200); i < out.left.size(); ++i)
        ASSERT_EQ(out.left[i], 0) << i;
    EXPECT_EQ(run.var("skipping"), "1");
    EXPECT_EQ(run.var("info.playing"), "0");
}

TEST(SoundGame, SoundInformationForVariables)
{
    // Music gets gain 700 and pan -200 and effect x gets 300 and 200, so each value read can be
    // traced to its source.
    CGameRun run = runSound(
        { { "main.iet", "[splay file=t.wav gain=700 pan=-200]\n[seplay id=x file=t.wav loop=1 gain=300 pan=200]\n"
                        "[wait time=50]\n[var name=fx system=get_sound_info id=x]\n"
                        "[var name=all system=get_sound_info]\n[var name=gone system=get_sound_info id=nothing]\n"
              + std::string(kForever) },
          { "t.wav", toneWave(100, 100, 4410) } },
        10);
    EXPECT_EQ(run.var("fx.playing"), "1");
    EXPECT_EQ(run.var("fx.gain"), "300");
    EXPECT_EQ(run.var("fx.pan"), "200");
    // Without an id, the info describes the music and lists the effect slots. An unknown id
    // reports that nothing is playing.
    EXPECT_EQ(run.var("all.playing"), "1");
    EXPECT_EQ(run.var("all.gain"), "700");
    EXPECT_EQ(run.var("all.pan"), "-200");
    EXPECT_EQ(run.var("all.size"), "1");
    EXPECT_EQ(run.var("all.0.id"), "x");
    EXPECT_EQ(run.var("gone.playing"), "0");
}

// A voice plays as an effect in its slot and goes into the page record with
// its end, so the backlog can play it again; a voice slot holds automatic mode.
TEST(SoundGame, VoicePlaysAndIsRecordedInThePage)
{
    // get_message_tags reads the page record: three entries, the opening voice tag first and
    // [/voice] last.
    CGameSetup setup = messageGame("[voice id=v file=t.wav]あ[/voice][var name=p system=get_message_tags id=\"\"]\n"
                                   "[var name=fx system=get_sound_info id=v]\n"
                                   + std::string(kForever));
    setup.files["t.wav"] = toneWave(700, 700, 4410);
    setup.frames = 10;
    setup.audioOut = true;
    const CGameRun run = runGame(setup);
    EXPECT_EQ(run.var("p.size"), "3");
    EXPECT_EQ(run.var("p.0").rfind("[voice ", 0), 0u) << run.var("p.0");
    EXPECT_EQ(run.var("p.2"), "[/voice]");
    EXPECT_EQ(run.var("fx.playing"), "1");
    const CCapture out = readCapture(run.audio);
    ASSERT_FALSE(out.left.empty());
    // The voice starts with the first captured sample.
    EXPECT_EQ(findValue(out.left, 700), 0u);
}

TEST(SoundGame, MissingOrUndecodableFilesReportAndPlayNothing)
{
    // The cases are missing files and junk.wav, whose fmt chunk is not valid. Each must log the
    // same message and leave the output silent.
    for (const char* tag : { "[splay file=missing.wav]", "[sxfade file=junk.wav]", "[seplay id=x file=junk]",
                             "[voice id=v file=missing]" }) {
        SCOPED_TRACE(tag);
        CGameRun run = runSound({ { "main.iet", std::string(tag) + "\n" + kForever },
                                  { "junk.wav", "RIFF\x10\0\0\0WAVEfmt junk" } },
                                5);
        // The expected log text is the message for a file that is absent or in an unsupported
        // format.
        EXPECT_NE(run.log.find("指定されたファイルは見つからないか、非対応形式です。"), std::string::npos) << run.log;
        for (int16_t sample : readCapture(run.audio).left)
            ASSERT_EQ(sample, 0);
    }
}

} // namespace
} // namespace velnora::test
