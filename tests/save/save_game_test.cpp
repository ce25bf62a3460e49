// Saving and loading whole games through the headless runner.
#include "engine/engine_slot.h"
#include "game_run.h"
#include "message_game.h"
#include "save/file/save_file.h"
#include "save/game/slot_state.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velnora::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A game run whose save folder is `save` (kept between runs).
CGameRun play(const fs::path& save, std::map<std::string, std::string> files, int debugLevel = 2,
              std::string extraIni = {}, std::string input = {}, std::vector<std::string> extra = {},
              int64_t frames = 30)
{
    // A test's own system.ini is kept as given; otherwise one is built from debugLevel with
    // extraIni appended, so a test can add settings such as NO_SAVE or WIDTH without writing the
    // whole file.
    if (!files.count("system.ini"))
        files["system.ini"] = systemIni(1, debugLevel) + extraIni;
    CGameSetup setup;
    setup.files = std::move(files);
    setup.frames = frames;
    setup.input = std::move(input);
    setup.saveDirectoryOption = false;
    // The save folder is always passed as the first extra argument, so calls that share a path
    // share slots, saveg.dat and system.dat across runs.
    setup.extraArguments = { "--save-dir=" + save.string() };
    setup.extraArguments.insert(setup.extraArguments.end(), extra.begin(), extra.end());
    return runGame(setup);
}

TEST(SaveGame, LoadRevertsGameVariablesAndKeepsGlobals)
{
    CTempDir dir;
    // The load restores a to 1 and resumes after the save, but g.loaded keeps its new value, so
    // the branch now records resumed and exits before notReached is set.
    const CGameRun run = play(dir.path(), { { "main.iet", "[var name=a data=1]\n[var name=g.b data=1]\n"
                                                          "[save file=slots/one.dat]\n"
                                                          "[if estimate=\"$g.loaded == 1\"]\n"
                                                          "[var name=resumed data=\"$a\"]\n[exit]\n[/if]\n"
                                                          "[var name=a data=2]\n[var name=g.b data=2]\n"
                                                          "[var name=g.loaded data=1]\n[load file=slots/one.dat]\n"
                                                          "[var name=notReached data=1]\n" } });
    EXPECT_EQ("1", run.var("resumed")) << run.log;
    EXPECT_EQ("1", run.var("a"));
    // Variables prefixed with g. are not reverted by the load, so g.b keeps 2.
    EXPECT_EQ("2", run.var("g.b"));
    EXPECT_FALSE(run.has("notReached"));
    // One slot save also writes saveg.dat and system.dat beside the slots folder.
    EXPECT_TRUE(fs::exists(dir.path() / "slots" / "one.dat"));
    EXPECT_TRUE(fs::exists(dir.path() / "saveg.dat"));
    EXPECT_TRUE(fs::exists(dir.path() / "system.dat"));
}

// The slot files in `folder`, as named on disk.
std::vector<std::string> slotFiles(const fs::path& folder)
{
    // Collects every entry name except the two shared files, spelled as on disk, to check which
    // case a slot file kept.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "saveg.dat" && entry.path().filename() != "system.dat")
            names.push_back(entry.path().filename().string());
    return names;
}

TEST(SaveGame, SaveFilesAreFoundWhateverTheCaseOfTheirName)
{
    CTempDir dir;
    // Two saves under two cases in one run (the first may still be queued),
    // then a load and the file tags under a third.
    const CGameRun first = play(dir.path(), { { "main.iet", "[var name=a data=1]\n[save file=Slot1.dat]\n"
                                                            "[var name=a data=2]\n[save file=SLOT1.DAT]\n"
                                                            "[if estimate=\"$g.loaded == 1\"]\n"
                                                            "[var name=resumed data=\"$a\"]\n"
                                                            "[var name=e system=file_exists file=sLoT1.dat save=1]\n"
                                                            "[var name=t system=file_update_time file=slot1.DAT "
                                                            "save=1 noexist=none]\n[exit]\n[/if]\n"
                                                            "[var name=a data=3]\n[var name=g.loaded data=1]\n"
                                                            "[load file=slot1.dat]\n" } });
    // resumed is 2, so the save under SLOT1.DAT replaced the contents of the first even though the
    // first may not have been written yet, and the tags with other cases found that same file.
    EXPECT_EQ("2", first.var("resumed")) << first.log;
    EXPECT_EQ("1", first.var("e"));
    EXPECT_NE("none", first.var("t"));
    // A single file remains, still named with the case of the first save.
    EXPECT_EQ(std::vector<std::string> { "Slot1.dat" }, slotFiles(dir.path()));

    // A later run replaces the file on disk under yet another case.
    const CGameRun second = play(dir.path(), { { "main.iet", "[var name=b data=5]\n[save file=slot1.dat]\n"
                                                             "[if estimate=\"$g.again == 1\"]\n"
                                                             "[var name=resumed data=\"$b\"]\n[exit]\n[/if]\n"
                                                             "[var name=b data=6]\n[var name=g.again data=1]\n"
                                                             "[load file=SLOT1.dat]\n" } });
    // In a new run, slot1.dat and SLOT1.dat both reach the existing Slot1.dat, and writing it
    // keeps that name.
    EXPECT_EQ("5", second.var("resumed")) << second.log;
    EXPECT_EQ(std::vector<std::string> { "Slot1.dat" }, slotFiles(dir.path()));
}

