/*
 * Parses a URL into the parts CUrl stores, then rebuilds from them the port number, request path
 * and Host line used to send a request. parse first resets the whole object, then peels off the
 * scheme, the authority (user information, a bracketed IPv6 literal or host:port) and the path,
 * which it splits into query, folder and file name. It ends by rebuilding the CFileName base from
 * folder + file name with "/" as separator. The other methods read only the stored strings, so
 * they reflect the last parse; a failed parse can leave some parts filled.
 */
#include "net/url.h"

#include <cctype>

namespace velnora {

namespace {

bool hasControl(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

bool CUrl::parse(std::string_view url)
{
    *this = CUrl();
    if (hasControl(url))
        return true;
    std::string_view rest = url;
    // Without "://" the scheme stays empty and the text starts at the host, so "example.com/a"
    // gives host "example.com".
    if (size_t mark = rest.find("://"); mark != std::string_view::npos) {
        m_scheme = lower(rest.substr(0, mark));
        rest.remove_prefix(mark + 3);
    }
    // The authority ends at the first "/" or "?": "host?q=1" gives host "host" and path "?q=1".
    const size_t pathStart = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, pathStart);
    std::string_view path = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    // user information is not sent; dropping it keeps "a@b" from naming host "a"
    if (size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // "[::1]:8080" gives host "::1" and port "8080"; anything after "]" other than ":" fails.
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return true;
        m_host = std::string(authority.substr(1, close - 1));
        authority.remove_prefix(close + 1);
        if (!authority.empty()) {
            if (authority.front() != ':')
                return true;
            m_port = std::string(authority.substr(1));
        }
    } else {
        // Without brackets the last colon splits host from port: "a:80" gives "a" and "80"; with
        // no colon the whole authority is the host.
        const size_t colon = authority.rfind(':');
        m_host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            m_port = std::string(authority.substr(colon + 1));
    }
    if (m_host.empty() || m_host.find_first_of(" \t") != std::string::npos)
        return true;
    // Only the digits before the first non-digit are checked, and the parse fails as soon as their
    // value passes 65535.
    if (!m_port.empty()) {
        uint32_t value = 0;
        for (char c : m_port) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                break;
            value = value * 10 + static_cast<uint32_t>(c - '0');
            if (value > 65535)
                return true;
        }
    }
    // The query keeps its "?", so requestPath can append it as it is.
    const size_t question = path.find('?');
    if (question != std::string_view::npos) {
        m_query = std::string(path.substr(question));
        path = path.substr(0, question);
    }
    // "/cgi/save.cgi" gives folder "/cgi/" and file name "save.cgi"; a path with no slash is all
    // file name.
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        m_fileName = std::string(path);
    } else {
        m_directory = std::string(path.substr(0, slash + 1));
        m_fileName = std::string(path.substr(slash + 1));
    }
    static_cast<CFileName&>(*this) = CFileName(m_directory + m_fileName, '/');
    return false;
}

// Reads the leading digits of the written port: "8080" gives 8080, while "" or "0" gives 80, or
// 443 for https.
uint16_t CUrl::port() const
{
    uint32_t value = 0;
    for (char c : m_port) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535)
        return isHttps() ? 443 : 80;
    return static_cast<uint16_t>(value);
}

// An empty path becomes "/", and a bare query "?a=1" becomes "/?a=1".
std::string CUrl::requestPath() const
{
    std::string path = m_directory + m_fileName + m_query;
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    return path;
}

// Any colon in the host is taken as an IPv6 literal: "::1" becomes "[::1]". The port is not added.
std::string CUrl::hostLine() const
{
    const bool literal6 = m_host.find(':') != std::string::npos;
    return literal6 ? "[" + m_host + "]" : m_host;
}

} // namespace velnora
