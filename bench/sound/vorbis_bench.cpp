// Ten seconds of 44100 Hz stereo Vorbis decoded to 16-bit PCM from memory:
// through CVorbis (file object callbacks, frame splitting) and through
// vorbisfile's own read loop on a plain memory reader, the speed to match.
#include "fs/memory_file.h"
#include "sound/vorbis.h"
#include "sound/vorbis_encoder.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

using namespace velnora;

namespace {

// The file is encoded once, on first use, and shared by both benchmarks through a function-local
// static. At 44100 Hz, 441000 frames make the ten seconds.
const std::string& tenSeconds()
{
    static const std::string file = test::encodeVorbis(test::sine(441000, 2, 44100, 440), 2, 44100);
    return file;
}

void BM_DecodeThroughCVorbis(benchmark::State& state)
{
    const std::string& bytes = tenSeconds();
    // The output buffer size comes from the argument. The 176400-byte case is one second of 16-bit
    // stereo at 44100 Hz (44100 × 2 × 2), and 4096 bytes means many more read calls.
    std::vector<uint8_t> pcm(size_t(state.range(0)));
    for (auto _ : state) {
        CVorbis vorbis;
        // Copying the encoded bytes into a new memory file happens inside the timed loop, so the
        // copy is part of each decode.
        auto file = std::make_shared<CMemoryFile>(
            CMemory::copyOf(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())), "b.ogg");
        // `open` is treated as failed when it returns true.
        if (vorbis.open(file))
            state.SkipWithError("open");
        // Reading continues until `read` returns zero or a negative value, which decodes the whole
        // ten seconds.
        while (vorbis.read(pcm.data(), pcm.size()) > 0)
            benchmark::DoNotOptimize(pcm.data());
    }
    state.SetLabel("10 s of stereo");
}
BENCHMARK(BM_DecodeThroughCVorbis)->Arg(4096)->Arg(176400)->Unit(benchmark::kMillisecond);

// This is the reader state for the plain vorbisfile path. It points at the shared encoded bytes
// and keeps its own read position, starting at 0.
struct SMemory {
    const std::string* bytes;
    size_t position = 0;
};

// The read copies the smaller of the request and what remains, then advances the position. It
// returns whole elements of `size` bytes, and 0 when `size` is 0 to avoid dividing by it. Example:
// a request of 1 × 4096 with 1000 bytes left copies 1000 and returns 1000.
size_t memoryRead(void* out, size_t size, size_t count, void* source)
{
    auto* memory = static_cast<SMemory*>(source);
    const size_t bytes = std::min(size * count, memory->bytes->size() - memory->position);
    std::memcpy(out, memory->bytes->data() + memory->position, bytes);
    memory->position += bytes;
    return size ? bytes / size : 0;
}

// The seek base is the current position for SEEK_CUR, the total size for SEEK_END, and 0 otherwise
// (SEEK_SET). The offset is added to that base, and 0 is returned.
int memorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* memory = static_cast<SMemory*>(source);
    const ogg_int64_t base = whence == SEEK_CUR ? ogg_int64_t(memory->position)
        : whence == SEEK_END                    ? ogg_int64_t(memory->bytes->size())
                                                : 0;
    memory->position = size_t(base + offset);
    return 0;
}

long memoryTell(void* source) { return long(static_cast<SMemory*>(source)->position); }

void BM_DecodeWithVorbisfileAlone(benchmark::State& state)
{
    const std::string& bytes = tenSeconds();
    std::vector<char> pcm(size_t(state.range(0)));
    for (auto _ : state) {
        SMemory memory { &bytes };
        OggVorbis_File file;
        // The close callback is null because the SMemory lives on the stack, so `ov_clear` has
        // nothing to close.
        const ov_callbacks callbacks { memoryRead, memorySeek, nullptr, memoryTell };
        if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
            state.SkipWithError("open");
        int section = 0;
        // The `ov_read` arguments ask for little-endian, 2-byte, signed samples: the same 16-bit
        // PCM that CVorbis produces.
        while (ov_read(&file, pcm.data(), int(pcm.size()), 0, 2, 1, &section) > 0)
            benchmark::DoNotOptimize(pcm.data());
        ov_clear(&file);
    }
    state.SetLabel("10 s of stereo");
}
BENCHMARK(BM_DecodeWithVorbisfileAlone)->Arg(4096)->Arg(176400)->Unit(benchmark::kMillisecond);

} // namespace
