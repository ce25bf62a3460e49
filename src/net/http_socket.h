#pragma once
// An HTTP/1.1 client over CClientSocket: GET and POST requests with extra
// headers, redirects for GET, bodies to memory (capped) or to a file, and
// keep-alive. Polled without waiting; wait() lets a caller sleep on it.
#include "net/client_socket.h"
#include "net/http_response.h"
#include "net/url.h"
#include "os/partial_file.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace velnora {

class CHttpSocket : public CClientSocket {
public:
    enum RESULT {
        RESULT_PENDING,
        RESULT_DONE,
        RESULT_CONNECT_FAILED, // code -2
        RESULT_RECEIVE_FAILED, // code -3
    };

    static constexpr const char* USER_AGENT = "CHttpSocket/1.0 (Linux) Velnora Framework";
    static constexpr int MAX_REDIRECTS = 10;
    static constexpr size_t DEFAULT_MEMORY_LIMIT = size_t(256) * 1024 * 1024;
    static constexpr uint64_t DEFAULT_DOWNLOAD_LIMIT = uint64_t(4) << 30;

    explicit CHttpSocket(host::INetwork& network);
    ~CHttpSocket() override;

    // Sent with every request, in name order.
    std::map<std::string, std::string>& extraHeaders() { return m_extraHeaders; }
    // The body goes to this file instead of memory. Its folders are created
    // when the first bytes arrive; the bytes go to a temporary file beside it
    // that replaces it only once the reply is complete, so a failed download
    // keeps the old file. The caller checks the name.
    void setOutputFile(std::string path) { m_outputFile = std::move(path); }
    void setMemoryLimit(size_t bytes) { m_memoryLimit = bytes; }
    // The most bytes a body written to a file may have; 0: no limit.
    void setDownloadLimit(uint64_t bytes) { m_downloadLimit = bytes; }

    // Start a request; true on failure (bad URL, host not found, a header
    // with a line break): code -1. A connection kept alive to the same
    // server is used again.
    [[nodiscard]] bool get(const std::string& url);
    [[nodiscard]] bool post(const std::string& url, std::string body);
    // One step without waiting.
    RESULT poll();
    // Waits up to `milliseconds` for the socket, then polls.
    RESULT waitAndPoll(uint32_t milliseconds);

    int32_t status() const { return m_response.status(); }
    const CHttpResponse& response() const { return m_response; }
    const std::string& body() const { return m_body; }
    RESULT result() const { return m_result; }

    // The request's bytes, exactly as sent (the body follows for POST).
    static std::string formatRequest(const char* method, const CUrl& url, const std::map<std::string, std::string>& headers,
                                     const std::string* body);

private:
    [[nodiscard]] bool start(const std::string& url);
    [[nodiscard]] bool open(const CUrl& url);
    void sendRequest();
    // True when a redirect was taken (or failed).
    bool redirect();
    bool isRedirect() const;
    // A Location as an absolute URL ("" when it cannot be one).
    std::string resolve(const std::string& location) const;
    RESULT end(RESULT result);
    bool sinkBody(std::string_view bytes);
    void closeFile();

    std::map<std::string, std::string> m_extraHeaders;
    std::string m_outputFile;
    std::unique_ptr<os::CPartialFile> m_file;
    size_t m_memoryLimit = DEFAULT_MEMORY_LIMIT;
    uint64_t m_downloadLimit = DEFAULT_DOWNLOAD_LIMIT;
    CUrl m_url;
    std::string m_origin; // of the URL the request was started with
    bool m_isPost = false;
    std::string m_postBody;
    CHttpResponse m_response;
    std::string m_body;
    RESULT m_result = RESULT_PENDING;
    int m_redirects = 0;
    bool m_keepAlive = false; // the last reply left the connection open
    bool m_reused = false;    // this request went over a kept connection
    uint64_t m_received = 0;  // bytes of this request's reply so far
};

} // namespace velnora
