#pragma once
// [X] non-blocking TCP clients over getaddrinfo (IPv4 and IPv6, each address tried in turn)
// [X] TLS through OpenSSL: system trust store (SSL_CERT_FILE / SSL_CERT_DIR honoured),
//     certificate and host-name verification, SNI
// [X] listening sockets: loopback only by default, no-delay, address reuse, backlog 128
#include "host/network.h"

namespace velnora::os {

class CNetwork : public host::INetwork {
public:
    CNetwork();
    ~CNetwork() override;
    CNetwork(const CNetwork&) = delete;
    CNetwork& operator=(const CNetwork&) = delete;

    std::unique_ptr<host::IStream> connect(const std::string& host, uint16_t port,
                                           const host::CConnectOptions& options, host::CSocketError& error) override;
    std::unique_ptr<host::IListener> listen(const std::string& address, uint16_t port,
                                            host::CSocketError& error) override;

private:
    struct CTls;
    std::unique_ptr<CTls> m_tls; // made on the first https connection
};

} // namespace velnora::os
