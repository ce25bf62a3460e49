#pragma once
// The debugger's end of the debugger channel, for tests that stand in for
// the debugger: the shared block and both events, made before the game opens
// its end under the same base name (unique to this process).
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/shared_memory.h"
#include "os/shared_memory.h"

namespace velnora::test {

struct CDebuggerEnd {
    CDebuggerEnd(const std::string& prefix, size_t blockSize)
        : base(prefix + std::to_string(getpid()))
        , names(host::channelNames(base))
        , memory(ipc.createSharedMemory(names.map, blockSize))
        , request(ipc.createEvent(names.request))
        , reply(ipc.createEvent(names.reply))
    {
    }
    bool isOpen() const { return memory && request && reply; }
    // The message in the block: a 32-bit little-endian length, then its bytes.
    std::optional<std::string> message() const
    {
        const auto head = memory->read(0, 4);
        if (!head)
            return std::nullopt;
        const uint32_t length = (*head)[0] | ((*head)[1] << 8) | ((*head)[2] << 16) | ((*head)[3] << 24);
        const auto bytes = memory->read(4, length);
        if (!bytes)
            return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    }

    os::CInterProcess ipc;
    std::string base;
    host::CChannelNames names;
    std::unique_ptr<host::ISharedMemory> memory;
    std::unique_ptr<host::INamedEvent> request;
    std::unique_ptr<host::INamedEvent> reply;
};

} // namespace velnora::test
