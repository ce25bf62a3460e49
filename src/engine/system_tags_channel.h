#pragma once
// The debugger channel: the external debugger creates the shared block and
// both events (it is the server); the engine, the client, only opens them.
#include "host/shared_memory.h"
#include "tag/services.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace velnora {

class CProcessCommunication : public IEngineDebugger {
public:
    enum ROLE : int32_t { ROLE_SERVER = 0, ROLE_CLIENT = 1 };
    // Messages kept while the debugger does not answer (one a frame at
    // most); past either bound the oldest go.
    static constexpr size_t MAX_QUEUED = 1024;
    static constexpr size_t MAX_QUEUED_BYTES = size_t(16) << 20;

    explicit CProcessCommunication(host::IInterProcess& interProcess, std::string base = std::string(host::DEBUG_CHANNEL));

    // Opens the three objects; true when the channel is ready.
    bool open();
    bool isReady() const { return m_memory && m_request && m_reply; }

    // Block layout: 32-bit little-endian length, then the bytes (with the NUL).
    void send(const std::string& text) override;
    void poll() override;
    void pollServer() override { }
    // Polled only while the log goes to the debugger, which the engine sees.
    bool movesWithTime() override { return false; }
    // At the end: waits for each outstanding reply (up to `milliseconds`
    // each) so that queued messages, "EXIT" last, still reach the debugger.
    void drain(uint32_t milliseconds);
    ROLE role() const { return m_role; }

protected:
    // A request or a reply arrived; the engine's end does nothing with either.
    virtual void onRequest(const uint8_t* data, size_t length) { (void)data, (void)length; }
    virtual void onReply(const uint8_t* data, size_t length) { (void)data, (void)length; }

private:
    // Reads the block (length, then the bytes) and hands it to onReply.
    void readReply();

    void write(const std::string& message);
    // Sends the oldest queued message, or first the line that says how many
    // were dropped.
    void sendQueued();

    ROLE m_role = ROLE_CLIENT;
    host::IInterProcess& m_interProcess;
    std::string m_base;
    std::unique_ptr<host::ISharedMemory> m_memory;
    std::unique_ptr<host::INamedEvent> m_request;
    std::unique_ptr<host::INamedEvent> m_reply;
    std::deque<std::string> m_queue;
    size_t m_queuedBytes = 0;
    size_t m_dropped = 0; // since the last message that went out
    bool m_awaitingReply = false;
};

} // namespace velnora