TEST(SaveGame, ASaveWithoutFileWritesTheGlobalsOnly)
{
    CTempDir dir;
    // A save tag without a file writes saveg.dat and system.dat and no slot, so the folder holds
    // exactly two entries.
    const CGameRun run = play(dir.path(), { { "main.iet", "[var name=g.x data=1]\n[save]\n[exit]\n" } });
    EXPECT_TRUE(fs::exists(dir.path() / "saveg.dat")) << run.log;
    EXPECT_TRUE(fs::exists(dir.path() / "system.dat"));
    EXPECT_EQ(2, std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
}

TEST(SaveGame, SystemDataKeepsThePlayersSettingsButNotTheOldInstallation)
{
    CTempDir dir;
    (void)play(dir.path(), { { "main.iet", "[var name=s.bgmvol data=300]\n[var name=s.engineversion data=1]\n"
                                           "[var name=s.savepath data=/elsewhere]\n[var name=g.kept data=yes]\n"
                                           "[save]\n[exit]\n" } });
    // The second run only exits, so what it sees comes from the first run's files: s.bgmvol of 300
    // and the global g.kept come back, while s.engineversion and s.savepath show the running
    // engine and the current save folder instead of the saved 1 and /elsewhere.
    const CGameRun second = play(dir.path(), { { "main.iet", "[exit]\n" } });
    EXPECT_EQ("300", second.var("s.bgmvol")) << second.log;
    EXPECT_EQ("2664", second.var("s.engineversion"));
    EXPECT_EQ(dir.str(), second.var("s.savepath"));
    EXPECT_EQ("yes", second.var("g.kept"));
}

TEST(SaveGame, AFailedLoadLeavesTheScenarioUntouched)
{
    // Each file is stopped by a different check: three bytes are shorter than the header, XYZS has
    // the wrong magic, version bytes 10 27 give 10000, and the last records a length of 16 but
    // carries a zlib stream cut after one byte. The two paths outside the folder are refused, and
    // the missing file needs no particular log line.
    const struct {
        const char* name;
        std::string file;    // written into the save folder first, when not empty
        const char* message; // expected in the log
    } cases[] = {
        { "missing.dat", "", "" },
        { "short.dat", "BOW"s, "short.dat is damaged" },
        { "magic.dat", "XYZS\xea\x03\0\0\0\0\0\0"s, "magic.dat is damaged" },
        { "version.dat", "BOWS\x10\x27\0\0"s, "version.dat is damaged" },
        { "stream.dat", "BOWS\xea\x03\0\0\x10\0\0\0\x78\xda\x01"s, "stream.dat is damaged" },
        { "../outside.dat", "", "outside the save folder" },
        { "/tmp/absolute.dat", "", "outside the save folder" },
    };
    for (const auto& test : cases) {
        CTempDir dir;
        if (!test.file.empty())
            dir.write(test.name, test.file);
        const CGameRun run = play(dir.path(), { { "main.iet", std::string("[var name=a data=1]\n[load file=") + test.name
                                                                  + "]\n[var name=after data=\"$a\"]\n[exit]\n" } });
        // after is 1 in every case, so a failed load neither reverts the variables nor moves the
        // position, and the script runs on past the load tag.
        EXPECT_EQ("1", run.var("after")) << test.name << "\n" << run.log;
        if (*test.message) {
            EXPECT_NE(std::string::npos, run.log.find(test.message)) << test.name << "\n" << run.log;
        }
    }
}

TEST(SaveGame, LogLinesShowTheSavePathWithSlashes)
{
    CTempDir dir;
    dir.write("slots/bad.dat", "BOW");
    const CGameRun run = play(dir.path(), { { "main.iet", "[load file=slots/bad.dat]\n[exit]\n" } });
    // The damaged path is logged as the save folder and the slot name joined by forward slashes,
    // and no backslash appears anywhere in the log.
    EXPECT_NE(std::string::npos, run.log.find(dir.str() + "/slots/bad.dat is damaged")) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find('\\')) << run.log;
}

