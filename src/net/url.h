#pragma once
// A URL split into scheme, host, port, folder, file name and query. The
// request path is folder + file name + query with a leading "/" added.
#include "fs/file_name.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velnora {

class CUrl : public CFileName {
public:
    CUrl() = default;
    // True on failure: no host, a port that is not a number of 0-65535, or a
    // control character (a CR or LF would let a URL write its own request lines).
    [[nodiscard]] bool parse(std::string_view url);

    const std::string& scheme() const { return m_scheme; }
    const std::string& host() const { return m_host; }
    // The port as written (may be empty).
    const std::string& portText() const { return m_port; }
    // 80, or 443 for https, when none is written or it reads as 0.
    uint16_t port() const;
    bool isHttps() const { return m_scheme == "https"; }
    const std::string& directory() const { return m_directory; }
    const std::string& fileName() const { return m_fileName; }
    const std::string& query() const { return m_query; }
    std::string requestPath() const;
    // The host as the Host line writes it (an IPv6 literal in brackets).
    std::string hostLine() const;

private:
    std::string m_scheme;
    std::string m_host;
    std::string m_port;
    std::string m_directory;
    std::string m_fileName;
    std::string m_query;
};

} // namespace velnora
