/*
 * Drives one HTTP request at a time over the inherited client socket. get() or post() validate
 * headers and URL in start(); open() reuses or opens a connection, and sendRequest() queues the
 * request with a fresh CHttpResponse whose sink is sinkBody(). poll() sends queued bytes, reads in
 * a bounded loop, feeds the parser and calls redirect() once a head arrives. Each finished request
 * goes through end(), which commits a file download, records the result and closes the connection
 * unless it can be kept. State spanning redirects (start origin, redirect count, POST body) lives
 * in members, while per-request counters are reset in sendRequest().
 */
#include "net/http_socket.h"

#include "fs/file_system.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace velnora {

namespace {

constexpr size_t READ_BUFFER = 64 * 1024;
// Bytes taken per poll, so one poll never holds the frame for long.
constexpr size_t READ_PER_POLL = 8 * 1024 * 1024;

// NUL counts as a break too; the explicit length keeps the embedded zero in the view.
bool hasLineBreak(const std::string& text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Credentials the script meant for the server it named, not for whoever
// that server redirects to.
bool isCredential(const std::string& name)
{
    const std::string key = lower(name);
    return key == "authorization" || key == "cookie" || key == "proxy-authorization";
}

// "scheme://host:port" of a URL, for telling servers apart.
std::string originOf(const CUrl& url)
{
    return (url.isHttps() ? "https://" : "http://") + lower(url.host()) + ":" + std::to_string(url.port());
}

// A URI scheme ("http" of "http://..."), empty when the text does not start with one.
std::string schemeOf(std::string_view text)
{
    size_t at = 0;
    while (at < text.size()
           && (std::isalpha(static_cast<unsigned char>(text[at]))
               || (at > 0 && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '+' || text[at] == '-'
                              || text[at] == '.'))))
        ++at;
    return at > 0 && at < text.size() && text[at] == ':' ? lower(text.substr(0, at)) : std::string();
}

} // namespace

CHttpSocket::CHttpSocket(host::INetwork& network)
    : CClientSocket(network)
{
}

CHttpSocket::~CHttpSocket()
{
    closeFile();
}

std::string CHttpSocket::formatRequest(const char* method, const CUrl& url,
                                       const std::map<std::string, std::string>& headers, const std::string* body)
{
    std::string text;
    text += method;
    // Fixed headers come first, then Content-Length for POST, then the extra headers in map order,
    // with any body after the blank line.
    text += " " + url.requestPath() + " HTTP/1.1\r\n";
    text += "Host: " + url.hostLine() + "\r\n";
    text += std::string("User-Agent: ") + USER_AGENT + "\r\n";
    text += "Connection: Keep-Alive\r\n";
    text += "Cache-Control: no-cache\r\n";
    if (body)
        text += "Content-Length: " + std::to_string(body->size()) + "\r\n";
    for (const auto& [name, value] : headers)
        text += name + ": " + value + "\r\n";
    text += "\r\n";
    if (body)
        text += *body;
    return text;
}

bool CHttpSocket::get(const std::string& url)
{
    m_isPost = false;
    m_postBody.clear();
    return start(url);
}

bool CHttpSocket::post(const std::string& url, std::string body)
{
    m_isPost = true;
    m_postBody = std::move(body);
    return start(url);
}

bool CHttpSocket::start(const std::string& url)
{
    closeFile();
    m_body.clear();
    m_result = RESULT_PENDING;
    m_redirects = 0;
    for (const auto& [name, value] : m_extraHeaders)
        if (name.empty() || hasLineBreak(name) || hasLineBreak(value) || name.find(':') != std::string::npos)
            return true;
    CUrl parsed;
    // A URL without a scheme passes here; only a named scheme other than http or https is refused.
    if (parsed.parse(url) || (!parsed.scheme().empty() && parsed.scheme() != "http" && parsed.scheme() != "https"))
        return true;
    // The origin is fixed here for the whole redirect chain and compared in sendRequest().
    m_origin = originOf(parsed);
    return open(parsed);
}

bool CHttpSocket::open(const CUrl& url)
{
    // The open connection is reused only if the last reply allowed keep-alive and host, port and
    // encryption all match. m_reused then lets poll() retry once on a fresh connection if the
    // server dropped it.
    const bool same = isOpen() && m_keepAlive && host() == url.host() && port() == url.port()
        && isTls() == url.isHttps() && state() != STATE_FAILED;
    m_url = url;
    m_reused = same;
    if (!same && connect(url.host(), url.port(), url.isHttps()))
        return true;
    sendRequest();
    return false;
}

void CHttpSocket::sendRequest()
{
    m_response = CHttpResponse();
    m_response.setSink([this](std::string_view bytes) { return sinkBody(bytes); });
    m_received = 0;
    // Stays false until end() sees a reply that allows keeping the connection.
    m_keepAlive = false;
    std::map<std::string, std::string> headers = m_extraHeaders;
    if (originOf(m_url) != m_origin)
        std::erase_if(headers, [](const auto& header) { return isCredential(header.first); });
    queue(formatRequest(m_isPost ? "POST" : "GET", m_url, headers, m_isPost ? &m_postBody : nullptr));
}

bool CHttpSocket::isRedirect() const
{
    const int32_t status = m_response.status();
    // POST is never redirected, so its 3xx reply is the result.
    return !m_isPost && (status == 301 || status == 302 || status == 303 || status == 307)
        && m_response.header("location").has_value();
}