TEST(SaveGame, ASlotNameOutsideTheSaveFolderIsRefused)
{
    CTempDir dir;
    // The save folder is a subfolder of dir, so ../escape.dat would land in dir itself, which is
    // where the test then looks.
    const CGameRun run = play(dir.path() / "save", { { "main.iet", "[save file=../escape.dat]\n[exit]\n" } });
    EXPECT_FALSE(fs::exists(dir.path() / "escape.dat"));
    EXPECT_NE(std::string::npos, run.log.find("outside the save folder")) << run.log;
}

// Saves are written in the background; what reads the save folder right
// after a save sees it, and of two saves of one file the later one lands.
TEST(SaveGame, AQueuedSaveIsSeenByTheNextLoadAndFileTests)
{
    CTempDir dir;
    // Right after the first save, file_exists and file_update_time must already see s.dat. The
    // load then resumes after the second save, so resumed reads second and a reads 2, showing that
    // the later of the two writes landed.
    const CGameRun run = play(dir.path(), { { "main.iet", "[var name=a data=1]\n[save file=s.dat]\n"
                                                          "[var name=e system=file_exists file=s.dat save=1]\n"
                                                          "[var name=t system=file_update_time file=s.dat noexist=none]\n"
                                                          "[if estimate=\"$g.loaded == 1\"]\n"
                                                          "[var name=resumed data=first]\n[exit]\n[/if]\n"
                                                          "[var name=a data=2]\n[save file=s.dat]\n"
                                                          "[if estimate=\"$g.loaded == 1\"]\n"
                                                          "[var name=resumed data=second]\n[exit]\n[/if]\n"
                                                          "[var name=g.loaded data=1]\n[load file=s.dat]\n"
                                                          "[var name=notReached data=1]\n" } });
    EXPECT_EQ("second", run.var("resumed")) << run.log;
    EXPECT_EQ("2", run.var("a"));
    EXPECT_EQ("1", run.var("e"));
    EXPECT_NE("none", run.var("t"));
    // t must be a real update time, neither the noexist marker nor empty.
    EXPECT_FALSE(run.var("t").empty());
    EXPECT_FALSE(run.has("notReached"));
}

// A write that fails in the background keeps the old file and is logged
// before the game is gone, whether it ends by itself or is closed.
TEST(SaveGame, AFailedBackgroundWriteKeepsTheOldFileAndIsLogged)
{
    // The first case ends by exit after an explicit save; the second waits at a click with
    // autosave allowed and is closed through its input, so the file is written by the save made at
    // exit.
    const struct {
        const char* file;
        const char* script;
        const char* input;
    } cases[] = {
        { "s.dat", "[save file=s.dat]\n[exit]\n", "" },
        { "autosave.dat", "[autosave allow=1]\n@\n", "5 close\n" },
    };
    for (const auto& test : cases) {
        CTempDir dir;
        dir.write(test.file, "old");
        // A folder where the temporary file would go fails the write even for root.
        fs::create_directories(dir.path() / (std::string(test.file) + ".tmp") / "in-the-way");
        const CGameRun run = play(dir.path(), { { "main.iet", test.script } }, 2, {}, test.input);
        // The write goes through the .tmp path, and when that fails the old file is left in place
        // unchanged.
        EXPECT_EQ("old", dir.read(test.file)) << test.file;
        EXPECT_NE(std::string::npos, run.log.find("save: cannot write")) << test.file << "\n" << run.log;
        EXPECT_TRUE(fs::exists(dir.path() / "saveg.dat")) << test.file; // the other files still land
    }
}

