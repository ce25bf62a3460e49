/*
 * Implements the host's TCP streams and listeners over non-blocking POSIX sockets, with optional
 * client-side TLS through OpenSSL. CNetwork::connect resolves the host, and a CStream then tries
 * each address in turn. Each later state() poll moves the connection on, first through TCP
 * completion, then through TLS set-up and the handshake. send and receive never block: they report
 * no progress as zero bytes and keep failures in the stream's error. CNetwork::listen opens one or
 * two listening sockets, which a CListener polls in turn, and each accepted socket becomes a
 * CStream that is already connected.
 */
#include "os/network.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "os/openssl_library.h"

namespace velnora::os {

// Owns the client SSL_CTX from which every TLS stream of this CNetwork is made; it is freed with
// the CNetwork.
struct CNetwork::CTls {
    SSL_CTX* context = nullptr;
    ~CTls()
    {
        if (context)
            SSL_CTX_free(context);
    }
};

namespace {

// Detail values of the socket's second error number.
constexpr int32_t DETAIL_CONNECT = 1;
// DETAIL_CONNECT marks an errno from the connect stage and DETAIL_TLS a TLS failure; a certificate
// failure in the handshake puts its X509 verify code in the same field instead.
constexpr int32_t DETAIL_TLS = 2;

void setNoDelay(int fd)
{
    // Turns off Nagle's algorithm so that small writes go out at once.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

struct CAddress {
    sockaddr_storage address {};
    socklen_t length = 0;
    int family = 0;
};

// One connection in either role. m_state moves from CONNECTING to CONNECTED or FAILED and never
// back, and the details of a failure stay in m_error.
class CStream final : public host::IStream {
public:
    // A connection being made to `addresses` in turn.
    CStream(std::vector<CAddress> addresses, SSL_CTX* tls, std::string serverName)
        : m_addresses(std::move(addresses))
        , m_tlsContext(tls)
        , m_serverName(std::move(serverName))
    {
        // The first connect starts at construction; when every address fails at once, the stream
        // is already FAILED.
        startNext();
    }
    // An accepted connection.
    explicit CStream(int fd)
        : m_fd(fd)
        , m_state(host::STREAM_STATE::CONNECTED)
    {
    }
    ~CStream() override
    {
        if (m_ssl)
            SSL_free(m_ssl);
        if (m_fd >= 0)
            close(m_fd);
    }
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    host::STREAM_STATE state() override
    {
        // Only a connecting stream has work to do; a poll with zero timeout checks whether the
        // non-blocking connect has finished, without waiting.
        if (m_state != host::STREAM_STATE::CONNECTING)
            return m_state;
        if (!m_tcpUp) {
            pollfd entry { m_fd, POLLOUT, 0 };
            if (::poll(&entry, 1, 0) <= 0)
                return m_state;
            int code = 0;
            socklen_t length = sizeof code;
            // SO_ERROR gives the outcome of the finished connect; a nonzero code moves on to the
            // next address, and that code stays as the error when no address is left.
            getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &code, &length);
            if (code != 0) {
                m_error = { code, DETAIL_CONNECT, std::strerror(code) };
                startNext();
                return m_state;
            }
            m_tcpUp = true;
            if (!m_tlsContext) {
                m_state = host::STREAM_STATE::CONNECTED;
                return m_state;
            }
            // Once TCP is up, later polls go straight to the handshake, which SSL_connect resumes
            // where it stopped.
            if (startTls())
                return fail(0, DETAIL_TLS, "TLS set-up failed");
        }
        return handshake();
    }

    std::optional<size_t> send(std::span<const uint8_t> bytes) override
    {
        if (m_state != host::STREAM_STATE::CONNECTED)
            return m_state == host::STREAM_STATE::FAILED ? std::nullopt : std::optional<size_t>(0);
        if (bytes.empty())
            return 0;
        if (m_ssl) {
            size_t written = 0;
            if (SSL_write_ex(m_ssl, bytes.data(), bytes.size(), &written) == 1)
                return written;
            // A write that would block returns zero and the caller retries; the context's
            // moving-buffer mode lets that retry come from a different address.
            const int reason = SSL_get_error(m_ssl, 0);
            if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE)
                return 0;
            fail(errno, DETAIL_TLS, tlsReason());
            return std::nullopt;
        }
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
        const ssize_t written = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written >= 0)
            return static_cast<size_t>(written);
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        fail(errno, 0, std::strerror(errno));
        return std::nullopt;
    }

