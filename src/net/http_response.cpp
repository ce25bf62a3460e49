/*
 * Parses an HTTP/1.1 reply incrementally with a state machine. feed() loops over whatever bytes
 * arrived, sending line-based states (status, headers, chunk sizes, chunk ends, trailers) through
 * takeLine() and body states straight to the sink through deliver(). takeLine() keeps a partial
 * line in m_line between calls, so input may be split anywhere. Once the blank line ends the head,
 * startBody() picks how the body is delimited. fail() records a reason and enters a terminal state
 * that every later feed() or finish() reports.
 */
#include "net/http_response.h"

#include "base/atoi.h"

#include <algorithm>
#include <cctype>

namespace velnora {

namespace {

// A chunk or content length past this is not a length a reply can mean.
constexpr uint64_t MAX_LENGTH = uint64_t(1) << 62;

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> CHttpResponse::header(const std::string& name) const
{
    auto it = m_headers.find(name);
    if (it == m_headers.end())
        return std::nullopt;
    return it->second;
}

bool CHttpResponse::keepsAlive() const
{
    if (m_state == STATE_UNTIL_CLOSE)
        return false;
    // A close-delimited body ends only when the connection does; otherwise the connection stays
    // open unless the Connection header says close, with case and surrounding blanks ignored.
    return lower(trimmed(header("connection").value_or(""))) != "close";
}

CHttpResponse::RESULT CHttpResponse::fail(std::string why)
{
    m_state = STATE_FAILED;
    m_failure = std::move(why);
    return RESULT_FAILED;
}

std::optional<std::string> CHttpResponse::takeLine(std::string_view& input)
{
    const size_t end = input.find('\n');
    const size_t take = end == std::string_view::npos ? input.size() : end + 1;
    // The limit covers the buffered part plus this piece, so a line with no newline cannot grow
    // m_line past MAX_HEAD across many calls.
    if (m_line.size() + take > MAX_HEAD) {
        fail("line too long");
        return std::nullopt;
    }
    m_line.append(input.substr(0, take));
    input.remove_prefix(take);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string line;
    line.swap(m_line);
    // Drops the LF; the CR check below rejects a line ended by a bare LF.
    line.pop_back();
    // every line of the head and of the chunk framing ends in CR LF
    if (line.empty() || line.back() != '\r') {
        fail("line without CR LF");
        return std::nullopt;
    }
    line.pop_back();
    return line;
}

bool CHttpResponse::statusLine(const std::string& line)
{
    const size_t space = line.find(' ');
    // Example: "HTTP/1.1 404 Not Found" reads the three digits after the first space, giving 404.
    // A missing HTTP/ prefix, no space, or fewer than three digits returns true, the failure
    // signal.
    if (line.compare(0, 5, "HTTP/") != 0 || space == std::string::npos)
        return true;
    int64_t status = 0;
    size_t at = space + 1;
    size_t digits = 0;
    for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) && digits < 3; ++at, ++digits)
        status = status * 10 + (line[at] - '0');
    if (digits != 3)
        return true;
    m_status = static_cast<int32_t>(status);
    return false;
}

bool CHttpResponse::headerLine(const std::string& line)
{
    // A line starting with a blank continues the previous header, and its trimmed text joins that
    // value after one space. With no header before it, the line is invalid.
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        if (m_lastHeader.empty())
            return true;
        std::string& value = m_headers[m_lastHeader];
        value += ' ';
        value += trimmed(line);
        return false;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
        return true;
    // Names are lower-cased, so header() lookups use lower-case keys. Only the value's leading
    // blanks are stripped here, so callers trim the rest.
    m_lastHeader = lower(line.substr(0, colon));
    std::string_view value = std::string_view(line).substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    // a repeated header keeps its first value, as a map insert does
    m_headers.emplace(m_lastHeader, std::string(value));
    return false;
}

void CHttpResponse::startBody()
{
    // 1xx replies other than 101 carry no body. Parsing restarts at a status line with empty
    // headers and a fresh head byte count, so headersComplete() turns false again until the final
    // reply's head ends.
    if ((m_status >= 100 && m_status < 200 && m_status != 101)) {
        // an interim reply: the real one follows
        if (++m_interim > MAX_INTERIM)
            return (void)fail("too many interim replies");
        m_state = STATE_STATUS;
        m_headers.clear();
        m_lastHeader.clear();
        m_headBytes = 0;
        return;
    }
    // 204 and 304 replies never have a body, whatever their headers say.
    if (m_status == 204 || m_status == 304) {
        m_state = STATE_DONE;
        return;
    }
    // Chunked framing is checked before Content-Length, so a reply with both is read as chunked.
    if (lower(trimmed(header("transfer-encoding").value_or(""))).find("chunked") != std::string::npos) {
        m_state = STATE_CHUNK_SIZE;
        return;
    }
    if (std::optional<std::string> length = header("content-length")) {
        std::string_view text = trimmed(*length);
        uint64_t value = 0;
        if (text.empty())
            return (void)fail("empty content length");
        // Only digits are accepted: a sign, an inner blank or a comma-separated list fails.
        // Example: "1500" sets 1500 bytes to read, while "0" ends the reply at once.
        for (char c : text) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return (void)fail("content length is not a number");
            value = value * 10 + static_cast<uint64_t>(c - '0');
            if (value > MAX_LENGTH)
                return (void)fail("content length too large");
        }
        m_remaining = value;
        m_state = value == 0 ? STATE_DONE : STATE_LENGTH;
        return;
    }
    m_state = STATE_UNTIL_CLOSE;
}