TEST(SaveGame, NoSaveWritesNothingWhileLoadingStillWorks)
{
    CTempDir first, second;
    (void)play(first.path(), { { "main.iet", "[var name=a data=7]\n[save file=one.dat]\n"
                                             "[var name=loaded data=\"$a\"]\n[exit]\n" } });
    // The slot saved by the first run is copied into a fresh folder for the second run, which has
    // NO_SAVE set.
    fs::copy_file(first.path() / "one.dat", second.path() / "one.dat");
    // The load lands on the same block here, found by the self-repair.
    const CGameRun run = play(second.path(),
                              { { "main.iet", "[autosave allow=2]\n[save file=two.dat]\n[var name=a data=1]\n"
                                              "[load file=one.dat]\n[var name=loaded data=\"$a\"]\n[exit]\n" } },
                              2, "NO_SAVE=1\n");
    // loaded is 7, so the load works under NO_SAVE, while the folder still holds only one.dat:
    // neither the explicit save, the autosave, saveg.dat nor system.dat were written.
    EXPECT_EQ("7", run.var("loaded")) << run.log;
    EXPECT_EQ(1, std::distance(fs::directory_iterator(second.path()), fs::directory_iterator()));
}

// The position after the save is found again when a line was inserted
// before it, or reported when its block is gone.
TEST(SaveGame, LoadRepairsAPositionThatMoved)
{
    const std::string before = "[if estimate=\"$g.phase == 1\"]\n[load file=s.dat]\n[/if]\n[var name=x data=1]\n";
    const std::string after = "[var name=resumed data=1]\n[exit]\n";
    CTempDir dir;
    // In the first run g.phase is unset, so the load is skipped; the save records the position
    // after it, and g.phase=1 reaches saveg.dat for the later runs.
    const CGameRun first
        = play(dir.path(), { { "main.iet", before + "[save file=s.dat]\n[var name=g.phase data=1]\n" + after } });
    ASSERT_TRUE(fs::exists(dir.path() / "s.dat")) << first.log;
    // The position after the save is block 4 (the condition takes two blocks).
    const CGameRun moved = play(dir.path(), { { "main.iet", before + "[var name=inserted data=1]\n"
                                                                     "[save file=s.dat]\n[var name=g.phase data=1]\n"
                                                                     + after } });
    // g.phase is 1 from saveg.dat, so the load fires at the top; the saved index 4 no longer
    // follows the save, the repair finds it at 5, and since the load jumps there, inserted is
    // never set.
    EXPECT_EQ("1", moved.var("resumed")) << moved.log;
    EXPECT_FALSE(moved.has("inserted"));
    EXPECT_NE(std::string::npos, moved.log.find("ロードデータを自己修復しました file:main.iet index:4->5")) << moved.log;

    // With nothing after the load tag, the saved position has no block to match, so the repair
    // fails and is logged with the old index 4.
    const CGameRun gone = play(dir.path(), { { "main.iet", before + "[exit]\n" } });
    EXPECT_NE(std::string::npos, gone.log.find("ロードデータの自己修復に失敗しました file:main.iet index:4")) << gone.log;
}

TEST(SaveGame, AutosaveWritesAtClickWaitsAndAtExit)
{
    const struct {
        const char* allow;
        const char* input;
        bool written;
    } cases[] = {
        { "0", "5 close\n", false }, // no autosave.dat, not even at exit
        { "1", "", false },           // only at exit...
        { "1", "5 close\n", true },   // ...which writes it
        { "2", "", true },            // at the click wait
    };
    // Without input a run ends still waiting at the click when its frames run out; with input it
    // is closed, which makes the exit save.
    for (const auto& test : cases) {
        CTempDir dir;
        const CGameRun run = play(dir.path(), { { "main.iet", std::string("[autosave allow=") + test.allow
                                                                  + "]\n[var name=x data=1]\n@\n[exit]\n" } },
                                  2, {}, test.input);
        EXPECT_EQ(test.written, fs::exists(dir.path() / "autosave.dat")) << test.allow << test.input << run.log;
        // The exit save always writes the globals; a click wait only when they changed.
        EXPECT_EQ(*test.input != 0, fs::exists(dir.path() / "saveg.dat")) << test.allow << test.input;
    }
    // The click wait's automatic save resumes after the wait.
    const std::string script = "[if estimate=\"$g.round == 1\"]\n[load file=autosave.dat]\n[/if]\n"
                               "[var name=g.round data=1]\n[autosave allow=2]\n[var name=x data=\"$x + 1\"]\n@\n"
                               "[var name=after data=\"$x\"]\n[exit]\n";
    CTempDir dir;
    // The first run sets g.round, which changes the globals, so the click wait's save writes
    // autosave.dat and saveg.dat with x at 1; the run then ends still waiting, so after stays
    // unset.
    const CGameRun first = play(dir.path(), { { "main.iet", script } });
    EXPECT_FALSE(first.has("after"));
    // The second run finds g.round at 1 and loads autosave.dat, which resumes after the wait with
    // x at 1, so after reads 1 rather than a second increment.
    const CGameRun second = play(dir.path(), { { "main.iet", script } });
    EXPECT_EQ("1", second.var("after")) << second.log;
}