    host::CReceived receive(std::span<uint8_t> buffer) override
    {
        host::CReceived result;
        if (m_state == host::STREAM_STATE::FAILED) {
            result.failed = true;
            return result;
        }
        // A result with no length and neither flag set means there is nothing to read yet.
        if (m_state != host::STREAM_STATE::CONNECTED || buffer.empty())
            return result;
        if (m_ssl) {
            size_t read = 0;
            if (SSL_read_ex(m_ssl, buffer.data(), buffer.size(), &read) == 1) {
                result.length = read;
                return result;
            }
            const int reason = SSL_get_error(m_ssl, 0);
            if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE)
                return result;
            // ZERO_RETURN is the peer's TLS close notify, a clean end rather than a failure.
            if (reason == SSL_ERROR_ZERO_RETURN) {
                result.closed = true;
                return result;
            }
            fail(errno, DETAIL_TLS, tlsReason());
            result.failed = true;
            return result;
        }
        // A recv of zero is an orderly close, while EAGAIN, EWOULDBLOCK and EINTR mean no data
        // yet.
        const ssize_t read = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        if (read > 0)
            result.length = static_cast<size_t>(read);
        else if (read == 0)
            result.closed = true;
        else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            fail(errno, 0, std::strerror(errno));
            result.failed = true;
        }
        return result;
    }

    bool wait(uint32_t milliseconds) override
    {
        if (m_fd < 0 || m_state == host::STREAM_STATE::FAILED)
            return true;
        // Bytes already decrypted inside OpenSSL will not show on the socket, so they count as
        // ready without polling.
        if (m_ssl && SSL_pending(m_ssl) > 0)
            return true;
        short events = POLLIN;
        // While TCP is connecting, or while the handshake wants to write, readiness means
        // writability; otherwise the wait is for input.
        if (m_state == host::STREAM_STATE::CONNECTING && (!m_tcpUp || m_wantWrite))
            events = POLLOUT;
        pollfd entry { m_fd, events, 0 };
        int result;
        do
            result = ::poll(&entry, 1, static_cast<int>(milliseconds));
        while (result < 0 && errno == EINTR);
        return result > 0;
    }

    host::CSocketError error() const override { return m_error; }

private:
    void startNext()
    {
        // The previous attempt's socket is closed before the next address is tried.
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
        while (m_next < m_addresses.size()) {
            const CAddress& target = m_addresses[m_next++];
            m_fd = socket(target.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
            if (m_fd < 0) {
                m_error = { errno, DETAIL_CONNECT, std::strerror(errno) };
                continue;
            }
            setNoDelay(m_fd);
            // EINPROGRESS is the normal answer of a non-blocking connect, and state() learns the
            // outcome later.
            if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&target.address), target.length) == 0
                || errno == EINPROGRESS)
                return;
            m_error = { errno, DETAIL_CONNECT, std::strerror(errno) };
            close(m_fd);
            m_fd = -1;
        }
        m_state = host::STREAM_STATE::FAILED;
    }

    // True on failure.
    bool startTls()
    {
        m_ssl = SSL_new(m_tlsContext);
        if (!m_ssl || SSL_set_fd(m_ssl, m_fd) != 1)
            return true;
        // an address literal is checked against the certificate's IP names
        unsigned char literal[sizeof(in6_addr)];
        // The buffer is sized for an IPv6 address, the larger of the two; a literal gets no SNI
        // name, since IP literals are not allowed as the TLS server name.
        if (inet_pton(AF_INET, m_serverName.c_str(), literal) == 1
            || inet_pton(AF_INET6, m_serverName.c_str(), literal) == 1)
            return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), m_serverName.c_str()) != 1;
        // Host names get SNI and a certificate name check; NO_PARTIAL_WILDCARDS rejects a wildcard
        // that is only part of a label, while a whole-label "*" still matches.
        SSL_set_tlsext_host_name(m_ssl, m_serverName.c_str());
        SSL_set_hostflags(m_ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        return SSL_set1_host(m_ssl, m_serverName.c_str()) != 1;
    }

    host::STREAM_STATE handshake()
    {
        // Old entries on the thread's OpenSSL error queue are cleared so that tlsReason reports
        // this handshake's own error.
        ERR_clear_error();
        const int result = SSL_connect(m_ssl);
        if (result == 1) {
            m_state = host::STREAM_STATE::CONNECTED;
            return m_state;
        }
        const int reason = SSL_get_error(m_ssl, result);
        // Remembered so that wait() polls for writability while the handshake is blocked on
        // sending.
        m_wantWrite = reason == SSL_ERROR_WANT_WRITE;
        if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE)
            return m_state;
        // A certificate failure is reported with its X509 verify code as the detail, so an expired
        // certificate shows as such rather than as a generic TLS error.
        const long verify = SSL_get_verify_result(m_ssl);
        if (verify != X509_V_OK)
            return fail(0, static_cast<int32_t>(verify), X509_verify_cert_error_string(verify));
        return fail(errno, DETAIL_TLS, tlsReason());
    }

    static std::string tlsReason()
    {
        // Only the oldest queued OpenSSL error is reported; an empty queue gives a generic
        // message.
        const unsigned long code = ERR_get_error();
        if (code == 0)
            return "TLS connection failed";
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        return text;
    }

    host::STREAM_STATE fail(int32_t code, int32_t detail, std::string text)
    {
        m_error = { code, detail, std::move(text) };
        m_state = host::STREAM_STATE::FAILED;
        return m_state;
    }

    std::vector<CAddress> m_addresses;
    // The index of the next address that startNext will try.
    size_t m_next = 0;
    int m_fd = -1;
    host::STREAM_STATE m_state = host::STREAM_STATE::CONNECTING;
    // m_tcpUp separates the two connecting stages: TCP connect pending, then TLS handshake
    // pending.
    bool m_tcpUp = false;
    bool m_wantWrite = false;
    // Borrowed from the CNetwork's CTls; null for a plain stream.
    SSL_CTX* m_tlsContext = nullptr;
    SSL* m_ssl = nullptr;
    std::string m_serverName;
    host::CSocketError m_error;
};

