/*
 * Wraps one host network stream for a client connection. connect replaces any earlier stream, and
 * state maps the stream's state, copying its error on failure. Queued byte strings leave in order
 * through flush, which keeps its offset into the front string across calls so a partial send
 * resumes. The boolean results are true on failure.
 */
#include "net/client_socket.h"

namespace velnora {

CClientSocket::CClientSocket(host::INetwork& network)
    : m_network(network)
{
}

CClientSocket::~CClientSocket() = default;

bool CClientSocket::connect(const std::string& host, uint16_t port, bool tls)
{
    // Drops the old stream and any unsent bytes first.
    close();
    m_host = host;
    m_port = port;
    m_tls = tls;
    m_error = {};
    host::CConnectOptions options;
    options.tls = tls;
    options.serverName = host;
    m_stream = m_network.connect(host, port, options, m_error);
    // True means the connect failed at once, with m_error filled by the network.
    return m_stream == nullptr;
}

void CClientSocket::close()
{
    m_stream.reset();
    m_out.clear();
    m_sent = 0;
}

CClientSocket::STATE CClientSocket::state()
{
    if (!m_stream)
        return STATE_FAILED;
    switch (m_stream->state()) {
    case host::STREAM_STATE::CONNECTING:
        return STATE_CONNECTING;
    case host::STREAM_STATE::CONNECTED:
        return STATE_CONNECTED;
    case host::STREAM_STATE::FAILED:
        break;
    }
    m_error = m_stream->error();
    return STATE_FAILED;
}

void CClientSocket::queue(std::string bytes)
{
    if (!bytes.empty())
        m_out.push_back(std::move(bytes));
}

bool CClientSocket::flush()
{
    if (!m_stream)
        return true;
    while (!m_out.empty()) {
        const std::string& front = m_out.front();
        std::optional<size_t> sent = m_stream->send(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(front.data()) + m_sent, front.size() - m_sent));
        if (!sent) {
            m_error = m_stream->error();
            return true;
        }
        // A zero-byte send means the stream takes nothing more for now; the rest stays queued.
        // Example: for a 10-byte front string that takes 4 bytes, the next send starts at byte 4.
        if (*sent == 0)
            return false;
        m_sent += *sent;
        if (m_sent == front.size()) {
            m_out.pop_front();
            m_sent = 0;
        }
    }
    return false;
}

host::CReceived CClientSocket::receive(std::span<uint8_t> buffer)
{
    if (!m_stream) {
        host::CReceived failed;
        failed.failed = true;
        return failed;
    }
    host::CReceived received = m_stream->receive(buffer);
    if (received.failed)
        m_error = m_stream->error();
    return received;
}

bool CClientSocket::wait(uint32_t milliseconds)
{
    // Without a stream this returns true at once, so a caller's wait loop does not block.
    return !m_stream || m_stream->wait(milliseconds);
}

} // namespace velnora
