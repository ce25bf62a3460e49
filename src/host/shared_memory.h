#pragma once
// A named shared-memory block and named events between two processes (the
// engine and an external debugger). One side creates the objects, the other
// opens them; every access checks its range against the block's current size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velnora::host {

class ISharedMemory {
public:
    virtual ~ISharedMemory() = default;
    // The block's size now (the creator may change it); 0 when unknown.
    virtual size_t size() const = 0;
    // True on failure (out of range or the block is gone).
    [[nodiscard]] virtual bool write(size_t offset, std::span<const uint8_t> bytes) = 0;
    // Nullopt on failure (out of range or the block is gone).
    virtual std::optional<std::vector<uint8_t>> read(size_t offset, size_t length) const = 0;
};

// An auto-reset event: set() signals it, a successful wait clears it. Setting
// an event that is already signalled changes nothing.
class INamedEvent {
public:
    virtual ~INamedEvent() = default;
    virtual void set() = 0;
    // True when the event was signalled; never blocks.
    virtual bool tryWait() = 0;
    // True when the event was signalled within the time.
    virtual bool wait(uint32_t milliseconds) = 0;
};

// The debugger channel's three objects: the block, the request event the
// engine sets and the reply event the debugger sets.
struct CChannelNames {
    std::string map;
    std::string request;
    std::string reply;
};
constexpr std::string_view DEBUG_CHANNEL = "Velnora_Debug";
inline CChannelNames channelNames(std::string_view base = DEBUG_CHANNEL)
{
    const std::string prefix(base);
    return { prefix + "_map", prefix + "_server", prefix + "_client" };
}

class IInterProcess {
public:
    virtual ~IInterProcess() = default;
    // Creators remove the names again when their objects go away.
    virtual std::unique_ptr<ISharedMemory> createSharedMemory(std::string_view name, size_t size) = 0;
    virtual std::unique_ptr<ISharedMemory> openSharedMemory(std::string_view name) = 0;
    virtual std::unique_ptr<INamedEvent> createEvent(std::string_view name) = 0;
    virtual std::unique_ptr<INamedEvent> openEvent(std::string_view name) = 0;
};

} // namespace velnora::host