class CListener final : public host::IListener {
public:
    CListener(std::vector<int> fds, uint16_t port)
        : m_fds(std::move(fds))
        , m_port(port)
    {
    }
    ~CListener() override
    {
        for (int fd : m_fds)
            close(fd);
    }
    CListener(const CListener&) = delete;
    CListener& operator=(const CListener&) = delete;

    std::unique_ptr<host::IStream> accept(std::string& peer) override
    {
        for (size_t i = 0; i < m_fds.size(); ++i) {
            // take turns, so one busy address does not starve the other
            const int listener = m_fds[(m_turn + i) % m_fds.size()];
            sockaddr_storage address {};
            socklen_t length = sizeof address;
            const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&address), &length,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
            // A listener with nothing pending, or with any other accept error, is skipped; null
            // comes back when none of them had a connection.
            if (fd < 0)
                continue;
            m_turn = (m_turn + i + 1) % m_fds.size();
            setNoDelay(fd);
            char host[NI_MAXHOST] = "";
            // NI_NUMERICHOST gives the peer address as text without a name lookup.
            getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
            peer = host;
            return std::make_unique<CStream>(fd);
        }
        return nullptr;
    }

    uint16_t port() const override { return m_port; }

private:
    std::vector<int> m_fds;
    uint16_t m_port;
    size_t m_turn = 0;
};

// A bound, listening, non-blocking socket; -1 with `error` set on failure.
int openListener(const std::string& address, int family, uint16_t port, bool dualStack, host::CSocketError& error)
{
    addrinfo hints {};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    // Only numeric addresses are accepted; an empty address with AI_PASSIVE means the family's
    // wildcard address.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | (address.empty() ? AI_PASSIVE : 0);
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = getaddrinfo(address.empty() ? nullptr : address.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0) {
        // A resolution failure keeps the getaddrinfo code as the detail, with no errno.
        error = { 0, resolved, gai_strerror(resolved) };
        return -1;
    }
    int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    // failWith closes the socket and frees the address list on every error path after resolution.
    const auto failWith = [&](int code) {
        error = { code, 0, std::strerror(code) };
        if (fd >= 0)
            close(fd);
        freeaddrinfo(found);
        return -1;
    };
    if (fd < 0)
        return failWith(errno);
    const int on = 1;
    const int off = 0;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const linger noLinger { 0, 0 };
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    setNoDelay(fd);
    // On IPv6, V6ONLY off lets one socket also accept IPv4 clients as mapped addresses; otherwise
    // the socket is IPv6 only.
    if (found->ai_family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, dualStack ? &off : &on, sizeof on);
    // 128 is the backlog of pending connections.
    if (bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 128) != 0)
        return failWith(errno);
    freeaddrinfo(found);
    return fd;
}

