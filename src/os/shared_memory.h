#pragma once
// [X] named shared memory (POSIX shm, owner-only, owner checked on open)
// [X] named auto-reset events (POSIX named semaphores)
// [X] every access range-checked against the block's current size
#include "host/shared_memory.h"

namespace velnora::os {

class CInterProcess : public host::IInterProcess {
public:
    // Names are plain words ("Velnora_Debug_map"); a slash, a NUL or more than
    // 200 bytes make the call fail.
    std::unique_ptr<host::ISharedMemory> createSharedMemory(std::string_view name, size_t size) override;
    std::unique_ptr<host::ISharedMemory> openSharedMemory(std::string_view name) override;
    std::unique_ptr<host::INamedEvent> createEvent(std::string_view name) override;
    std::unique_ptr<host::INamedEvent> openEvent(std::string_view name) override;
};

} // namespace velnora::os
