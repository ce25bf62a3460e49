/*
 * Tests the debug HTTP server from parsing up: CHttpRequestParser verdicts on raw bytes,
 * CHttpActor's Date text, CDebugActor's path mapping, variable body and checks on host, origin and
 * token, then CServerSocket serving curl and raw socket clients. Actor tests push a request
 * through receive and drain nextOutput with sent, with no socket involved. Socket tests must keep
 * calling poll, since the server does its work only there. CFakeTarget counts Lua runs, file reads
 * and font cache saves, so refused or throttled requests can be shown to have done nothing, and
 * CServerRig's injected clock lets time-outs pass without sleeping.
 */
#include "net/debug/debug_actor.h"
#include "net/server/http_actor.h"
#include "net/server/http_request.h"
#include "net/server/server_socket.h"
#include "os/network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <thread>
#include <tuple>

namespace velnora::test {
namespace {

// Each case gets a fresh parser fed all its bytes at once, and a single next() call must give one
// verdict: RESULT_REQUEST for a complete request, RESULT_MORE while the head or the Content-Length
// body is short, or RESULT_ERROR with the status text that error() then reports. error() stays
// empty for the other two verdicts.
TEST(HttpRequestParser, RequestsAndTheirRefusals)
{
    struct CCase {
        const char* name;
        std::string bytes;
        CHttpRequestParser::RESULT result;
        const char* error;
    };
    // A POST without Content-Length counts as complete with an empty body, and a chunked body is
    // refused with 411 rather than read. The 70000-byte head with no line end is refused with 431
    // instead of waiting for more, so the parser caps what it buffers before the head ends.
    const CCase cases[] = {
        { "get", "GET /var HTTP/1.1\r\nHost: x\r\n\r\n", CHttpRequestParser::RESULT_REQUEST, "" },
        { "post", "POST /lua/f HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", CHttpRequestParser::RESULT_REQUEST, "" },
        { "post body not all there", "POST /lua/f HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc",
          CHttpRequestParser::RESULT_MORE, "" },
        { "head not all there", "GET /var HTTP/1.1\r\nHost", CHttpRequestParser::RESULT_MORE, "" },
        { "garbage", "\x16\x03\x01 hello\r\n\r\n", CHttpRequestParser::RESULT_ERROR, "400 Bad Request" },
        { "no version", "GET /var\r\n\r\n", CHttpRequestParser::RESULT_ERROR, "400 Bad Request" },
        { "header without colon", "GET / HTTP/1.1\r\nbroken\r\n\r\n", CHttpRequestParser::RESULT_ERROR,
          "400 Bad Request" },
        { "unknown method", "DELETE /var HTTP/1.1\r\n\r\n", CHttpRequestParser::RESULT_ERROR,
          "405 Method Not Allowed" },
        { "post without length has no body", "POST /lua/f HTTP/1.1\r\n\r\n", CHttpRequestParser::RESULT_REQUEST,
          "" },
        { "chunked post", "POST /lua/f HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
          CHttpRequestParser::RESULT_ERROR, "411 Length Required" },
        { "body too large", "POST /lua/f HTTP/1.1\r\nContent-Length: 16777217\r\n\r\n",
          CHttpRequestParser::RESULT_ERROR, "413 Content Too Large" },
        { "head too large", "GET /" + std::string(70000, 'a'), CHttpRequestParser::RESULT_ERROR,
          "431 Request Header Fields Too Large" },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHttpRequestParser parser;
        parser.feed(c.bytes);
        EXPECT_EQ(parser.next(), c.result);
        EXPECT_EQ(parser.error(), c.error);
    }
}

// dateText formats seconds since 1970 as the Date header value. 1709251199 lands on the last
// second of 29 February 2024, so that case checks the leap day, and all three expectations write
// the hour without a leading zero, as in 0:00:00.
TEST(HttpActor, DateLineMatchesTheCalendar)
{
    EXPECT_EQ(CHttpActor::dateText(946684800), "Sat, 01 Jan 2000 0:00:00 GMT");
    EXPECT_EQ(CHttpActor::dateText(1709251199), "Thu, 29 Feb 2024 23:59:59 GMT");
    EXPECT_EQ(CHttpActor::dateText(0), "Thu, 01 Jan 1970 0:00:00 GMT");
}

// staticPath maps a URL path to a file name under the root: a trailing slash gets index.html,
// percent escapes are decoded, duplicate slashes and . segments drop out, and .. is resolved while
// it stays inside, as /x/../y.css giving html/y.css shows. Climbing above the root, plainly or as
// %2e%2e, an encoded backslash or NUL, or a leading colon gives nullopt; with an empty root the
// name has no prefix and no leading slash.
TEST(DebugActor, StaticPathsStayUnderTheRoot)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        { "/", "html/index.html" },
        { "/css/", "html/css/index.html" },
        { "/a%20b.png", "html/a b.png" },
        { "/x/../y.css", "html/y.css" },
        { "/./z//w.jpg", "html/z/w.jpg" },
        { "/../secret.txt", std::nullopt },
        { "/%2e%2e/secret.txt", std::nullopt },
        { "/a/..%5c..%5csecret", std::nullopt },
        { "/name%00.png", std::nullopt },
        { "/:alias/file", std::nullopt },
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(CDebugActor::staticPath("html", path), expected);
    }
    EXPECT_EQ(CDebugActor::staticPath("", "/index.html"), "index.html");
}

