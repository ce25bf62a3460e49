#pragma once
// A listening socket and its connected actors, polled once per frame without
// waiting: closed actors go, one new connection is taken while fewer than 64
// are open (later ones wait in the backlog), each actor gets what arrived for
// it and sends what it queued.
#include "host/network.h"
#include "net/server/actor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velnora {

class CServerSocket {
public:
    static constexpr size_t MAX_ACTORS = 64;
    enum ERROR_CODE { ERROR_NONE = 0, ERROR_LISTEN = 1 };

    CServerSocket(host::INetwork& network, std::shared_ptr<CActorFactory> factory);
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
    };
    // False when the connection ended.
    bool serve(CConnection& connection, std::vector<char>& buffer);

    host::INetwork& m_network;
    std::shared_ptr<CActorFactory> m_factory;
    std::unique_ptr<host::IListener> m_listener;
    std::vector<CConnection> m_actors;
    int32_t m_errorCode = ERROR_NONE;
    host::CSocketError m_error;
};

} // namespace velnora
