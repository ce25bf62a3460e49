#pragma once
// The engine's end of the debugger channel: the external debugger creates
// the shared block and both events; the engine only opens them.
#include "host/shared_memory.h"
#include "tag/services.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace velnora {

class CDebuggerChannel : public IEngineDebugger {
public:
    explicit CDebuggerChannel(host::IInterProcess& interProcess, std::string base = std::string(host::DEBUG_CHANNEL));

    // Opens the three objects; true when the channel is ready.
    bool open();
    bool isReady() const { return m_memory && m_request && m_reply; }

    // Block layout: 32-bit little-endian length, then the bytes (with the NUL).
    void send(const std::string& text) override;
    void poll() override;
    void pollServer() override { }
    // At the end: waits for each outstanding reply (up to `milliseconds`
    // each) so that queued messages, "EXIT" last, still reach the debugger.
    void drain(uint32_t milliseconds);

private:
    void write(const std::string& message);

    host::IInterProcess& m_interProcess;
    std::string m_base;
    std::unique_ptr<host::ISharedMemory> m_memory;
    std::unique_ptr<host::INamedEvent> m_request;
    std::unique_ptr<host::INamedEvent> m_reply;
    std::deque<std::string> m_queue;
    bool m_awaitingReply = false;
};

} // namespace velnora
