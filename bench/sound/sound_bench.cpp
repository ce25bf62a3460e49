// Cost of one second of sound: 16 looping stereo channels, half at 22050 Hz
// and half at 48000 Hz, mixed to 44100 Hz stereo; and the per-frame update of
// 16 streaming players (refills included) over a second of frames.
#include "platform/audio/headless_audio_device.h"
#include "platform/audio/sdl_audio_device.h"
#include "sound/sound_player.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace velnora;

namespace {

constexpr int CHANNELS = 16;

// Mode 0: half at 22050 Hz, half at 48000 Hz; mode 1: all at the output rate.
uint32_t rateOf(int channel, int mode = 0) { return mode == 1 ? 44100 : channel % 2 ? 48000 : 22050; }

std::vector<int16_t> noise(size_t samples)
{
    std::vector<int16_t> out(samples);
    uint32_t state = 12345;
    for (int16_t& v : out) {
        state = state * 1103515245u + 12345u;
        v = static_cast<int16_t>(state >> 16);
    }
    return out;
}

template <class TDevice>
std::vector<std::shared_ptr<host::IAudioBuffer>> playSixteen(TDevice& device, int mode)
{
    std::vector<std::shared_ptr<host::IAudioBuffer>> buffers;
    for (int i = 0; i < CHANNELS; ++i) {
        const host::SAudioFormat format { 2, rateOf(i, mode), 16 };
        const std::vector<int16_t> pcm = noise(size_t(format.sampleRate) * 2); // 1 s
        auto buffer = device.createBuffer(format, uint32_t(pcm.size() * 2));
        (void)host::writeAudioBuffer(*buffer, 0, pcm.data(), uint32_t(pcm.size() * 2));
        (void)buffer->setVolume(-300);
        (void)buffer->setPan(i * 100 - 800);
        (void)buffer->play(true);
        buffers.push_back(buffer);
    }
    return buffers;
}

// The SDL callback's work for one second, in callbacks of 1024 frames.
void BM_SdlMixSixteenChannelsOneSecond(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    sdl::CSdlAudioDevice device;
    auto buffers = playSixteen(device, int(state.range(0)));
    std::vector<float> out(2 * 1024);
    for (auto _ : state) {
        for (int done = 0; done < 44100; done += 1024)
            device.mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("per second of audio");
}
BENCHMARK(BM_SdlMixSixteenChannelsOneSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HeadlessMixSixteenChannelsOneSecond(benchmark::State& state)
{
    headless::CHeadlessAudioDevice device;
    auto buffers = playSixteen(device, int(state.range(0)));
    for (auto _ : state) {
        device.advance(1000);
        benchmark::DoNotOptimize(device.lastMix().data());
    }
    state.SetLabel("per second of audio");
}
BENCHMARK(BM_HeadlessMixSixteenChannelsOneSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

class CBenchClock : public host::IClock {
public:
    uint32_t timeGetTime() override { return now; }
    int64_t unixTime() override { return 0; }
    uint32_t now = 1000;
};

// Endless PCM from memory, so the refill cost is the player's own.
class CEndless : public ISound {
public:
    explicit CEndless(uint32_t rate) : m_rate(rate) { }
    [[nodiscard]] bool open(std::shared_ptr<CFile>) override { return true; }
    [[nodiscard]] bool loadToMemory() override { return false; }
    int64_t read(void* buffer, size_t bytes) override
    {
        std::memset(buffer, 0x11, bytes);
        return static_cast<int64_t>(bytes);
    }
    void rewind() override { }
    uint32_t getSampleRate() const override { return m_rate; }
    uint16_t getBitsPerSample() const override { return 16; }
    uint16_t getChannels() const override { return 2; }
    uint32_t getDataSize() const override { return 0x7FFFFFFF; }
    uint32_t getLoopPartSize() const override { return 0; }

private:
    uint32_t m_rate;
};

// 60 frames of update on 16 players with 100 ms halves (a refill every few
// frames each); the device's mixing is paused around it.
void BM_UpdateSixteenStreamingPlayersOneSecond(benchmark::State& state)
{
    headless::CHeadlessAudioDevice device;
    CBenchClock clock;
    CSoundPlayerFactory factory(device, clock);
    std::vector<std::unique_ptr<CSoundPlayer>> players;
    for (int i = 0; i < CHANNELS; ++i) {
        players.push_back(std::make_unique<CSoundPlayer>(factory));
        (void)players.back()->open(std::make_shared<CEndless>(rateOf(i)), 100);
        (void)players.back()->play(false);
    }
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) {
            state.PauseTiming();
            device.advance(16);
            state.ResumeTiming();
            for (auto& player : players)
                player->update();
        }
    }
    state.SetLabel("60 frames");
}
BENCHMARK(BM_UpdateSixteenStreamingPlayersOneSecond)->Unit(benchmark::kMicrosecond);

} // namespace
