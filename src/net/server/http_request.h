#pragma once
// The request side of the debug server's HTTP: a request line ("GET" or
// "POST", a path, a version), header lines ending in CR LF, an empty line
// and a body of content-length bytes (none without the header; chunked
// bodies are refused with 411). Fed as bytes arrive; heads and bodies are
// capped so a client cannot make the server hold unbounded memory.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace velnora {

struct CHttpRequest {
    std::string method;
    std::string path;
    std::string version;
    std::map<std::string, std::string> headers; // names lower-cased
    std::string body;
    bool hasBody = false; // a content length was given
};

class CHttpRequestParser {
public:
    enum RESULT {
        RESULT_MORE,     // nothing complete yet
        RESULT_REQUEST,  // a request is ready in request()
        RESULT_ERROR,    // answer with error() and close
    };
    static constexpr size_t MAX_HEAD = 64 * 1024;
    static constexpr size_t MAX_BODY = 16 * 1024 * 1024;

    // Appends bytes to the buffer.
    void feed(std::string_view bytes);
    // Takes the next complete request out of the buffer.
    RESULT next();
    const CHttpRequest& request() const { return m_request; }
    // "400 Bad Request", "405 Method Not Allowed", "411 Length Required",
    // "413 Content Too Large" or "431 Request Header Fields Too Large".
    const std::string& error() const { return m_error; }
    size_t buffered() const { return m_buffer.size(); }

private:
    RESULT fail(const char* status);

    std::string m_buffer;
    CHttpRequest m_request;
    std::string m_error;
    bool m_failed = false;
};

} // namespace velnora