bool CHttpResponse::chunkSize(const std::string& line)
{
    std::string_view text = line;
    // Chunk extensions after ';' are ignored. Example: "1a;name=x" gives 26 bytes of data, and "0"
    // moves on to the trailers.
    text = text.substr(0, text.find(';'));
    text = trimmed(text);
    if (text.empty())
        return true;
    uint64_t value = 0;
    for (char c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return true;
        value = value * 16 + static_cast<uint64_t>(digit);
        if (value > MAX_LENGTH)
            return true;
    }
    m_remaining = value;
    m_state = value == 0 ? STATE_TRAILERS : STATE_CHUNK_DATA;
    return false;
}

bool CHttpResponse::deliver(std::string_view bytes)
{
    // Without a sink, body bytes are read and dropped.
    if (bytes.empty() || !m_sink)
        return false;
    if (m_sink(bytes)) {
        fail("the body cannot be kept");
        return true;
    }
    return false;
}

CHttpResponse::RESULT CHttpResponse::feed(std::string_view input)
{
    while (true) {
        switch (m_state) {
        case STATE_DONE:
            return RESULT_COMPLETE;
        case STATE_FAILED:
            return RESULT_FAILED;
        case STATE_LENGTH:
        case STATE_CHUNK_DATA:
        case STATE_UNTIL_CLOSE: {
            if (input.empty())
                return RESULT_MORE;
            size_t take = input.size();
            if (m_state != STATE_UNTIL_CLOSE)
                take = static_cast<size_t>(std::min<uint64_t>(take, m_remaining));
            if (deliver(input.substr(0, take)))
                return RESULT_FAILED;
            input.remove_prefix(take);
            if (m_state == STATE_UNTIL_CLOSE)
                break;
            m_remaining -= take;
            if (m_remaining == 0)
                m_state = m_state == STATE_LENGTH ? STATE_DONE : STATE_CHUNK_END;
            break;
        }
        default: {
            if (input.empty())
                return RESULT_MORE;
            const size_t before = input.size();
            std::optional<std::string> line = takeLine(input);
            // The head is counted by bytes consumed, partial lines included, against the whole
            // head rather than one line; body framing lines are not counted.
            if (m_state == STATE_STATUS || m_state == STATE_HEADERS) {
                m_headBytes += before - input.size();
                if (m_headBytes > MAX_HEAD)
                    return fail("head too long");
            }
            // takeLine() may have failed on an overlong or badly ended line.
            if (m_state == STATE_FAILED)
                return RESULT_FAILED;
            if (!line)
                return RESULT_MORE;
            switch (m_state) {
            case STATE_STATUS:
                if (statusLine(*line))
                    return fail("bad status line");
                m_state = STATE_HEADERS;
                break;
            case STATE_HEADERS:
                if (line->empty())
                    startBody();
                else if (headerLine(*line))
                    return fail("bad header line");
                break;
            case STATE_CHUNK_SIZE:
                if (chunkSize(*line))
                    return fail("bad chunk size");
                break;
            case STATE_CHUNK_END:
                if (!line->empty())
                    return fail("chunk longer than its size");
                m_state = STATE_CHUNK_SIZE;
                break;
            case STATE_TRAILERS:
                // Trailer lines are read and discarded until the blank line that ends the reply.
                if (line->empty())
                    m_state = STATE_DONE;
                break;
            default:
                break;
            }
            break;
        }
        }
    }
}

CHttpResponse::RESULT CHttpResponse::finish()
{
    // A body with no length ends exactly when the peer closes.
    if (m_state == STATE_UNTIL_CLOSE) {
        m_state = STATE_DONE;
        return RESULT_COMPLETE;
    }
    if (m_state == STATE_DONE)
        return RESULT_COMPLETE;
    if (m_state == STATE_FAILED)
        return RESULT_FAILED;
    return fail("connection closed before the end of the reply");
}

} // namespace velnora
