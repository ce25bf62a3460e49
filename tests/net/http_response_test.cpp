/*
 * Exercises the HTTP reply parser and the request formatter. parse feeds a reply into a
 * CHttpResponse in fixed-size slices until the parser stops asking for more, optionally reports
 * the connection's close through finish, and gathers body bytes through the sink. The reply tests
 * cover framing by length, by chunks and by close; rejection of malformed input; the cap on
 * interim replies; and header handling. The request tests compare formatRequest output byte for
 * byte and check that get refuses extra headers able to add lines of their own.
 */
#include "net/http_response.h"
#include "net/http_socket.h"
#include "os/network.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

// The outcome of one parse run: parser result, collected body and status code.
struct CParsed {
    CHttpResponse::RESULT result;
    std::string body;
    int32_t status;
};

// Feeds the reply in pieces of `step` bytes, then the close when asked.
CParsed parse(const std::string& reply, size_t step, bool closeAtEnd = false)
{
    CHttpResponse response;
    std::string body;
    // The sink receives each piece of decoded body. Returning false accepts it, while returning
    // true fails the reply, as ASinkThatRefusesFailsTheReply shows.
    response.setSink([&](std::string_view bytes) {
        body.append(bytes);
        return false;
    });
    CHttpResponse::RESULT result = CHttpResponse::RESULT_MORE;
    // Feeding stops as soon as the parser leaves RESULT_MORE, so bytes after a finished or failed
    // reply are never passed in. substr clamps the last slice, so it may be shorter than step.
    for (size_t at = 0; at < reply.size() && result == CHttpResponse::RESULT_MORE; at += step)
        result = response.feed(std::string_view(reply).substr(at, step));
    // finish is called only when the case asks for a close and the parser still wants more. This
    // is how a body framed by the close gets its end.
    if (closeAtEnd && result == CHttpResponse::RESULT_MORE)
        result = response.finish();
    return { result, body, response.status() };
}

TEST(HttpResponse, BodyFramingWholeOrByteByByte)
{
    struct CCase {
        const char* name;
        std::string reply;
        bool close;
        const char* body;
    };
    const CCase cases[] = {
        { "length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, "hello" },
        { "chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4;ext=1\r\ndefg\r\n0\r\nX: y\r\n\r\n",
          false, "abcdefg" },
        { "until close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nall of it", true, "all of it" },
        { "no body", "HTTP/1.1 204 No Content\r\n\r\n", false, "" },
        { "interim reply", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, "ok" },
        { "folded header", "HTTP/1.1 200 OK\r\nX-Long: a\r\n\tb\r\nContent-Length: 1\r\n\r\nz", false, "z" },
    };
    for (const CCase& c : cases) {
        // Every reply is parsed one byte at a time, in 7-byte pieces that cut lines at varied
        // points, and whole. This exercises the state the parser carries between feed calls.
        for (size_t step : { size_t(1), size_t(7), c.reply.size() }) {
            SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(step));
            const CParsed parsed = parse(c.reply, step, c.close);
            EXPECT_EQ(parsed.result, CHttpResponse::RESULT_COMPLETE);
            EXPECT_EQ(parsed.body, c.body);
        }
    }
}