// The scene built by layer tags, saved and changed, comes back pixel for
// pixel from the records replayed by a load.
TEST(SaveGame, LoadRebuildsTheLayersPixelForPixel)
{
    // Without a type the rebuilt page shows at once; with one, its transition shows it.
    for (const char* type : { "", " type=0", " type=1 time=100" }) {
        CTempDir dir, shots;
        // The script builds a background with a child box and a second layer, shows them and
        // saves; it then removes a, moves the box, adds c, shows that and loads. After the load
        // g.loaded is 1, so the branch after the save stops and the scene stays still.
        const std::string script = "[lyc id=bg width=64 height=48 color=203040]\n"
                                   "[lyc id=bg.box width=8 height=8 color=ff0000]\n"
                                   "[lyprop id=bg.box left=10]\n[lyprop id=bg.box top=12]\n"
                                   "[lyc id=a width=4 height=4 color=00ff00]\n[lyprop id=a left=30 top=30]\n"
                                   "[flip]\n[wait time=100]\n[save file=scene.dat]\n"
                                   "[if estimate=\"$g.loaded == 1\"]\n[stop]\n[/if]\n"
                                   "[wait time=300]\n[lydel id=a]\n[lyprop id=bg.box left=40]\n"
                                   "[lyc id=c width=10 height=10 color=ffffff]\n[flip]\n[wait time=200]\n"
                                   "[var name=g.loaded data=1]\n[load file=scene.dat"
            + std::string(type) + "]\n";
        const std::string shot = shots.str() + "/";
        // WIDTH and HEIGHT match the 64 by 48 background. The three screenshots capture the saved,
        // the changed and the loaded scene; changed must differ from saved, so saved equal to
        // loaded shows a real rebuild.
        const CGameRun run = play(dir.path(), { { "main.iet", script } }, 2, "WIDTH=64\nHEIGHT=48\n", {},
                                  { "--screenshot=10:" + shot + "saved.png", "--screenshot=30:" + shot + "changed.png",
                                    "--screenshot=50:" + shot + "loaded.png" },
                                  60);
        ASSERT_TRUE(fs::exists(shot + "loaded.png")) << type << run.errors << run.log;
        EXPECT_EQ("1", run.var("g.loaded")) << type << run.log;
        EXPECT_NE(shots.read("saved.png"), shots.read("changed.png")) << type;
        EXPECT_EQ(shots.read("saved.png"), shots.read("loaded.png")) << type << run.log;
    }
}

// A message page with fonts and ruby comes back from its page record; one
// whose last scene tag was sceout comes back hidden.
TEST(SaveGame, LoadRebuildsTheMessagePage)
{
    const struct {
        const char* name;
        const char* page;
    } cases[] = {
        { "fonts and ruby", "[font color=ff0000]あいう[ruby text=はなび]花火[/ruby]\n[font color=00ff00]えお\n" },
        { "hidden by sceout", "あいうえお\n[sceout]\n" },
    };
    for (const auto& test : cases) {
        CTempDir dir, shots;
        const std::string shot = shots.str() + "/";
        // Same pattern as the layer test: the page is shown, saved, replaced by [rp] and new text,
        // then loaded, with screenshots before the change, after it, and late enough for the
        // loaded page to show.
        CGameSetup setup = messageGame(std::string(test.page)
                                       + "[wait time=300]\n[save file=page.dat]\n"
                                         "[if estimate=\"$g.loaded == 1\"]\n[stop]\n[/if]\n"
                                         "[wait time=300]\n[rp]\nかきくけこ\n[wait time=300]\n"
                                         "[var name=g.loaded data=1]\n[load file=page.dat]\n");
        setup.saveDirectoryOption = false;
        setup.frames = 100;
        setup.extraArguments = { "--save-dir=" + dir.str(), "--screenshot=25:" + shot + "saved.png",
                                 "--screenshot=50:" + shot + "changed.png", "--screenshot=95:" + shot + "loaded.png" };
        const CGameRun run = runGame(setup);
        ASSERT_TRUE(fs::exists(shot + "loaded.png")) << test.name << run.errors << run.log;
        EXPECT_EQ("1", run.var("g.loaded")) << test.name << run.log;
        EXPECT_NE(shots.read("saved.png"), shots.read("changed.png")) << test.name;
        EXPECT_EQ(shots.read("saved.png"), shots.read("loaded.png")) << test.name;
    }
}

