#pragma once
// Non-blocking TCP streams (plain or TLS) and listening sockets. Nothing here
// waits unless asked to: the engine polls once per frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace velnora::host {

// The two numbers a failure is reported with: the system's error number and
// a detail value (the resolver's code, the TLS verification result, ...).
struct CSocketError {
    int32_t code = 0;
    int32_t detail = 0;
    std::string text; // a short reason, for TLS the verification failure
};

enum class STREAM_STATE { CONNECTING, CONNECTED, FAILED };

struct CReceived {
    size_t length = 0;
    bool closed = false; // the peer ended the stream in order
    bool failed = false;
};

class IStream {
public:
    virtual ~IStream() = default;
    // Advances the connection (and the TLS handshake) without waiting.
    virtual STREAM_STATE state() = 0;
    // The bytes taken (possibly fewer, possibly 0); nullopt on failure.
    virtual std::optional<size_t> send(std::span<const uint8_t> bytes) = 0;
    // What is there now; length 0 without `closed` means "nothing yet".
    virtual CReceived receive(std::span<uint8_t> buffer) = 0;
    // Waits up to `milliseconds` for the stream to become readable (or
    // writable while connecting); true when it did.
    virtual bool wait(uint32_t milliseconds) = 0;
    virtual CSocketError error() const = 0;
};

struct CConnectOptions {
    bool tls = false;
    // The name the certificate must carry (the URL's host).
    std::string serverName;
};

class IListener {
public:
    virtual ~IListener() = default;
    // A waiting connection and its peer's numeric address; null when none.
    virtual std::unique_ptr<IStream> accept(std::string& peer) = 0;
    // The port actually bound (useful with port 0).
    virtual uint16_t port() const = 0;
};

class INetwork {
public:
    virtual ~INetwork() = default;
    // Resolves `host` (IPv4 and IPv6) and starts connecting; null with
    // `error` filled when the name does not resolve or no socket opens.
    virtual std::unique_ptr<IStream> connect(const std::string& host, uint16_t port, const CConnectOptions& options,
                                             CSocketError& error) = 0;
    // Listens on `address` ("" = both loopback addresses, "*" = every local
    // address); null with `error` filled on failure.
    virtual std::unique_ptr<IListener> listen(const std::string& address, uint16_t port, CSocketError& error) = 0;
};

} // namespace velnora::host
