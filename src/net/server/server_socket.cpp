/*
 * Runs a non-blocking server loop, one pass per poll() call. poll() first serves the existing
 * connections and removes those serve() rejects, then accepts new ones and serves each at once.
 * serve() sends queued output, lets the actor resume and reads while it can take more. It then
 * sends again and decides from the stall, close, end-of-input and idle state whether the
 * connection stays.
 */
#include "net/server/server_socket.h"

#include <chrono>

namespace velnora {

namespace {

constexpr size_t READ_BUFFER = 64 * 1024;
// What one connection may read per poll, so one busy client cannot hold the frame.
constexpr size_t READ_PER_POLL = 1024 * 1024;

int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

CServerSocket::CServerSocket(host::INetwork& network, std::shared_ptr<CActorFactory> factory, CLimits limits,
                             CLOCK clock)
    : m_network(network)
    , m_factory(std::move(factory))
    , m_limits(limits)
    , m_clock(clock ? std::move(clock) : CLOCK(steadyMilliseconds))
{
}

bool CServerSocket::start(uint16_t port, const std::string& address)
{
    m_listener = m_network.listen(address, port, m_error);
    m_errorCode = m_listener ? ERROR_NONE : ERROR_LISTEN;
    return m_listener == nullptr;
}

bool CServerSocket::flush(CConnection& connection, int64_t now)
{
    CActor& actor = *connection.actor;
    while (actor.queuedBytes() > 0) {
        const std::string_view next = actor.nextOutput();
        std::optional<size_t> written = connection.stream->send(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(next.data()), next.size()));
        if (!written)
            return false;
        // A zero-byte write means the socket would block. stalledSince keeps the time of the first
        // such write, and any progress clears it.
        if (*written == 0) {
            if (connection.stalledSince < 0)
                connection.stalledSince = now;
            return true;
        }
        actor.sent(*written);
        connection.lastActivity = now;
        connection.stalledSince = -1;
    }
    connection.stalledSince = -1;
    return true;
}

bool CServerSocket::serve(CConnection& connection, std::vector<char>& buffer, int64_t now, size_t othersInput)
{
    CActor& actor = *connection.actor;
    if (!flush(connection, now))
        return false;
    // Flushing first may bring the output under budget, so held-back requests are answered before
    // more is read.
    if (!actor.outputFull())
        actor.resume();
    size_t taken = 0;
    while (!connection.inputEnded && !actor.isClosed() && !actor.outputFull() && taken < READ_PER_POLL) {
        host::CReceived received = connection.stream->receive(
            std::span<uint8_t>(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size()));
        if (received.failed)
            return false;
        if (received.closed) {
            connection.inputEnded = true;
            break;
        }
        if (received.length == 0)
            break;
        taken += received.length;
        connection.lastActivity = now;
        actor.receive(buffer.data(), received.length);
        // For example, with 30 MiB held by the others and 3 MiB in this actor, 33 MiB passes the
        // default 32 MiB total and this connection is dropped.
        if (othersInput + actor.bufferedInput() > m_limits.inputTotal)
            return false;
    }
    if (!flush(connection, now))
        return false;
    if (actor.queuedBytes() > 0)
        return connection.stalledSince < 0 || now - connection.stalledSince < m_limits.sendMilliseconds;
    // A closed actor goes only once its output is sent. A client that finished sending with a
    // partial request still buffered stays until the idle limit.
    if (actor.isClosed() || (connection.inputEnded && actor.bufferedInput() == 0))
        return false;
    return now - connection.lastActivity < m_limits.idleMilliseconds;
}

int CServerSocket::displaceable() const
{
    int oldest = -1;
    for (size_t i = 0; i < m_actors.size(); ++i) {
        const CConnection& connection = m_actors[i];
        if (connection.actor->queuedBytes() > 0)
            continue;
        // Only connections with nothing left to send are candidates. On equal activity the earlier
        // one is kept as the choice.
        if (oldest < 0 || connection.lastActivity < m_actors[static_cast<size_t>(oldest)].lastActivity)
            oldest = static_cast<int>(i);
    }
    return oldest;
}

void CServerSocket::poll()
{
    if (!m_listener)
        return;
    const int64_t now = m_clock();
    std::vector<char> buffer(READ_BUFFER);
    size_t held = 0;
    for (const CConnection& connection : m_actors)
        held += connection.actor->bufferedInput();
    std::erase_if(m_actors, [&](CConnection& connection) {
        // held sums the buffered input of the kept connections, so each serve() sees only the
        // others' part. A dropped connection's part leaves the total.
        const size_t others = held - connection.actor->bufferedInput();
        const bool keep = serve(connection, buffer, now, others);
        held = others + (keep ? connection.actor->bufferedInput() : 0);
        return !keep;
    });
    // a flood of connections displacing each other still ends within the poll
    for (size_t accepted = 0; accepted < MAX_ACTORS; ++accepted) {
        int victim = -1;
        if (m_actors.size() >= MAX_ACTORS && (victim = displaceable()) < 0)
            break;
        std::string peer;
        std::unique_ptr<host::IStream> stream = m_listener->accept(peer);
        if (!stream)
            break;
        std::unique_ptr<CActor> actor = m_factory->create(peer);
        if (!actor)
            continue;
        // The victim is removed only once the new actor exists, so a refused connection displaces
        // no one.
        if (victim >= 0) {
            held -= m_actors[static_cast<size_t>(victim)].actor->bufferedInput();
            m_actors.erase(m_actors.begin() + victim);
        }
        CConnection connection { std::move(stream), std::move(actor), now };
        // a request that came with the connection is answered this frame
        if (serve(connection, buffer, now, held)) {
            held += connection.actor->bufferedInput();
            m_actors.push_back(std::move(connection));
        }
    }
}

} // namespace velnora
