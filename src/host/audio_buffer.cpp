/*
 * Maps a byte range of a circular buffer onto at most two pieces, and writes data into an audio
 * buffer through its lock, copying the wrapped piece separately.
 */
#include "host/audio_buffer.h"

#include <algorithm>
#include <cstring>

namespace velnora::host {

bool lockRing(uint8_t* data, uint32_t size, uint32_t offset, uint32_t bytes, SAudioLock& lock)
{
    if (offset >= size || bytes == 0 || bytes > size)
        return true;
    lock = {};
    lock.first = data + offset;
    lock.firstSize = std::min(bytes, size - offset);
    // Example: size 100, offset 90 and 30 bytes give 10 bytes at offset 90 and 20 at offset 0.
    if (lock.firstSize < bytes) {
        lock.second = data;
        lock.secondSize = bytes - lock.firstSize;
    }
    return false;
}

bool writeAudioBuffer(IAudioBuffer& buffer, uint32_t offset, const void* bytes, uint32_t count)
{
    SAudioLock lock;
    if (buffer.lock(offset, count, lock))
        return true;
    std::memcpy(lock.first, bytes, lock.firstSize);
    if (lock.second)
        std::memcpy(lock.second, static_cast<const uint8_t*>(bytes) + lock.firstSize, lock.secondSize);
    return buffer.unlock(lock);
}

} // namespace velnora::host
