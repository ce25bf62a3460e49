/*
 * Cuts complete HTTP requests out of a growing byte buffer. feed() appends, and next() parses the
 * head and, when a Content-Length is given, waits for the whole body before erasing the request
 * from the buffer. fail() records a status and clears the buffer; from then on feed() ignores
 * input and next() keeps returning RESULT_ERROR.
 */
#include "net/server/http_request.h"

#include <cctype>

namespace velnora {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f)
            return false;
    return true;
}

} // namespace

void CHttpRequestParser::feed(std::string_view bytes)
{
    if (!m_failed)
        m_buffer.append(bytes);
}

CHttpRequestParser::RESULT CHttpRequestParser::fail(const char* status)
{
    m_failed = true;
    m_error = status;
    m_buffer.clear();
    return RESULT_ERROR;
}

CHttpRequestParser::RESULT CHttpRequestParser::next()
{
    if (m_failed)
        return RESULT_ERROR;
    // stray line breaks between requests are allowed
    size_t start = 0;
    while (start < m_buffer.size() && (m_buffer[start] == '\r' || m_buffer[start] == '\n'))
        ++start;
    const size_t headEnd = m_buffer.find("\r\n\r\n", start);
    // Checking the unfinished head against MAX_HEAD bounds a client that never sends the empty
    // line.
    if (headEnd == std::string::npos) {
        if (m_buffer.size() - start > MAX_HEAD)
            return fail("431 Request Header Fields Too Large");
        return RESULT_MORE;
    }
    if (headEnd - start > MAX_HEAD)
        return fail("431 Request Header Fields Too Large");
    CHttpRequest request;
    std::string_view head = std::string_view(m_buffer).substr(start, headEnd - start);
    size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    // The request line must hold exactly two spaces. For example, "GET /a HTTP/1.1" gives first 3
    // and second 6, so the method is "GET", the path "/a" and the version "HTTP/1.1".
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos)
        return fail("400 Bad Request");
    request.method = std::string(line.substr(0, first));
    request.path = std::string(line.substr(first + 1, second - first - 1));
    request.version = std::string(line.substr(second + 1));
    if (!isToken(request.method) || !isToken(request.path) || request.path.front() != '/'
        || request.version.compare(0, 5, "HTTP/") != 0)
        return fail("400 Bad Request");
    // The head excludes the final CR LF CR LF, so the last header line has no line end, and its
    // npos ends the loop. A repeated header name keeps its first value, because emplace does not
    // replace.
    while (lineEnd != std::string_view::npos) {
        head.remove_prefix(lineEnd + 2);
        lineEnd = head.find("\r\n");
        const std::string_view header = head.substr(0, lineEnd);
        const size_t colon = header.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return fail("400 Bad Request");
        std::string_view value = header.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        request.headers.emplace(lower(header.substr(0, colon)), std::string(value));
    }
    // The method is checked after the headers, so a malformed header gives 400 even for an unknown
    // method.
    if (request.method != "GET" && request.method != "POST")
        return fail("405 Method Not Allowed");
    // headEnd counts from the buffer's start, so any skipped line breaks are consumed with the
    // head.
    size_t consumed = headEnd + 4;
    // Chunked bodies are not taken; without a length a body is empty.
    if (request.headers.count("transfer-encoding"))
        return fail("411 Length Required");
    auto length = request.headers.find("content-length");
    if (length != request.headers.end()) {
        uint64_t size = 0;
        if (length->second.empty())
            return fail("400 Bad Request");
        for (char c : length->second) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return fail("400 Bad Request");
            size = size * 10 + static_cast<uint64_t>(c - '0');
            // Checking after each digit keeps size far from overflow. For example, "20000000"
            // passes at 2000000 and fails at the next digit.
            if (size > MAX_BODY)
                return fail("413 Content Too Large");
        }
        // An incomplete body leaves the buffer untouched, and the whole head is parsed again on
        // the next call.
        if (m_buffer.size() - consumed < size)
            return RESULT_MORE;
        request.body = m_buffer.substr(consumed, size);
        request.hasBody = true;
        consumed += size;
    }
    m_buffer.erase(0, consumed);
    m_request = std::move(request);
    return RESULT_REQUEST;
}

} // namespace velnora
