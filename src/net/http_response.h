#pragma once
// The reply side of an HTTP/1.1 exchange, fed as bytes arrive: the status
// line, the headers (names lower-cased, folded lines joined), then the body
// by chunks, by content length or up to the close of the connection. It
// never holds more than one unfinished line; body bytes go straight to the
// sink.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velnora {

class CHttpResponse {
public:
    enum RESULT { RESULT_MORE, RESULT_COMPLETE, RESULT_FAILED };
    // Takes a piece of the body; true on failure (the file cannot be written).
    using SINK = std::function<bool(std::string_view)>;

    // A header section (status line and headers) longer than this fails.
    static constexpr size_t MAX_HEAD = 64 * 1024;
    // Interim replies (100 Continue, 103 Early Hints, ...) before the real
    // one; a server that sends more is not going to answer.
    static constexpr int MAX_INTERIM = 16;

    CHttpResponse() = default;
    void setSink(SINK sink) { m_sink = std::move(sink); }

    RESULT feed(std::string_view bytes);
    // The peer closed the connection: a close-delimited body is complete,
    // anything else unfinished fails.
    RESULT finish();

    bool headersComplete() const { return m_state > STATE_HEADERS; }
    bool isComplete() const { return m_state == STATE_DONE; }
    bool hasFailed() const { return m_state == STATE_FAILED; }
    int32_t status() const { return m_status; }
    const std::map<std::string, std::string>& headers() const { return m_headers; }
    // The value of a (lower-case) header, nullopt when absent.
    std::optional<std::string> header(const std::string& name) const;
    // Whether the connection stays open after this reply.
    bool keepsAlive() const;
    // Why it failed, for the trace log.
    const std::string& failure() const { return m_failure; }

private:
    enum STATE {
        STATE_STATUS,
        STATE_HEADERS,
        STATE_LENGTH,
        STATE_UNTIL_CLOSE,
        STATE_CHUNK_SIZE,
        STATE_CHUNK_DATA,
        STATE_CHUNK_END,
        STATE_TRAILERS,
        STATE_DONE,
        STATE_FAILED,
    };

    // A whole line (without its CR LF) from the input, or nullopt when it
    // has not arrived yet; a line longer than the limit fails the reply.
    std::optional<std::string> takeLine(std::string_view& input);
    bool statusLine(const std::string& line);
    bool headerLine(const std::string& line);
    void startBody();
    bool chunkSize(const std::string& line);
    bool deliver(std::string_view bytes);
    RESULT fail(std::string why);

    STATE m_state = STATE_STATUS;
    std::string m_line;
    size_t m_headBytes = 0;
    int m_interim = 0;
    int32_t m_status = 0;
    std::map<std::string, std::string> m_headers;
    std::string m_lastHeader;
    uint64_t m_remaining = 0;
    SINK m_sink;
    std::string m_failure;
};

} // namespace velnora
