#pragma once
// The Python test server (http_server.py) in a process of its own, on a
// loopback port it chooses; stopped when the object goes.
#include <string>
#include <vector>

namespace velnora::test {

class CTestServer {
public:
    explicit CTestServer(const std::vector<std::string>& arguments = {});
    ~CTestServer();
    CTestServer(const CTestServer&) = delete;
    CTestServer& operator=(const CTestServer&) = delete;

    bool started() const { return m_port != 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" (or the scheme and host given).
    std::string url(const std::string& path, const std::string& host = "127.0.0.1",
                    const std::string& scheme = "http") const;

private:
    int m_pid = -1;
    int m_port = 0;
};

} // namespace velnora::test