TEST(HttpResponse, MalformedRepliesFail)
{
    const std::pair<const char*, std::string> cases[] = {
        { "status line without CR", "HTTP/1.1 200 OK\nContent-Length: 0\r\n\r\n" },
        { "not HTTP", "SSH-2.0-OpenSSH\r\n\r\n" },
        { "status not a number", "HTTP/1.1 abc\r\n\r\n" },
        { "header without colon", "HTTP/1.1 200 OK\r\nNoColon\r\n\r\n" },
        { "header line without CR", "HTTP/1.1 200 OK\r\nA: b\n\r\n" },
        { "chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" },
        { "chunk size overflows", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n" },
        { "chunk longer than its size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n" },
        { "content length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n" },
        { "content length beyond memory", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n" },
        { "head without end", "HTTP/1.1 200 OK\r\n" + std::string(70000, 'a') },
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        // Each reply is fed in one piece and must fail on its own, with no close signalled.
        EXPECT_EQ(parse(reply, reply.size()).result, CHttpResponse::RESULT_FAILED);
    }
}

TEST(HttpResponse, InterimRepliesAreCapped)
{
    const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
    const std::string final = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    auto replies = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += interim;
        return text;
    };
    const int cap = CHttpResponse::MAX_INTERIM;
    // Exactly MAX_INTERIM interim replies before the final one still complete, and one more fails.
    EXPECT_EQ(parse(replies(cap) + final, 1000).result, CHttpResponse::RESULT_COMPLETE);
    EXPECT_EQ(parse(replies(cap + 1) + final, 1000).result, CHttpResponse::RESULT_FAILED);
    // a server that never stops sending them
    EXPECT_EQ(parse(replies(100000), 4096).result, CHttpResponse::RESULT_FAILED);
}

TEST(HttpResponse, CloseBeforeTheEndFails)
{
    // Each reply stops short: three of ten promised bytes, a chunked body without its closing zero
    // chunk, and a head cut inside a header name. The close then turns RESULT_MORE into failure.
    EXPECT_EQ(parse("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 100, true).result,
              CHttpResponse::RESULT_FAILED);
    EXPECT_EQ(parse("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", 100, true).result,
              CHttpResponse::RESULT_FAILED);
    EXPECT_EQ(parse("HTTP/1.1 200 OK\r\nContent-Le", 100, true).result, CHttpResponse::RESULT_FAILED);
}

TEST(HttpResponse, ASinkThatRefusesFailsTheReply)
{
    CHttpResponse response;
    response.setSink([](std::string_view) { return true; });
    EXPECT_EQ(response.feed("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"), CHttpResponse::RESULT_FAILED);
}

TEST(HttpResponse, HeadersAreLowerCasedAndKeepAliveFollowsConnection)
{
    CHttpResponse response;
    // Header lookup uses the lower-cased name and gets the value without its leading spaces, and
    // Connection: close turns keepsAlive off.
    ASSERT_EQ(response.feed("HTTP/1.1 302 Found\r\nLOCATION:  http://b/\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"),
              CHttpResponse::RESULT_COMPLETE);
    EXPECT_EQ(response.status(), 302);
    EXPECT_EQ(response.header("location"), "http://b/");
    EXPECT_FALSE(response.keepsAlive());
}

TEST(HttpRequestFormat, GetAndPostAreWrittenByteForByte)
{
    CUrl url;
    ASSERT_FALSE(url.parse("http://example.com:8080/dir/page.php?a=1"));
    const std::map<std::string, std::string> headers { { "X-Two", "2" }, { "Content-Type", "text/plain" } };
    // The extra headers follow the fixed defaults in the map's key order, so Content-Type comes
    // before X-Two.
    EXPECT_EQ(CHttpSocket::formatRequest("GET", url, headers, nullptr),
              "GET /dir/page.php?a=1 HTTP/1.1\r\n"
              "Host: example.com\r\n"
              "User-Agent: CHttpSocket/1.0 (Linux) Velnora Framework\r\n"
              "Connection: Keep-Alive\r\n"
              "Cache-Control: no-cache\r\n"
              "Content-Type: text/plain\r\n"
              "X-Two: 2\r\n"
              "\r\n");
    const std::string body = "k=v&x=y";
    // With a body, Content-Length counts its 7 bytes, and the body follows the blank line
    // unchanged.
    EXPECT_EQ(CHttpSocket::formatRequest("POST", url, {}, &body),
              "POST /dir/page.php?a=1 HTTP/1.1\r\n"
              "Host: example.com\r\n"
              "User-Agent: CHttpSocket/1.0 (Linux) Velnora Framework\r\n"
              "Connection: Keep-Alive\r\n"
              "Cache-Control: no-cache\r\n"
              "Content-Length: 7\r\n"
              "\r\n"
              "k=v&x=y");
}

TEST(HttpSocket, AHeaderThatWouldWriteItsOwnLinesIsRefused)
{
    os::CNetwork network;
    // Each case puts a line break in the value or the name, a colon in the name, or leaves the
    // name empty. get is expected to return true for every one.
    for (const auto& [name, value] : std::map<std::string, std::string> {
             { "X-A", "1\r\nX-B: 2" }, { "X-A\nB", "1" }, { "X:A", "1" }, { "", "1" } }) {
        SCOPED_TRACE(name);
        CHttpSocket socket(network);
        socket.extraHeaders()[name] = value;
        EXPECT_TRUE(socket.get("http://127.0.0.1:9/"));
    }
}

} // namespace
} // namespace velnora::test