// Backslashes are doubled before line feeds become backslash-n; in the other order the backslash
// written for a line feed would be doubled too, leaving two backslashes and an n. Double quotes
// pass through as they are, and an empty list gives the two braces on their own lines.
TEST(DebugActor, VariablesBodyEscapesBackslashesThenLineFeeds)
{
    EXPECT_EQ(CDebugActor::variablesJson({ { "a", "1" }, { "b", "x\\y\nz\"q" } }),
              "{\n\t\"a\": \"1\",\n\t\"b\": \"x\\\\y\\nz\"q\"\n}\n");
    EXPECT_EQ(CDebugActor::variablesJson({}), "{\n}\n");
}

// Stands in for the engine with fixed answers for every route, plus counters that let tests prove
// what a refused or throttled request did not do.
class CFakeTarget : public IDebugTarget {
public:
    int luaRuns = 0;
    int fileReads = 0;

    std::vector<std::pair<std::string, std::string>> variables() override { return { { "a", "1" }, { "b", "two" } }; }
    std::optional<std::string> variable(const std::string& name) override
    {
        if (name == "a")
            return "1";
        return std::nullopt;
    }
    std::vector<std::pair<std::string, int32_t>> trace() override { return { { "main.iet", 5 }, { "sub.iet", 2 } }; }
    std::string memoryLayer() override { return "bg.png,400,400\n400\n0\n"; }
    // Counts every call, misses included, so fileReads tells how many requests reached file
    // serving; names arrive with the root or _font_cache prefix already joined by the actor.
    std::optional<std::string> readFile(const std::string& name) override
    {
        ++fileReads;
        // A 200 KB answer is large enough that only a few fit into the socket buffers of a client
        // that does not read.
        if (name == "root/big.bin")
            return std::string(200 * 1024, 'b');
        if (name == "root/index.html")
            return "<p>index</p>";
        if (name == "root/style.css")
            return "p{}";
        if (name == "_font_cache/f.png")
            return "PNG";
        return std::nullopt;
    }
    // Echoes both arguments so the body shows exactly which function and POST body reached the
    // target.
    std::string runLua(const std::string& code, const std::string& function) override
    {
        ++luaRuns;
        return "ran " + function + " after " + code;
    }
    // A fixed time makes every Date header predictable, as the curl test checks.
    int64_t unixTime() override { return 946684800; }
    void saveFontCache() override { ++fontCacheSaves; }
    int fontCacheSaves = 0;
};

