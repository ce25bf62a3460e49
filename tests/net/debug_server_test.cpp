#include "net/debug/debug_actor.h"
#include "net/server/http_actor.h"
#include "net/server/http_request.h"
#include "net/server/server_socket.h"
#include "os/network.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

namespace velnora::test {
namespace {

TEST(HttpRequestParser, RequestsAndTheirRefusals)
{
    struct CCase {
        const char* name;
        std::string bytes;
        CHttpRequestParser::RESULT result;
        const char* error;
    };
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
        { "post without length", "POST /lua/f HTTP/1.1\r\n\r\n", CHttpRequestParser::RESULT_ERROR,
          "411 Length Required" },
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

TEST(HttpActor, DateLineMatchesTheCalendar)
{
    EXPECT_EQ(CHttpActor::dateText(946684800), "Sat, 01 Jan 2000 0:00:00 GMT");
    EXPECT_EQ(CHttpActor::dateText(1709251199), "Thu, 29 Feb 2024 23:59:59 GMT");
    EXPECT_EQ(CHttpActor::dateText(0), "Thu, 01 Jan 1970 0:00:00 GMT");
}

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

TEST(DebugActor, VariablesBodyEscapesBackslashesThenLineFeeds)
{
    EXPECT_EQ(CDebugActor::variablesJson({ { "a", "1" }, { "b", "x\\y\nz\"q" } }),
              "{\n\t\"a\": \"1\",\n\t\"b\": \"x\\\\y\\nz\"q\"\n}\n");
    EXPECT_EQ(CDebugActor::variablesJson({}), "{\n}\n");
}

class CFakeTarget : public IDebugTarget {
public:
    std::vector<std::pair<std::string, std::string>> variables() override { return { { "a", "1" }, { "b", "two" } }; }
    std::optional<std::string> variable(const std::string& name) override
    {
        if (name == "a")
            return "1";
        return std::nullopt;
    }
    std::vector<std::pair<std::string, int32_t>> trace() override { return { { "main.iet", 5 }, { "sub.iet", 2 } }; }
    std::string memoryLayer() override { return "bg.png,400,400\n400\n0\n"; }
    std::optional<std::string> readFile(const std::string& name) override
    {
        if (name == "root/index.html")
            return "<p>index</p>";
        if (name == "root/style.css")
            return "p{}";
        if (name == "_font_cache/f.png")
            return "PNG";
        return std::nullopt;
    }
    std::string runLua(const std::string& code, const std::string& function) override
    {
        return "ran " + function + " after " + code;
    }
    int64_t unixTime() override { return 946684800; }
    void saveFontCache() override { ++fontCacheSaves; }
    int fontCacheSaves = 0;
};

// Runs a shell command while the server is polled; its standard output.
std::string runWhilePolling(CServerSocket& server, const std::string& command)
{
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

TEST(DebugServer, EveryRouteThroughCurl)
{
    if (std::system("curl --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "curl is not installed";
    os::CNetwork network;
    CFakeTarget target;
    CServerSocket server(network, std::make_shared<CDebugActorFactory>(target, "root"));
    ASSERT_FALSE(server.start(0));
    const std::string base = "curl -s -i --max-time 10 http://127.0.0.1:" + std::to_string(server.port());
    struct CCase {
        const char* arguments;
        const char* status;
        const char* type;
        std::string body;
    };
    const CCase cases[] = {
        { "/var", "HTTP/1.1 200 OK", "text/html", "{\n\t\"a\": \"1\",\n\t\"b\": \"two\"\n}\n" },
        { "/var/a", "HTTP/1.1 200 OK", "text/html", "1" },
        { "/var/undefined_name", "HTTP/1.1 200 OK", "text/html", "undefined" },
        { "/trace", "HTTP/1.1 200 OK", "text/html", "main.iet(5): \nsub.iet(2): \n" },
        { "/memory_layer", "HTTP/1.1 200 OK", "text/html", "bg.png,400,400\n400\n0\n" },
        { "/font_cache/f.png", "HTTP/1.1 200 OK", "image/png", "PNG" },
        { "/", "HTTP/1.1 200 OK", "text/html", "<p>index</p>" },
        { "/style.css", "HTTP/1.1 200 OK", "text/css", "p{}" },
        { "/missing.png", "HTTP/1.1 404", "text/html", "404 Not Found" },
        { "/%2e%2e/root/index.html --path-as-is", "HTTP/1.1 404", "text/html", "404 Not Found" },
        { "/lua/f -d 'x=1'", "HTTP/1.1 200 OK", "text/html", "ran f after x=1" },
        { "/lua/f -X POST -H 'Content-Length: 0'", "HTTP/1.1 200 OK", "text/html", "Invalid POST body." },
        { "/var -X DELETE", "HTTP/1.1 405 Method Not Allowed", "text/html", "405 Method Not Allowed" },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string reply = runWhilePolling(server, base + c.arguments);
        const size_t split = reply.find("\r\n\r\n");
        ASSERT_NE(split, std::string::npos) << reply;
        const std::string head = reply.substr(0, split + 2);
        EXPECT_EQ(head.substr(0, head.find("\r\n")), c.status);
        EXPECT_NE(head.find("\r\nDate: Sat, 01 Jan 2000 0:00:00 GMT\r\n"), std::string::npos) << head;
        EXPECT_NE(head.find(std::string("\r\nContent-Type: ") + c.type + "\r\n"), std::string::npos) << head;
        EXPECT_EQ(reply.substr(split + 4), c.body);
    }
    // Only GET /font_cache/ writes the cache before it serves.
    EXPECT_EQ(target.fontCacheSaves, 1);
}

TEST(DebugServer, SixtyFiveIdleConnectionsOnlyMakeTheLastOneWait)
{
    os::CNetwork network;
    CFakeTarget target;
    CServerSocket server(network, std::make_shared<CDebugActorFactory>(target, "root"));
    ASSERT_FALSE(server.start(0));
    std::vector<std::unique_ptr<host::IStream>> idle;
    for (int i = 0; i < 65; ++i) {
        host::CSocketError error;
        idle.push_back(network.connect("127.0.0.1", server.port(), {}, error));
        ASSERT_NE(idle.back(), nullptr);
    }
    for (int i = 0; i < 20; ++i) {
        server.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(server.actorCount(), CServerSocket::MAX_ACTORS);
    // one idle client leaves: the waiting one is taken and answered
    idle.front().reset();
    const std::string request = "GET /var/a HTTP/1.1\r\n\r\n";
    host::IStream& last = *idle.back();
    ASSERT_EQ(last.state(), host::STREAM_STATE::CONNECTED);
    ASSERT_EQ(last.send(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(request.data()), request.size())),
              request.size());
    std::string reply;
    for (int i = 0; i < 500 && reply.find("\r\n\r\n1") == std::string::npos; ++i) {
        server.poll();
        uint8_t buffer[1024];
        host::CReceived received = last.receive(buffer);
        reply.append(reinterpret_cast<char*>(buffer), received.length);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_NE(reply.find("\r\n\r\n1"), std::string::npos) << reply;
}

TEST(DebugServer, LuaIsRefusedToPeersOffThisMachine)
{
    CFakeTarget target;
    CDebugActor remote("192.0.2.7", target, "root");
    const std::string request = "POST /lua/f HTTP/1.1\r\nContent-Length: 1\r\n\r\nx";
    remote.receive(request.data(), request.size());
    ASSERT_FALSE(remote.output().empty());
    EXPECT_EQ(remote.output().front().rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u);
}

} // namespace
} // namespace velnora::test
