#pragma once
// A listening socket and its connected actors, polled once per frame without
// waiting: closed, idle and stalled actors go; new connections are taken
// while fewer than 64 are open, and when all are taken a new one displaces
// the connection idle the longest (later ones wait in the backlog); each
// actor gets what arrived for it and sends what it queued. A connection is
// not read while its actor's output is over budget, and the bytes of
// requests not yet complete count against one total over all connections.
#include "host/network.h"
#include "net/server/actor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velnora {

struct CServerLimits {
    // A connection with nothing to send that received nothing for this long is closed.
    int64_t idleMilliseconds = 30000;
    // A connection whose client took none of its output for this long is dropped.
    int64_t sendMilliseconds = 10000;
    // Bytes of requests not yet complete over all connections; the one
    // that goes past it is dropped.
    size_t inputTotal = 32 * 1024 * 1024;
};

class CServerSocket {
public:
    static constexpr size_t MAX_ACTORS = 64;
    enum ERROR_CODE { ERROR_NONE = 0, ERROR_LISTEN = 1 };

    using CLimits = CServerLimits;
    // Milliseconds of a monotonic clock.
    using CLOCK = std::function<int64_t()>;

    // Without `clock` the steady clock of the standard library.
    CServerSocket(host::INetwork& network, std::shared_ptr<CActorFactory> factory, CLimits limits = {},
                  CLOCK clock = {});
    // Listens on `address` ("" = loopback); true on failure (error() tells).
    [[nodiscard]] bool start(uint16_t port, const std::string& address = {});
    void poll();

    bool isListening() const { return m_listener != nullptr; }
    uint16_t port() const { return m_listener ? m_listener->port() : 0; }
    size_t actorCount() const { return m_actors.size(); }
    // The internal code and the socket error.
    int32_t errorCode() const { return m_errorCode; }
    const host::CSocketError& error() const { return m_error; }

private:
    struct CConnection {
        std::unique_ptr<host::IStream> stream;
        std::unique_ptr<CActor> actor;
        int64_t lastActivity = 0;
        int64_t stalledSince = -1; // since when output waits without progress
        bool inputEnded = false;   // the client finished sending
    };
    // False when the connection is to go.
    // `othersInput` is what the other connections hold of requests not yet complete.
    bool serve(CConnection& connection, std::vector<char>& buffer, int64_t now, size_t othersInput);
    // False when the stream failed.
    bool flush(CConnection& connection, int64_t now);
    // The open connection to give way to a new one, or -1.
    int displaceable() const;

    host::INetwork& m_network;
    std::shared_ptr<CActorFactory> m_factory;
    CLimits m_limits;
    CLOCK m_clock;
    std::unique_ptr<host::IListener> m_listener;
    std::vector<CConnection> m_actors;
    int32_t m_errorCode = ERROR_NONE;
    host::CSocketError m_error;
};

} // namespace velnora