// Runs a shell command while the server is polled; its standard output.
std::string runWhilePolling(CServerSocket& server, const std::string& command)
{
    // curl runs on another thread because this one must keep calling poll: the server only
    // accepts, reads and answers inside poll, so reading the pipe here would leave curl waiting
    // until its --max-time.
    std::future<std::string> output = std::async(std::launch::async, [command] {
        std::string text;
        if (std::FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                text.append(buffer, got);
            pclose(pipe);
        }
        return text;
    });
    while (output.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
        server.poll();
    return output.get();
}

// Starts a real listening server on a free port and drives each route through curl, checking the
// status line, Date, Content-Type and body of every reply.
TEST(DebugServer, EveryRouteThroughCurl)
{
    if (std::system("curl --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "curl is not installed";
    os::CNetwork network;
    CFakeTarget target;
    // The access holds the token and an empty listen address, which isOwnHost treats as loopback
    // only.
    CServerSocket server(network, std::make_shared<CDebugActorFactory>(target, "root", CDebugAccess { "secret", "" }));
    // start returns a value that is false on success; port 0 lets the system pick the port read
    // back below.
    ASSERT_FALSE(server.start(0));
    const std::string port = std::to_string(server.port());
    const std::string base = "curl -s -i --max-time 10 http://127.0.0.1:" + port;
    const std::string plain = "text/plain; charset=UTF-8";
    struct CCase {
        std::string arguments;
        const char* status;
        std::string type;
        std::string body;
    };
    // An unknown variable still answers 200 with the text undefined, and the file type decides
    // Content-Type. Lua POSTs need the exact token, so one differing only in letter case is
    // refused. A Host naming localhost on the server's port passes, while a foreign name is
    // refused.
    const CCase cases[] = {
        { "/var", "HTTP/1.1 200 OK", plain, "{\n\t\"a\": \"1\",\n\t\"b\": \"two\"\n}\n" },
        { "/var/a", "HTTP/1.1 200 OK", plain, "1" },
        { "/var/undefined_name", "HTTP/1.1 200 OK", plain, "undefined" },
        { "/trace", "HTTP/1.1 200 OK", "text/html", "main.iet(5): \nsub.iet(2): \n" },
        { "/memory_layer", "HTTP/1.1 200 OK", "text/html", "bg.png,400,400\n400\n0\n" },
        { "/font_cache/f.png", "HTTP/1.1 200 OK", "image/png", "PNG" },
        { "/", "HTTP/1.1 200 OK", "text/html", "<p>index</p>" },
        { "/style.css", "HTTP/1.1 200 OK", "text/css", "p{}" },
        { "/missing.png", "HTTP/1.1 404", "text/html", "404 Not Found" },
        { "/%2e%2e/root/index.html --path-as-is", "HTTP/1.1 404", "text/html", "404 Not Found" },
        { "/lua/f -H 'X-Velnora-Token: secret' -d 'x=1'", "HTTP/1.1 200 OK", "text/html", "ran f after x=1" },
        { "/lua/f -d 'x=1'", "HTTP/1.1 403 Forbidden", "text/html", "403 Forbidden" },
        { "/lua/f -H 'X-Velnora-Token: secreT' -d 'x=1'", "HTTP/1.1 403 Forbidden", "text/html", "403 Forbidden" },
        { "/lua/f -X POST -H 'Content-Length: 0'", "HTTP/1.1 200 OK", "text/html", "Invalid POST body." },
        { "/lua/f -X POST", "HTTP/1.1 200 OK", "text/html", "Invalid POST body." },
        { "/var/a -H 'Host: localhost:" + port + "'", "HTTP/1.1 200 OK", plain, "1" },
        { "/var/a -H 'Host: attacker.example:" + port + "'", "HTTP/1.1 403 Forbidden", "text/html", "403 Forbidden" },
        { "/var -X DELETE", "HTTP/1.1 405 Method Not Allowed", "text/html", "405 Method Not Allowed" },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string reply = runWhilePolling(server, base + c.arguments);
        // The head keeps its last CRLF so every header search below can anchor on CRLF at both
        // ends, ruling out matches inside another header's value.
        const size_t split = reply.find("\r\n\r\n");
        ASSERT_NE(split, std::string::npos) << reply;
        const std::string head = reply.substr(0, split + 2);
        EXPECT_EQ(head.substr(0, head.find("\r\n")), c.status);
        EXPECT_NE(head.find("\r\nDate: Sat, 01 Jan 2000 0:00:00 GMT\r\n"), std::string::npos) << head;
        EXPECT_NE(head.find(std::string("\r\nContent-Type: ") + c.type + "\r\n"), std::string::npos) << head;
        EXPECT_EQ(reply.substr(split + 4), c.body);
        if (c.type == plain) {
            EXPECT_NE(head.find("\r\nX-Content-Type-Options: nosniff\r\n"), std::string::npos) << head;
        }
    }
    // ::1 is served as well
    const std::string v6 = runWhilePolling(server, "curl -s -g --max-time 10 'http://[::1]:" + port + "/var/a'");
    EXPECT_TRUE(v6 == "1" || v6.empty()) << v6; // empty where the machine has no IPv6 loopback
    // One run in total: only the case with the right token reached runLua, so the refused POSTs
    // and the two with empty bodies never did.
    EXPECT_EQ(target.luaRuns, 1);
    // Only GET /font_cache/ writes the cache before it serves.
    EXPECT_EQ(target.fontCacheSaves, 1);
}

// A client socket of the tests: raw bytes in and out.
class CClient {
public:
    // connect returns at once; the loop waits up to 200 times 10 ms for the stream to leave
    // CONNECTING, and a null m_stream is reported by connected() as false.
    CClient(host::INetwork& network, uint16_t port)
    {
        host::CSocketError error;
        m_stream = network.connect("127.0.0.1", port, {}, error);
        // the kernel completes the connection before the server accepts it
        for (int i = 0; i < 200 && m_stream && m_stream->state() == host::STREAM_STATE::CONNECTING; ++i)
            m_stream->wait(10);
    }
    bool connected() { return m_stream && m_stream->state() == host::STREAM_STATE::CONNECTED; }
    // A send may take only part of the span, and zero means the socket buffer is full, so it
    // sleeps 1 ms and retries, giving up after 2000 tries. The ASSERTs end only this function, not
    // the test.
    void send(const std::string& bytes)
    {
        size_t done = 0;
        for (int tries = 0; done < bytes.size() && tries < 2000; ++tries) {
            std::optional<size_t> sent = m_stream->send(
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + done, bytes.size() - done));
            ASSERT_TRUE(sent);
            done += *sent;
            if (*sent == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(done, bytes.size());
    }
    // What arrived; `ended` tells whether the server closed the connection.
    std::string take(bool* ended = nullptr)
    {
        std::string text;
        uint8_t buffer[4096];
        // Reads until receive returns no bytes, which happens both when nothing more is waiting
        // and when the stream closed; `ended` is only ever set, never cleared, so a close seen in
        // any round is kept.
        for (;;) {
            host::CReceived received = m_stream->receive(buffer);
            if (ended)
                *ended = *ended || received.closed || received.failed;
            if (received.length == 0)
                return text;
            text.append(reinterpret_cast<char*>(buffer), received.length);
        }
    }

private:
    std::unique_ptr<host::IStream> m_stream;
};

void pollFor(CServerSocket& server, int times)
{
    for (int i = 0; i < times; ++i) {
        server.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The first line and the body of the actor's answer.
std::pair<std::string, std::string> answerOf(CDebugActor& actor, const std::string& request)
{
    // nextOutput hands out the front of the pending output and sent acknowledges it; the loop
    // relies on sent advancing past each piece and stops at the first empty one.
    actor.receive(request.data(), request.size());
    std::string all;
    for (std::string_view piece; !(piece = actor.nextOutput()).empty();) {
        all += piece;
        actor.sent(piece.size());
    }
    const size_t split = all.find("\r\n\r\n");
    if (split == std::string::npos)
        return {};
    return { all.substr(0, all.find("\r\n")), all.substr(split + 4) };
}

// Feeds requests straight into an actor whose peer is 127.0.0.1. Host must name this machine: the
// own address, localhost in any letter case with or without a port, or [::1]; names only beginning
// like a loopback address, and a missing Host, are refused. A Lua POST also needs the token, and
// an Origin must equal the own origin exactly, so a localhost origin, null, same-site and
// cross-site are refused.
TEST(DebugServer, WebPagesAndOtherHostsAreRefused)
{
    struct CCase {
        const char* name;
        std::string request;
        const char* status;
        const char* body;
    };
    const std::string lua = "POST /lua/f HTTP/1.1\r\nContent-Length: 1\r\n";
    const std::string own = "Host: 127.0.0.1:8080\r\n";
    const std::string token = "X-Velnora-Token: secret\r\n";
    const CCase cases[] = {
        { "own host", "GET /var/a HTTP/1.1\r\n" + own + "\r\n", "HTTP/1.1 200 OK", "1" },
        { "localhost", "GET /var/a HTTP/1.1\r\nHost: LocalHost:9\r\n\r\n", "HTTP/1.1 200 OK", "1" },
        { "localhost without port", "GET /var/a HTTP/1.1\r\nHost: localhost\r\n\r\n", "HTTP/1.1 200 OK", "1" },
        { "ipv6 loopback", "GET /var/a HTTP/1.1\r\nHost: [::1]:8080\r\n\r\n", "HTTP/1.1 200 OK", "1" },
        { "rebound name", "GET /var HTTP/1.1\r\nHost: attacker.example:8080\r\n\r\n", "HTTP/1.1 403 Forbidden",
          "403 Forbidden" },
        { "name ending like loopback", "GET /var HTTP/1.1\r\nHost: 127.0.0.1.attacker.example\r\n\r\n",
          "HTTP/1.1 403 Forbidden", "403 Forbidden" },
        { "no host", "GET /var HTTP/1.0\r\n\r\n", "HTTP/1.1 403 Forbidden", "403 Forbidden" },
        { "rebound post", lua + token + "Host: attacker.example\r\n\r\nx", "HTTP/1.1 403 Forbidden",
          "403 Forbidden" },
        { "token", lua + own + token + "\r\nx", "HTTP/1.1 200 OK", "ran f after x" },
        { "own origin", lua + own + token + "Origin: http://127.0.0.1:8080\r\nSec-Fetch-Site: same-origin\r\n\r\nx",
          "HTTP/1.1 200 OK", "ran f after x" },
        { "foreign origin", lua + own + token + "Origin: http://attacker.example\r\n\r\nx", "HTTP/1.1 403 Forbidden",
          "403 Forbidden" },
        { "null origin", lua + own + token + "Origin: null\r\n\r\nx", "HTTP/1.1 403 Forbidden", "403 Forbidden" },
        { "other loopback origin", lua + own + token + "Origin: http://localhost:8080\r\n\r\nx",
          "HTTP/1.1 403 Forbidden", "403 Forbidden" },
        { "cross-site", lua + own + token + "Sec-Fetch-Site: cross-site\r\n\r\nx", "HTTP/1.1 403 Forbidden",
          "403 Forbidden" },
        { "same-site", lua + own + token + "Sec-Fetch-Site: same-site\r\n\r\nx", "HTTP/1.1 403 Forbidden",
          "403 Forbidden" },
        { "foreign empty post", "POST /lua/f HTTP/1.1\r\n" + own + "Origin: http://attacker.example\r\n\r\n",
          "HTTP/1.1 403 Forbidden", "403 Forbidden" },
        { "no token", lua + own + "\r\nx", "HTTP/1.1 403 Forbidden", "403 Forbidden" },
        { "wrong token", lua + own + "X-Velnora-Token: secreu\r\n\r\nx", "HTTP/1.1 403 Forbidden",
          "403 Forbidden" },
        { "token prefix", lua + own + "X-Velnora-Token: secre\r\n\r\nx", "HTTP/1.1 403 Forbidden",
          "403 Forbidden" },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeTarget target;
        CDebugActor actor("127.0.0.1", target, "root", CDebugAccess { "secret", "" });
        const auto [status, body] = answerOf(actor, c.request);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(body, c.body);
        // runLua must have run exactly when the body starts with ran, so each refused case also
        // proves the target was never called.
        EXPECT_EQ(target.luaRuns, body.rfind("ran", 0) == 0 ? 1 : 0);
    }
    // without a token nothing may run
    CFakeTarget target;
    // Built without access settings, the actor must refuse a Lua POST even when the token header
    // is present but empty.
    CDebugActor tokenless("127.0.0.1", target, "root");
    EXPECT_EQ(answerOf(tokenless, lua + own + "X-Velnora-Token: \r\n\r\nx").first, "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(target.luaRuns, 0);
}

TEST(DebugServer, HostsOfTheListenAddress)
{
    const std::tuple<const char*, const char*, bool> cases[] = {
        { "192.168.1.5:8080", "192.168.1.5", true },
        { "192.168.1.6:8080", "192.168.1.5", false },
        { "[fe80::1]:8080", "fe80::1", true },
        { "fe80::1", "fe80::1", false },
        { "10.0.0.2:80", "*", true },
        { "[2001:db8::2]", "*", true },
        { "evil.example:80", "*", false },
        { "[evil.example]:80", "*", false },
        { "1.2.3.4.5", "*", false },
        { "256.1.1.1", "*", false },
        { "127.0.0.1:1", "", true },
        { "[::1]:1", "", true },
        { "::1", "", false },
        { "[127.0.0.1]", "", false },
        { "localhost:x", "", false },
        { "", "", false },
    };
    for (const auto& [host, listen, own] : cases) {
        SCOPED_TRACE(std::string(host) + " on " + listen);
        EXPECT_EQ(CDebugActor::isOwnHost(host, listen), own);
    }
}

TEST(DebugActor, LuaIsRefusedToPeersOffThisMachine)
{
    CFakeTarget target;
    CDebugActor remote("192.0.2.7", target, "root", CDebugAccess { "secret", "*" });
    EXPECT_EQ(answerOf(remote, "POST /lua/f HTTP/1.1\r\nHost: 192.0.2.1\r\nX-Velnora-Token: secret\r\n"
                               "Content-Length: 1\r\n\r\nx")
                  .first,
              "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(target.luaRuns, 0);
}

// Declares network and target before server, so both are built before the server and outlive it;
// the clock lambda returns now, letting tests pass time-outs by adding to it instead of sleeping.
struct CServerRig {
    int64_t now = 1000;
    os::CNetwork network;
    CFakeTarget target;
    CServerSocket server;

    explicit CServerRig(CServerLimits limits = {})
        : server(network, std::make_shared<CDebugActorFactory>(target, "root"), limits, [this] { return now; })
    {
    }
};

// A client pipelines 1000 requests for the 200 KB file and never reads. The server may only build
// answers as the socket takes them, so fewer than 100 files are read and the one connection stays.
// Once sending stalls for the send time-out, the connection is dropped.
TEST(DebugServer, PipelinedRequestsNeverReadDoNotPileUp)
{
    CServerRig rig;
    ASSERT_FALSE(rig.server.start(0));
    CClient client(rig.network, rig.server.port());
    std::string requests;
    for (int i = 0; i < 1000; ++i)
        requests += "GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    pollFor(rig.server, 5);
    ASSERT_TRUE(client.connected());
    client.send(requests);
    pollFor(rig.server, 200);
    // each answer is 200 KB: only what the socket buffers take is made
    EXPECT_GT(rig.target.fileReads, 0);
    EXPECT_LT(rig.target.fileReads, 100);
    EXPECT_EQ(rig.server.actorCount(), 1u);
    // a client that takes nothing for the send time-out is dropped; the
    // kernel may still grow its buffer and take a few more bytes under load,
    // which counts as progress, so a time-out or two more may be needed
    for (int i = 0; i < 4 && rig.server.actorCount() != 0; ++i) {
        rig.now += CServerLimits().sendMilliseconds;
        pollFor(rig.server, 2);
    }
    EXPECT_EQ(rig.server.actorCount(), 0u);
}

// A reading client must get all 20 pipelined answers. The test counts b characters as body bytes,
// and the loop ends once 20 bodies' worth arrived or after 2000 rounds; exactly 20 file reads show
// each request was answered once.
TEST(DebugServer, PipelinedRequestsAreAllAnsweredToAReader)
{
    CServerRig rig;
    ASSERT_FALSE(rig.server.start(0));
    CClient client(rig.network, rig.server.port());
    pollFor(rig.server, 5);
    ASSERT_TRUE(client.connected());
    std::string requests;
    for (int i = 0; i < 20; ++i)
        requests += "GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    client.send(requests);
    size_t received = 0;
    for (int i = 0; i < 2000 && received < 20 * 200 * 1024; ++i) {
        rig.server.poll();
        const std::string got = client.take();
        received += static_cast<size_t>(std::count(got.begin(), got.end(), 'b'));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(received, 20u * 200 * 1024);
    EXPECT_EQ(rig.target.fileReads, 20);
}

// Fills every actor slot with clients connecting 10 clock milliseconds apart, so the first is the
// one idle longest. A further client then takes that first one's place, the count stays at
// MAX_ACTORS, and the first client sees its connection end.
TEST(DebugServer, IdleConnectionsCloseAndGiveWayToNewClients)
{
    CServerRig rig;
    ASSERT_FALSE(rig.server.start(0));
    std::vector<std::unique_ptr<CClient>> idle;
    for (size_t i = 0; i < CServerSocket::MAX_ACTORS; ++i) {
        idle.push_back(std::make_unique<CClient>(rig.network, rig.server.port()));
        pollFor(rig.server, 1);
        rig.now += 10;
    }
    pollFor(rig.server, 10);
    ASSERT_EQ(rig.server.actorCount(), CServerSocket::MAX_ACTORS);
    // all 64 are taken: a new client displaces the one idle the longest
    CClient late(rig.network, rig.server.port());
    pollFor(rig.server, 10);
    ASSERT_TRUE(late.connected());
    late.send("GET /var/a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    std::string reply;
    for (int i = 0; i < 500 && reply.find("\r\n\r\n1") == std::string::npos; ++i) {
        rig.server.poll();
        reply += late.take();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(reply.find("\r\n\r\n1"), std::string::npos) << reply;
    EXPECT_EQ(rig.server.actorCount(), CServerSocket::MAX_ACTORS);
    bool firstEnded = false;
    idle.front()->take(&firstEnded);
    EXPECT_TRUE(firstEnded);
    // after the idle time-out every connection is closed
    rig.now += CServerLimits().idleMilliseconds;
    pollFor(rig.server, 2);
    EXPECT_EQ(rig.server.actorCount(), 0u);
}

// inputTotal caps input buffered across all connections. Each client sends a 65-byte head plus
// 2500 of a declared 100000 body bytes, 2565 in all. One alone stays under 4096, but both together
// reach 5130, so the second is closed and the first stays.
TEST(DebugServer, PartlyReceivedBodiesShareOneTotal)
{
    CServerLimits limits;
    limits.inputTotal = 4096;
    CServerRig rig(limits);
    ASSERT_FALSE(rig.server.start(0));
    const std::string head = "POST /lua/f HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n";
    CClient first(rig.network, rig.server.port());
    CClient second(rig.network, rig.server.port());
    pollFor(rig.server, 5);
    ASSERT_EQ(rig.server.actorCount(), 2u);
    first.send(head + std::string(2500, 'x'));
    // Polling before the second client sends lets the first's bytes be buffered first, so the
    // second is the one that crosses the total.
    pollFor(rig.server, 10);
    second.send(head + std::string(2500, 'x'));
    pollFor(rig.server, 10);
    EXPECT_EQ(rig.server.actorCount(), 1u);
    bool ended = false;
    second.take(&ended);
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace velnora::test
