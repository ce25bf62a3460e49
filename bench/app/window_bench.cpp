// The frame loop in a real window on the system clock: how evenly 600 frames
// are paced, and what a game waiting for a click costs with power saving on.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "app/launcher/window_runner.h"
#include "platform/sdl/sdl_platform.h"
#include "test_display.h"

namespace velnora {
namespace {

class CGameFolder {
public:
    explicit CGameFolder(const std::string& systemIni)
    {
        // Seeding from the steady clock gives each run a different folder name, so runs started at
        // different moments are unlikely to share a folder.
        std::mt19937_64 random(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        m_path = std::filesystem::temp_directory_path() / ("velnora-bench-" + std::to_string(random()));
        std::filesystem::create_directories(m_path);
        std::ofstream(m_path / "system.ini") << systemIni;
        std::ofstream(m_path / "main.iet") << "@\n@\n";
    }
    // Removes the folder and everything in it, so whatever reads from the folder must be finished
    // first.
    ~CGameFolder() { std::filesystem::remove_all(m_path); }
    std::string str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// Runs `frames` frames of a game waiting at a click; the hook sees each frame start.
bool runWaitingGame(benchmark::State& state, const std::string& systemIni, int64_t frames,
    const CWindowRunner::FRAME_HOOK& hook)
{
    const test::CTestDisplay& display = test::testDisplay();
    // Without a usable display the benchmark is skipped with the display's own description, and
    // true is returned so the caller leaves at once.
    if (!display.available) {
        state.SkipWithError(display.description.c_str());
        return true;
    }
    // Declared before the runner, so it is destroyed after it and its files stay on disk for the
    // whole run.
    CGameFolder folder(systemIni);
    CLauncherOptions options;
    options.gameDirectory = folder.str();
    options.frames = frames;
    sdl::CSdlPlatform platform;
    std::string error;
    // A true result from initialize is taken as failure, with the reason left in error.
    if (platform.initialize(error)) {
        state.SkipWithError(error.c_str());
        return true;
    }
    std::ostringstream errors;
    CWindowRunner runner(options, errors);
    runner.setFrameHook(hook);
    // A nonzero exit code skips the benchmark with whatever the runner wrote to errors.
    if (runner.run(platform) != 0) {
        state.SkipWithError(errors.str().c_str());
        return true;
    }
    // False means the frames ran; every true return above means the benchmark was skipped.
    return false;
}

void BM_FramePacingJitter(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> starts;
        starts.reserve(600);
        const bool failed = runWaitingGame(state, "[WINDOWS]\nWIDTH=640\nHEIGHT=480\n", 601, [&](int64_t) {
            starts.push_back(std::chrono::duration<double, std::milli>(
                std::chrono::steady_clock::now().time_since_epoch()).count());
        });
        if (failed)
            return;
        // the first frame starts the schedule
        std::vector<double> intervals;
        // Starting at 2 drops the gap between the first and second starts, so 601 starts leave 599
        // intervals.
        for (size_t i = 2; i < starts.size(); ++i)
            intervals.push_back(starts[i] - starts[i - 1]);
        double mean = 0;
        for (double d : intervals)
            mean += d;
        mean /= static_cast<double>(intervals.size());
        double variance = 0;
        double worst = 0;
        for (double d : intervals) {
            variance += (d - mean) * (d - mean);
            // worst is the largest absolute deviation from the mean; with a 16.7 ms mean, one 20.1
            // ms interval gives 3.4.
            worst = std::max(worst, std::abs(d - mean));
        }
        state.counters["interval_ms"] = mean;
        // Population standard deviation: the summed squares are divided by the interval count, not
        // by one less.
        state.counters["jitter_sd_ms"] = std::sqrt(variance / static_cast<double>(intervals.size()));
        state.counters["worst_ms"] = worst;
    }
}
// One iteration, since a single run already spans 600 frames; wall time is used because the loop
// mostly waits.
BENCHMARK(BM_FramePacingJitter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleClickWaitCpu(benchmark::State& state)
{
    for (auto _ : state) {
        std::clock_t cpuStart = 0;
        std::clock_t cpuEnd = 0;
        std::chrono::steady_clock::time_point wallStart;
        std::chrono::steady_clock::time_point wallEnd;
        // measured from frame 60 on, after start-up and the first pictures
        const bool failed = runWaitingGame(state, "[WINDOWS]\nWIDTH=800\nHEIGHT=600\nPOWER_SAVING=1\n", 360,
            [&](int64_t frame) {
                // Frames 60 to 359 span 299 frame intervals of measurement.
                if (frame == 60) {
                    cpuStart = std::clock();
                    wallStart = std::chrono::steady_clock::now();
                } else if (frame == 359) {
                    cpuEnd = std::clock();
                    wallEnd = std::chrono::steady_clock::now();
                }
            });
        if (failed)
            return;
        // std::clock counts processor time of the whole process, every thread included; 0.03 s of
        // CPU over 5 s of wall time reports 0.6 percent.
        const double cpu = static_cast<double>(cpuEnd - cpuStart) / CLOCKS_PER_SEC;
        const double wall = std::chrono::duration<double>(wallEnd - wallStart).count();
        state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
    }
}
BENCHMARK(BM_IdleClickWaitCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace velnora
