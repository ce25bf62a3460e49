#pragma once
// A non-blocking TCP client (plain or TLS) with a queue of outgoing bytes and
// the two error numbers its failures are reported with.
#include "host/network.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>

namespace velnora {

class CClientSocket {
public:
    enum STATE { STATE_CONNECTING, STATE_CONNECTED, STATE_FAILED };

    explicit CClientSocket(host::INetwork& network);
    virtual ~CClientSocket();
    CClientSocket(const CClientSocket&) = delete;
    CClientSocket& operator=(const CClientSocket&) = delete;

    // Resolves the host and starts connecting, dropping any earlier
    // connection; true on failure (the name does not resolve).
    [[nodiscard]] bool connect(const std::string& host, uint16_t port, bool tls);
    void close();
    bool isOpen() const { return m_stream != nullptr; }
    // Advances the connection without waiting.
    STATE state();
    void queue(std::string bytes);
    bool hasQueued() const { return !m_out.empty(); }
    // Sends what the socket takes now; true on failure.
    [[nodiscard]] bool flush();
    host::CReceived receive(std::span<uint8_t> buffer);
    // Waits up to `milliseconds` for something to do; true when there is.
    bool wait(uint32_t milliseconds);

    const std::string& host() const { return m_host; }
    uint16_t port() const { return m_port; }
    bool isTls() const { return m_tls; }
    // The system's error number and a detail value, and a reason.
    int32_t errorCode() const { return m_error.code; }
    int32_t errorDetail() const { return m_error.detail; }
    const std::string& errorText() const { return m_error.text; }

protected:
    void setError(const host::CSocketError& error) { m_error = error; }

private:
    host::INetwork& m_network;
    std::unique_ptr<host::IStream> m_stream;
    std::string m_host;
    uint16_t m_port = 0;
    bool m_tls = false;
    std::deque<std::string> m_out;
    size_t m_sent = 0; // of the first queued buffer
    host::CSocketError m_error;
};

} // namespace velnora