uint16_t boundPort(int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    // The port sits at a different place for each family, so the stored family picks the cast.
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

} // namespace

CNetwork::CNetwork() = default;
CNetwork::~CNetwork() = default;

std::unique_ptr<host::IStream> CNetwork::connect(const std::string& host, uint16_t port,
                                                 const host::CConnectOptions& options, host::CSocketError& error)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_ADDRCONFIG drops the families the machine has no address for, so a host without IPv6 gets
    // no IPv6 attempts.
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // An empty host fails as EAI_NONAME without a lookup, and EAI_SYSTEM carries its cause in
    // errno.
    const int resolved = host.empty() ? EAI_NONAME : getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0) {
        error = { resolved == EAI_SYSTEM ? errno : 0, resolved, gai_strerror(resolved) };
        return nullptr;
    }
    std::vector<CAddress> addresses;
    for (addrinfo* entry = found; entry; entry = entry->ai_next) {
        CAddress address;
        // Each address is copied out before freeaddrinfo releases the list, and the stream tries
        // them in resolver order.
        std::memcpy(&address.address, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        address.family = entry->ai_family;
        addresses.push_back(address);
    }
    freeaddrinfo(found);
    SSL_CTX* context = nullptr;
    if (options.tls) {
        if (!m_tls) {
            auto tls = std::make_unique<CTls>();
            std::string unavailable;
            // openTls returns false on success, so the context is made only when the library is
            // available; either failure leaves context null.
            if (!openTls(unavailable))
                tls->context = SSL_CTX_new(TLS_client_method());
            if (!tls->context) {
                error = { 0, DETAIL_TLS, "TLS is not available" };
                return nullptr;
            }
            // Peers are verified against the system's default trust store, and TLS versions older
            // than 1.2 are refused.
            SSL_CTX_set_min_proto_version(tls->context, TLS1_2_VERSION);
            SSL_CTX_set_verify(tls->context, SSL_VERIFY_PEER, nullptr);
            SSL_CTX_set_default_verify_paths(tls->context);
            // a write that would block is retried with what is left, from wherever it now lies
            SSL_CTX_set_mode(tls->context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
#ifdef SSL_OP_IGNORE_UNEXPECTED_EOF
            // a server that just closes ends a close-delimited body
            SSL_CTX_set_options(tls->context, SSL_OP_IGNORE_UNEXPECTED_EOF);
#endif
            // Stored only once fully set up, so a failure leaves m_tls empty and the next TLS
            // connect tries again.
            m_tls = std::move(tls);
        }
        context = m_tls->context;
    }
    // a refused connection is the stream's failure, seen when it is polled
    return std::make_unique<CStream>(std::move(addresses), context, options.serverName);
}

std::unique_ptr<host::IListener> CNetwork::listen(const std::string& address, uint16_t port,
                                                  host::CSocketError& error)
{
    std::vector<int> fds;
    if (address.empty()) {
        // loopback only: both families on one port
        const int v4 = openListener("127.0.0.1", AF_INET, port, false, error);
        if (v4 < 0)
            return nullptr;
        fds.push_back(v4);
        host::CSocketError ignored;
        // a machine without IPv6 still serves on 127.0.0.1
        const int v6 = openListener("::1", AF_INET6, boundPort(v4), false, ignored);
        if (v6 >= 0)
            fds.push_back(v6);
    } else if (address == "*") {
        // "*" tries a dual-stack IPv6 wildcard first and falls back to IPv4 only; the second error
        // overwrites the first.
        int fd = openListener("", AF_INET6, port, true, error);
        if (fd < 0)
            fd = openListener("", AF_INET, port, false, error);
        if (fd < 0)
            return nullptr;
        fds.push_back(fd);
    } else {
        const int fd = openListener(address, AF_UNSPEC, port, false, error);
        if (fd < 0)
            return nullptr;
        fds.push_back(fd);
    }
    // The reported port is read from the socket, so a request for port 0 reports the one the
    // system picked.
    const uint16_t bound = boundPort(fds.front());
    return std::make_unique<CListener>(std::move(fds), bound);
}

} // namespace velnora::os
