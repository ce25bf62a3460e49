#include "host/audio_buffer.h"

#include <cstring>

namespace velnora::host {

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
