#pragma once
// A stream of PCM bytes decoded from one game file. A name ending in "_a" may
// have a companion ending in "_b": reads continue into it after the data ends,
// and a rewind while on it repeats only the companion (intro, then loop body).
#include "fs/file.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velnora {

class ISound {
public:
    virtual ~ISound() = default;
    // Takes an opened file object. True on failure.
    [[nodiscard]] virtual bool open(std::shared_ptr<CFile> file) = 0;
    // Replaces the file by an in-memory copy (companion included). True on failure.
    [[nodiscard]] virtual bool loadToMemory() = 0;
    // Bytes read, 0 at the end, -1 on a decoding error.
    virtual int64_t read(void* buffer, size_t bytes) = 0;
    virtual void rewind() = 0;
    virtual uint32_t getSampleRate() const = 0;
    virtual uint16_t getBitsPerSample() const = 0;
    virtual uint16_t getChannels() const = 0;
    // Bytes of PCM of this file.
    virtual uint32_t getDataSize() const = 0;
    // Bytes of PCM of the companion, 0 without one.
    virtual uint32_t getLoopPartSize() const = 0;
};

} // namespace velnora
