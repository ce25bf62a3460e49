#pragma once
// The PCM layout of a sound buffer: interleaved, 8-bit unsigned or 16-bit
// signed little-endian samples.
#include <cstdint>

namespace velnora::host {

struct SAudioFormat {
    uint16_t channels = 2;
    uint32_t sampleRate = 44100;
    uint16_t bitsPerSample = 16;

    uint16_t blockAlign() const { return static_cast<uint16_t>(channels * bitsPerSample / 8); }
    uint32_t bytesPerSecond() const { return blockAlign() * sampleRate; }
    // What a PCM sound buffer can hold: 1 or 2 channels, 8 or 16 bits, 100 to 200000 Hz.
    bool valid() const
    {
        return (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16) && sampleRate >= 100
            && sampleRate <= 200000;
    }
    bool operator==(const SAudioFormat&) const = default;
};

} // namespace velnora::host
