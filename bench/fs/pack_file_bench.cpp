// Archive mounting, archived against loose opens, and repeated misses.
#include "fs/file_context.h"
#include "fs/velnora_pack_file.h"
#include "pack/writer/pack_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace velnora;
namespace fs = std::filesystem;

constexpr int MOUNT_ENTRIES = 100'000;
constexpr int SMALL_FILES = 10'000;

std::string entryName(int i)
{
    char name[64];
    // i = 123 gives "image\chapter03\picture_000123.png" (123 % 40 = 3); the name is at most 34
    // characters, well inside the 64-byte buffer.
    std::snprintf(name, sizeof name, "image\\chapter%02d\\picture_%06d.png", i % 40, i);
    return name;
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    // Creating the parent folders first lets callers pass nested paths such as loose/s/f0.txt.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A game folder built once: big archives per version, and a small-file game
// both as loose files and as an archive.
struct SGame {
    fs::path root;
    SGame()
    {
        // A random_device number names the folder, so separate runs are unlikely to share it.
        root = fs::temp_directory_path() / ("velnora-bench-fs-" + std::to_string(std::random_device {}()));
        fs::create_directories(root);
        // Three 100,000-entry archives, big0, big2 and big8, each built with its own version
        // number; every entry holds the single byte "x".
        for (int version : { 0, 2, 8 }) {
            std::vector<SPackEntry> entries(MOUNT_ENTRIES);
            for (int i = 0; i < MOUNT_ENTRIES; ++i)
                entries[i] = { entryName(i), "x" };
            writeFile(root / ("big" + std::to_string(version) + ".pfs"), *buildPackArchive(entries, version));
        }
        std::vector<SPackEntry> small(SMALL_FILES);
        for (int i = 0; i < SMALL_FILES; ++i) {
            // 200 bytes of one letter cycling a to z with i, so file 27 holds 200 'b's.
            std::string bytes(200, char('a' + i % 26));
            // The archive name uses a backslash while the loose copy is written under real folders
            // loose/s, so openAndRead uses the same names "s\fN.txt" for both layouts.
            small[i] = { "s\\f" + std::to_string(i) + ".txt", bytes };
            writeFile(root / "loose" / "s" / ("f" + std::to_string(i) + ".txt"), { bytes.begin(), bytes.end() });
        }
        // The small-file archive is built with version 8.
        writeFile(root / "packed" / "root.pfs", *buildPackArchive(small, 8));
    }
    ~SGame()
    {
        std::error_code ec;
        // The error_code form keeps the destructor from throwing at program exit if removal fails.
        fs::remove_all(root, ec);
    }
};

SGame& game()
{
    // Built on first call, so the first benchmark to use it pays for writing the files before its
    // timing loop; removed when the program exits.
    static SGame instance;
    return instance;
}

void BM_MountArchive(benchmark::State& state)
{
    int version = static_cast<int>(state.range(0));
    std::string path = (game().root / ("big" + std::to_string(version) + ".pfs")).string();
    const auto files = std::make_shared<CFileContext>();
    for (auto _ : state) {
        state.PauseTiming(); // dropping the last archive is not part of mounting
        files->clearCaches();
        state.ResumeTiming();
        // Each iteration mounts the archive through a new CPackFile after the caches were cleared.
        CPackFile file(files);
        auto archive = file.archive(path);
        // A missing archive or an entry count other than 100,000 marks the run as failed.
        if (!archive || archive->entryCount() != MOUNT_ENTRIES)
            state.SkipWithError("mount failed");
        benchmark::DoNotOptimize(archive);
    }
    state.SetLabel(std::to_string(MOUNT_ENTRIES) + " entries, version " + std::to_string(version));
}
BENCHMARK(BM_MountArchive)->Arg(0)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

// Opens and reads one small file per iteration, cycling over all of them.
void openAndRead(benchmark::State& state, const fs::path& dir, const std::string& pack)
{
    // Changes the process's current folder, which stays changed after return; each benchmark here
    // sets its own before opening files.
    fs::current_path(dir);
    const auto files = std::make_shared<CFileContext>();
    files->setPackPath(pack);
    std::vector<std::string> names;
    for (int i = 0; i < SMALL_FILES; ++i)
        names.push_back("s\\f" + std::to_string(i) + ".txt");
    // 256 bytes, so a read returning more than the expected 200 would show up as a wrong count.
    char buffer[256];
    size_t i = 0;
    for (auto _ : state) {
        CVelnoraPackFile file(files);
        // A true result from open, or a read returning other than 200 bytes, skips the benchmark.
        if (file.open(names[i]) || file.read(buffer, sizeof buffer) != 200)
            state.SkipWithError("open failed");
        (void)file.close();
        // Wraps after file 9999, so the 10,000 fixed iterations open each file once per
        // repetition.
        i = (i + 1) % names.size();
    }
}

void BM_OpenReadLoose(benchmark::State& state) { openAndRead(state, game().root / "loose", ""); }
BENCHMARK(BM_OpenReadLoose)->Iterations(SMALL_FILES)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_OpenReadArchived(benchmark::State& state) { openAndRead(state, game().root / "packed", "root.pfs"); }
BENCHMARK(BM_OpenReadArchived)->Iterations(SMALL_FILES)->Repetitions(3)->ReportAggregatesOnly(true);

// An optional file probed again and again (as a script testing for it each frame).
void BM_RepeatedMiss(benchmark::State& state)
{
    fs::current_path(game().root / "packed");
    const auto files = std::make_shared<CFileContext>();
    files->setPackPath("root.pfs");
    CVelnoraPackFile probe(files);
    (void)probe.open("voice\\ch1\\missing.ogg"); // the first miss walks every source
    for (auto _ : state) {
        CVelnoraPackFile file(files);
        benchmark::DoNotOptimize(file.open("voice\\ch1\\missing.ogg"));
    }
}
BENCHMARK(BM_RepeatedMiss);

// The same miss with the caches dropped each time: what the cache saves.
void BM_MissWithoutCache(benchmark::State& state)
{
    fs::current_path(game().root / "packed");
    const auto files = std::make_shared<CFileContext>();
    files->setPackPath("root.pfs");
    for (auto _ : state) {
        state.PauseTiming();
        files->clearCaches();
        // The archive is mounted again while timing is paused, so the timed open pays for the
        // lookup but not the mount.
        CPackFile warm(files);
        warm.archive("root.pfs");
        state.ResumeTiming();
        CVelnoraPackFile file(files);
        benchmark::DoNotOptimize(file.open("voice\\ch1\\missing.ogg"));
    }
}
BENCHMARK(BM_MissWithoutCache)->Unit(benchmark::kMicrosecond);

} // namespace
