// The WAV parser and the Vorbis opener on untrusted bytes, each followed by
// reads of odd sizes, a rewind and more reads, from memory; then each decoder
// played through a player, whole and as a ring, on the headless device.
#include "fs/memory_file.h"
#include "platform/audio/headless_audio_device.h"
#include "sound/sound_player.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace velnora;

namespace {

constexpr size_t READ_LIMIT = 1 << 20;

// Bytes delivered until the end, an error or the limit; aborts when a read
// returns more than it was asked for.
size_t drain(ISound& sound, size_t step)
{
    std::vector<uint8_t> buffer(step);
    size_t total = 0;
    while (total < READ_LIMIT) {
        const int64_t got = sound.read(buffer.data(), buffer.size());
        if (got > static_cast<int64_t>(buffer.size()))
            std::abort();
        if (got <= 0)
            break;
        total += static_cast<size_t>(got);
    }
    return total;
}

void exercise(ISound& sound, const uint8_t* data, size_t size, bool exact)
{
    auto file = std::make_shared<CMemoryFile>(CMemory::copyOf(std::span(data, size)), "fuzz.snd");
    if (sound.open(file))
        return;
    const size_t first = drain(sound, 1001);
    // WAV data lies inside the file, so all of it is read.
    if (exact && sound.getDataSize() <= READ_LIMIT && first != sound.getDataSize())
        std::abort();
    sound.rewind();
    drain(sound, 4096);
    if (!sound.loadToMemory()) {
        sound.rewind();
        drain(sound, 333);
    }
}

class CStillClock : public host::IClock {
public:
    uint32_t timeGetTime() override { return 1000; }
    int64_t unixTime() override { return 0; }
};

template <class TDecoder>
void play(const uint8_t* data, size_t size, int32_t bufferMs)
{
    auto sound = std::make_shared<TDecoder>();
    auto file = std::make_shared<CMemoryFile>(CMemory::copyOf(std::span(data, size)), "fuzz_a.snd");
    if (sound->open(file))
        return;
    headless::CHeadlessAudioDevice device;
    CStillClock clock;
    CSoundPlayerFactory factory(device, clock);
    CSoundPlayer player(factory);
    if (player.open(sound, bufferMs) || player.play(size % 2 == 0))
        return;
    for (int i = 0; i < 8; ++i) {
        device.advance(17);
        player.update();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CWave wave;
    exercise(wave, data, size, true);
    CVorbis vorbis;
    exercise(vorbis, data, size, false);
    play<CWave>(data, size, -1);
    play<CWave>(data, size, 5);
    play<CVorbis>(data, size, -1);
    play<CVorbis>(data, size, 5);
    return 0;
}
