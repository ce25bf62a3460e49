#pragma once
// One sound buffer of an audio device: a ring of PCM bytes that plays once or
// looping. Volume and pan are in hundredths of a decibel: volume from -10000
// (silent) to 0 (as written); pan from -10000 (right channel silent) to 10000
// (left channel silent), 0 leaving both as they are.
#include "host/audio_format.h"

#include <cstdint>

namespace velnora::host {

// A locked range; it wraps to the start of the buffer when `second` is set.
struct SAudioLock {
    uint8_t* first = nullptr;
    uint32_t firstSize = 0;
    uint8_t* second = nullptr;
    uint32_t secondSize = 0;
};

class IAudioBuffer {
public:
    static constexpr int32_t VOLUME_MIN = -10000;
    static constexpr int32_t VOLUME_MAX = 0;
    static constexpr int32_t PAN_LEFT = -10000;
    static constexpr int32_t PAN_RIGHT = 10000;

    virtual ~IAudioBuffer() = default;
    virtual const SAudioFormat& format() const = 0;
    virtual uint32_t size() const = 0;
    // `bytes` from `offset` (both inside the buffer, bytes > 0). True on failure.
    [[nodiscard]] virtual bool lock(uint32_t offset, uint32_t bytes, SAudioLock& lock) = 0;
    [[nodiscard]] virtual bool unlock(const SAudioLock& lock) = 0;
    // From the current position; a non-looping buffer stops at its end. True on failure.
    [[nodiscard]] virtual bool play(bool loop) = 0;
    [[nodiscard]] virtual bool stop() = 0;
    virtual bool isPlaying() const = 0;
    // The byte being played and the first byte that may be written. True on failure.
    [[nodiscard]] virtual bool getCurrentPosition(uint32_t& play, uint32_t& write) const = 0;
    [[nodiscard]] virtual bool setCurrentPosition(uint32_t play) = 0;
    // Values outside the ranges above fail. True on failure.
    [[nodiscard]] virtual bool setVolume(int32_t hundredthsOfDecibel) = 0;
    [[nodiscard]] virtual bool setPan(int32_t hundredthsOfDecibel) = 0;
    virtual int32_t volume() const = 0;
    virtual int32_t pan() const = 0;
    // A buffer whose memory the device took back must be restored and filled
    // again before it plays; lock and play fail until then.
    virtual bool isLost() const = 0;
    [[nodiscard]] virtual bool restore() = 0;
};

// The lock of `bytes` from `offset` in a ring of `size` bytes at `data`, as
// IAudioBuffer::lock describes it. True on failure (nothing is set then).
[[nodiscard]] bool lockRing(uint8_t* data, uint32_t size, uint32_t offset, uint32_t bytes, SAudioLock& lock);

// Copies `bytes` into the buffer from `offset` through lock and unlock. True on failure.
[[nodiscard]] bool writeAudioBuffer(IAudioBuffer& buffer, uint32_t offset, const void* bytes, uint32_t count);

} // namespace velnora::host
