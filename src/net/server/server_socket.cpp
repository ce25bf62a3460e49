#include "net/server/server_socket.h"

namespace velnora {

namespace {

constexpr size_t READ_BUFFER = 64 * 1024;
// What one connection may read per poll, so one busy client cannot hold the frame.
constexpr size_t READ_PER_POLL = 1024 * 1024;

} // namespace

CServerSocket::CServerSocket(host::INetwork& network, std::shared_ptr<CActorFactory> factory)
    : m_network(network)
    , m_factory(std::move(factory))
{
}

bool CServerSocket::start(uint16_t port, const std::string& address)
{
    m_listener = m_network.listen(address, port, m_error);
    m_errorCode = m_listener ? ERROR_NONE : ERROR_LISTEN;
    return m_listener == nullptr;
}

bool CServerSocket::serve(CConnection& connection, std::vector<char>& buffer)
{
    host::IStream& stream = *connection.stream;
    CActor& actor = *connection.actor;
    size_t taken = 0;
    while (!actor.isClosed() && taken < READ_PER_POLL) {
        host::CReceived received
            = stream.receive(std::span<uint8_t>(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size()));
        if (received.failed || received.closed)
            return false;
        if (received.length == 0)
            break;
        taken += received.length;
        actor.receive(buffer.data(), received.length);
    }
    auto& out = actor.output();
    while (!out.empty()) {
        const std::string& front = out.front();
        size_t& sent = actor.sentOfFirst();
        std::optional<size_t> written = stream.send(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(front.data()) + sent, front.size() - sent));
        if (!written)
            return false;
        if (*written == 0)
            return true;
        sent += *written;
        if (sent == front.size()) {
            out.pop_front();
            sent = 0;
        }
    }
    return !actor.isClosed();
}

void CServerSocket::poll()
{
    if (!m_listener)
        return;
    std::vector<char> buffer(READ_BUFFER);
    std::erase_if(m_actors, [&](CConnection& connection) { return !serve(connection, buffer); });
    while (m_actors.size() < MAX_ACTORS) {
        std::string peer;
        std::unique_ptr<host::IStream> stream = m_listener->accept(peer);
        if (!stream)
            break;
        std::unique_ptr<CActor> actor = m_factory->create(peer);
        if (!actor)
            continue;
        CConnection connection { std::move(stream), std::move(actor) };
        // a request that came with the connection is answered this frame
        if (serve(connection, buffer))
            m_actors.push_back(std::move(connection));
    }
}

} // namespace velnora