bool CHttpSocket::sinkBody(std::string_view bytes)
{
    // a redirect's own body is not the answer
    if (isRedirect())
        return false;
    if (!m_outputFile.empty()) {
        if (!m_file && !(m_file = os::CPartialFile::create(makePathFolders(m_outputFile, processEncodingFallback()))))
            return true;
        // The budget is the limit minus bytes already written, floored at zero; the min keeps the
        // subtraction from wrapping once the file reaches the limit.
        if (m_downloadLimit != 0 && bytes.size() > m_downloadLimit - std::min(m_downloadLimit, m_file->size()))
            return true;
        return m_file->write(bytes.data(), bytes.size());
    }
    // Returning true here, as for the file, makes the parser fail the reply.
    if (bytes.size() > m_memoryLimit - m_body.size())
        return true;
    m_body.append(bytes);
    return false;
}

void CHttpSocket::closeFile()
{
    // an unfinished download leaves the old file as it was
    m_file.reset();
}

CHttpSocket::RESULT CHttpSocket::end(RESULT result)
{
    m_result = result;
    // When commit() returns true the download counts as a receive failure.
    if (result == RESULT_DONE && m_file && m_file->commit())
        m_result = RESULT_RECEIVE_FAILED;
    closeFile();
    if (m_result == RESULT_DONE && m_response.keepsAlive()) {
        m_keepAlive = true;
    } else {
        m_keepAlive = false;
        close();
    }
    return m_result;
}

bool CHttpSocket::redirect()
{
    if (!m_response.headersComplete() || !isRedirect())
        return false;
    std::optional<std::string> location = m_response.header("location");
    if (++m_redirects > MAX_REDIRECTS) {
        end(RESULT_RECEIVE_FAILED);
        return true;
    }
    CUrl next;
    if (next.parse(resolve(*location)) || (next.scheme() != "http" && next.scheme() != "https")
        || (m_url.isHttps() && !next.isHttps())) {
        // only web addresses, and never from an encrypted one to a plain one
        end(RESULT_RECEIVE_FAILED);
        return true;
    }
    // The old connection is dropped even for the same server, and the next request starts with an
    // empty body and no file.
    closeFile();
    m_body.clear();
    m_keepAlive = false;
    close();
    if (open(next))
        end(RESULT_CONNECT_FAILED);
    return true;
}

std::string CHttpSocket::resolve(const std::string& location) const
{
    const std::string scheme = m_url.isHttps() ? "https" : "http";
    const std::string server = scheme + "://" + m_url.hostLine()
        + (m_url.portText().empty() ? std::string() : ":" + m_url.portText());
    if (location.starts_with("//"))
        return scheme + ":" + location;
    if (location.starts_with('/'))
        return server + location;
    // A scheme without "://", such as "mailto:", resolves to "", which is handed to next.parse().
    if (!schemeOf(location).empty())
        return location.find("://") == std::string::npos ? std::string() : location;
    // a path relative to the folder of the current one
    return server + (m_url.directory().starts_with('/') ? "" : "/") + m_url.directory() + location;
}

CHttpSocket::RESULT CHttpSocket::poll()
{
    if (m_result != RESULT_PENDING)
        return m_result;
    const STATE now = state();
    // A failure with no reply bytes on a new connection counts as a connect failure; once bytes
    // arrived, or on a reused connection, it is a receive failure.
    if (now == STATE_FAILED)
        return end(m_received == 0 && !m_reused ? RESULT_CONNECT_FAILED : RESULT_RECEIVE_FAILED);
    if (now == STATE_CONNECTING)
        return RESULT_PENDING;
    if (flush())
        return end(RESULT_RECEIVE_FAILED);
    std::vector<uint8_t> buffer(READ_BUFFER);
    size_t taken = 0;
    // Reading continues while data keeps coming, READ_BUFFER bytes at a time, up to READ_PER_POLL
    // in total.
    while (taken < READ_PER_POLL) {
        host::CReceived received = receive(buffer);
        if (received.failed)
            return end(RESULT_RECEIVE_FAILED);
        if (received.closed) {
            // Only a close on a reused connection with nothing received retries, and clearing
            // m_reused keeps a second close from looping.
            if (m_reused && m_received == 0) {
                // the server dropped the kept connection meanwhile: once more on a new one
                m_reused = false;
                m_keepAlive = false;
                close();
                if (connect(m_url.host(), m_url.port(), m_url.isHttps()))
                    return end(RESULT_CONNECT_FAILED);
                sendRequest();
                return RESULT_PENDING;
            }
            // Otherwise a close ends the reply: complete for a close-delimited body, a failure for
            // anything unfinished.
            if (m_response.finish() == CHttpResponse::RESULT_FAILED)
                return end(RESULT_RECEIVE_FAILED);
            return end(RESULT_DONE);
        }
        if (received.length == 0)
            return RESULT_PENDING;
        taken += received.length;
        m_received += received.length;
        const bool hadHeaders = m_response.headersComplete();
        const CHttpResponse::RESULT parsed = m_response.feed(
            std::string_view(reinterpret_cast<const char*>(buffer.data()), received.length));
        // A head completed by this feed may be a redirect. redirect() has then already called
        // end() or started the next request, so m_result is returned as it stands.
        if (!hadHeaders && redirect())
            return m_result;
        if (parsed == CHttpResponse::RESULT_FAILED)
            return end(RESULT_RECEIVE_FAILED);
        if (parsed == CHttpResponse::RESULT_COMPLETE)
            return end(RESULT_DONE);
    }
    return RESULT_PENDING;
}

CHttpSocket::RESULT CHttpSocket::waitAndPoll(uint32_t milliseconds)
{
    // Sleeps only while a result is pending and nothing is queued to send, so queued request bytes
    // go out without delay.
    if (m_result == RESULT_PENDING && !hasQueued())
        wait(milliseconds);
    return poll();
}

} // namespace velnora