// A constant 16-bit stereo tone of `frames` frames at 44100 Hz.
std::string toneWave(int16_t value, uint32_t frames)
{
    // le16 keeps the low two bytes, low byte first; le32 writes the low half and then the high
    // half.
    auto le16 = [](uint32_t v) { return std::string { static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF) }; };
    auto le32 = [&le16](uint32_t v) { return le16(v) + le16(v >> 16); };
    std::string pcm;
    // Two samples per frame, one per channel, both holding value.
    for (uint32_t i = 0; i < frames * 2; ++i)
        pcm += le16(static_cast<uint16_t>(value));
    // A 44-byte header: the RIFF size counts the 36 header bytes after it plus the data, then a
    // 16-byte fmt chunk with PCM format 1, two channels, 44100 Hz, 176400 bytes per second, four
    // bytes per frame and 16 bits. 4410 frames last 0.1 s, 88200 frames 2 s.
    return "RIFF" + le32(uint32_t(36 + pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(44100)
        + le32(44100 * 4) + le16(4) + le16(16) + "data" + le32(uint32_t(pcm.size())) + pcm;
}

// Loading stops what plays and starts the sound the slot recorded: the
// looping music when it played (with its later gain), each looping effect,
// never a one-shot effect or music that was stopped before the save.
TEST(SaveGame, LoadPlaysTheSavedMusicAndLoopingEffectsAgain)
{
    // In the last case a voice plays under the id of the looping effect, and the load still
    // restarts the rain loop and no music.
    const struct {
        const char* name;
        const char* beforeSave;
        const char* afterSave; // before the load
        const char* musicPlaying;
        const char* musicGain;
        const char* rainPlaying;
    } cases[] = {
        { "music and a looping effect", "[splay file=bgm.wav][sfade gain=300][seplay id=rain file=rain.wav loop=1]",
          "[sstop][sestop id=rain]", "1", "300", "1" },
        { "music stopped before the save", "[splay file=bgm.wav][sstop]", "[splay file=bgm.wav]", "0", "", "0" },
        { "a voice in the slot of a looping effect", "[seplay id=rain file=rain.wav loop=1][voice id=rain file=bgm.wav]",
          "[sestop id=rain]", "0", "", "1" },
    };
    for (const auto& test : cases) {
        CTempDir dir;
        CGameSetup setup;
        // The three tones hold different sample values, 1000, 200 and 50, so the mix at the end
        // shows which of them plays.
        setup.files = { { "system.ini", systemIni(1, 2) },
                        { "bgm.wav", toneWave(1000, 4410) },
                        { "rain.wav", toneWave(200, 4410) },
                        { "once.wav", toneWave(50, 88200) },
                        { "main.iet", std::string(test.beforeSave)
                                          + "[seplay id=once file=once.wav]\n[save file=sound.dat]\n"
                                            "[if estimate=\"$g.loaded == 1\"]\n[wait time=100]\n"
                                            "[var name=music system=get_sound_info]\n"
                                            "[var name=rain system=get_sound_info id=rain]\n"
                                            "[var name=once system=get_sound_info id=once]\n[stop]\n[/if]\n"
                                          + test.afterSave + "\n[wait time=100]\n[var name=g.loaded data=1]\n"
                                          + "[load file=sound.dat]\n" } };
        setup.frames = 40;
        // audioOut collects the mixed output in run.audio for the sample check below.
        setup.audioOut = true;
        setup.saveDirectoryOption = false;
        setup.extraArguments = { "--save-dir=" + dir.str() };
        const CGameRun run = runGame(setup);
        EXPECT_EQ("1", run.var("g.loaded")) << test.name << run.log;
        EXPECT_EQ(test.musicPlaying, run.var("music.playing")) << test.name << run.log;
        if (*test.musicGain) {
            EXPECT_EQ(test.musicGain, run.var("music.gain")) << test.name;
        }
        EXPECT_EQ(test.rainPlaying, run.var("rain.playing")) << test.name;
        // The one-shot effect, two seconds long and still playing when saved, is not restarted by
        // the load.
        EXPECT_EQ("0", run.var("once.playing")) << test.name;
        // The last sample is the sum of what plays at the end: the music at
        // its saved gain and the rain, without the one-shot effect.
        ASSERT_GE(run.audio.size(), 48u) << test.name;
        // The last four bytes are the final stereo frame; its first two are the left sample,
        // little-endian.
        const size_t last = run.audio.size() - 4;
        const int16_t left = static_cast<int16_t>(uint8_t(run.audio[last]) | uint8_t(run.audio[last + 1]) << 8);
        // The music tone of 1000 at gain 300 contributes 300 and the rain its full 200, so the
        // first case expects 500, the second 0 and the third 200.
        EXPECT_EQ((*test.musicPlaying == '1' ? 300 : 0) + (*test.rainPlaying == '1' ? 200 : 0), left) << test.name;
    }
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

// A save or load handler that fails is reported and dropped; the save's is
// dropped before its slot is written, so no later save calls it again.
TEST(SaveGame, AFailingSaveOrLoadHandlerIsReportedOnceAndDropped)
{
    CTempDir dir;
    const CGameRun run = play(dir.path(), { { "main.iet", "[lua]\n"
                                                          "function setup(o) o:setEventHandler({onSave='bad', onLoad='bad'}) end\n"
                                                          "function bad(o, t) error('broken') end\n"
                                                          "[/lua]\n"
                                                          "[calllua function=setup]\n"
                                                          "[save file=one.dat]\n[save file=two.dat]\n"
                                                          "[if estimate=\"$g.done == 1\"]\n[exit]\n[/if]\n"
                                                          "[var name=g.done data=1]\n[load file=one.dat]\n" } });
    // Counts the occurrences of what in the log, searching again one byte past each hit.
    auto count = [&run](const std::string& what) {
        size_t n = 0;
        for (size_t at = run.log.find(what); at != std::string::npos; at = run.log.find(what, at + 1))
            ++n;
        return n;
    };
    // Two saves and one load give three chances to call a handler, yet each failure is logged
    // once: the save handler does not run for the second save.
    EXPECT_EQ("1", run.var("g.done")) << run.log;
    EXPECT_EQ(1u, count("[Lua] onSave bad: ")) << run.log;
    EXPECT_EQ(1u, count("[Lua] onLoad bad: ")) << run.log;
}

// Keys 19 and 20 map each message layer to an icon record (enabled, layer).
TEST(SaveGame, IconLayersAreStoredAsIconRecords)
{
    CTempDir dir;
    const CGameRun run
        = play(dir.path(), { { "main.iet", "[automode layer=indicator]\n[backlog layer=icon]\n[save file=icons.dat]\n" } });
    // The slot is read back without running the engine: the file is decoded, opened in its own
    // form, and read into a slot state.
    const std::string bytes = dir.read("icons.dat");
    ASSERT_FALSE(bytes.empty()) << run.errors << run.log;
    std::optional<CSaveFile> file = decodeSaveFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(file);
    CSerializer reader;
    ASSERT_FALSE(reader.open(file->form, CMemory(std::make_shared<const std::vector<uint8_t>>(file->data))));
    CSlotState state;
    // An engine slot is attached before reading, since the auto-mode indicators land in its modes
    // while the backlog icons land in the state itself.
    auto engine = std::make_shared<CEngineSlot>();
    state.engine = engine;
    ASSERT_FALSE(readSlotState(reader, state));
    for (const auto& [icons, layer] :
         { std::pair { &engine->modes.autoIndicators, "indicator" }, { &state.backlogIcons, "icon" } }) {
        ASSERT_EQ(1u, icons->size()) << layer;
        EXPECT_TRUE(icons->begin()->second.enabled) << layer;
        EXPECT_EQ(layer, icons->begin()->second.layer);
    }
}

} // namespace
} // namespace velnora::test
