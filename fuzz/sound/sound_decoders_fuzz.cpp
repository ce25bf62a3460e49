// The WAV parser and the Vorbis opener on untrusted bytes, each followed by
// reads of odd sizes, a rewind and more reads, from memory.
#include "fs/memory_file.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CWave wave;
    exercise(wave, data, size, true);
    CVorbis vorbis;
    exercise(vorbis, data, size, false);
    return 0;
}
