// The unison tag against the Python test server's cloud-save side.
#include "engine_harness.h"
#include "game_run.h"
#include "net/unison/cloud_sync.h"
#include "os/clock.h"
#include "os/network.h"
#include "support/temp_dir.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace velnora::test {
namespace {

// Returns the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void writeAll(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // game runs.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each test hands its temporary directory to the server with --unison. It steers the replies by
// writing reply-info, reply-up and server-file into that directory, and reads the requests and
// uploaded files back from it.
class Unison : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.started())
            GTEST_SKIP() << "python3 cannot start the test server";
    }

    // Runs one unison tag in a game whose folder (the save folder here) holds
    // `local` as slot.dat when given.
    std::unique_ptr<CEngineHarness> sync(const std::optional<std::string>& local, const std::string& url,
                                         uint32_t timeout = 10000, const std::string& localName = "slot.dat")
    {
        // The script sets s.result to kept before the tag, so kept afterwards means the tag wrote
        // nothing there; the & in the id is what the info request check looks for.
        std::map<std::string, std::string> files {
            { "system.ini", systemIni(1, 3) },
            { "main.iet", "[var name=s.result data=kept]\n[unison server=\"" + url
                              + "\" appname=game id=\"me&x\" pass=SECRETWORD file=slot.dat]\n[stop]\n" },
        };
        // The save is written under localName so a test can give it another letter case.
        if (local)
            files[localName] = *local;
        auto game = std::make_unique<CEngineHarness>(files);
        // Each run gets a fresh CCloudSync on the fixture's network and clock, with the time-out
        // in milliseconds.
        registerCloudSyncTag(game->engine(),
                             std::make_shared<CCloudSync>(network, clock, std::make_shared<CFileContext>(), timeout));
        game->frames(3);
        return game;
    }
    std::string requests() { return readAll(dir.path() / "requests"); }

    CTempDir dir;
    // Declared after dir, so dir exists when the argument is built, and the server stops before
    // the directory goes.
    CTestServer server { { "--unison", dir.str() } };
    os::CNetwork network;
    os::CSystemClock clock;
};

TEST_F(Unison, InformationRepliesDecideWhatHappens)
{
    struct CCase {
        const char* info;
        bool local;
        const char* result;
        const char* fileAfter; // nullptr: no local file
    };
    // An NG reply with text puts that text in s.result, while a bare NG or unknown text gives the
    // bad-reply message. "OK,0" with no save moves nothing, "OK,1" downloads, and a large time
    // downloads even over an existing save.
    const CCase cases[] = {
        { "NG,denied", false, "denied", nullptr },
        { "NG", false, "情報取得中にサーバが不正な応答を返しました", nullptr },
        { "what", false, "情報取得中にサーバが不正な応答を返しました", nullptr },
        { "OK,0", false, "kept", nullptr },          // both "time 0": nothing moves
        { "OK,1", false, "kept", "SERVER COPY" },    // the server's is newer: down
        { "OK,4000000000", true, "kept", "SERVER COPY" },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.info);
        writeAll(dir.path() / "reply-info", c.info);
        writeAll(dir.path() / "server-file", "SERVER COPY");
        auto game = sync(c.local ? std::optional<std::string>("LOCAL") : std::nullopt, server.url("/unison"));
        EXPECT_EQ(game->var("s.result"), c.result) << game->log();
        // readAll gives an empty string for a missing file, so the no-file cases test for absence
        // directly.
        if (c.fileAfter)
            EXPECT_EQ(readAll("slot.dat"), c.fileAfter);
        else
            EXPECT_FALSE(std::filesystem::exists("slot.dat"));
        // The password must stay out of the log whatever the reply.
        EXPECT_EQ(game->log().find("SECRETWORD"), std::string::npos) << game->log();
    }
    // values go out unescaped, so "&" in the id splits the query
    EXPECT_NE(requests().find("/unison?mode=info&appname=game&id=me&x&pass=SECRETWORD&filename=slot.dat"),
              std::string::npos)
        << requests();
}

TEST_F(Unison, ADownloadReplacesTheSaveOfAnyLetterCase)
{
    writeAll(dir.path() / "reply-info", "OK,4000000000");
    writeAll(dir.path() / "server-file", "SERVER COPY");
    // The existing save is named Slot.dat, and the download must overwrite it rather than add
    // slot.dat.
    auto game = sync("LOCAL", server.url("/unison"), 10000, "Slot.dat");
    EXPECT_EQ(game->var("s.result"), "kept") << game->log();
    EXPECT_EQ(readAll("Slot.dat"), "SERVER COPY");
    EXPECT_FALSE(std::filesystem::exists("slot.dat"));
}

TEST_F(Unison, ANewerLocalFileIsUploadedAsMultipart)
{
    // For the upload reply, OK keeps s.result, NG,text puts the text there, and anything else
    // gives the upload bad-reply message.
    const std::pair<const char*, const char*> cases[] = {
        { "OK", "kept" },
        { "NG,full", "full" },
        { "nonsense", "アップロード中にサーバが不正な応答を返しました" },
    };
    // A server time of 1 is older than the save just written, so every case uploads.
    writeAll(dir.path() / "reply-info", "OK,1");
    for (const auto& [reply, result] : cases) {
        SCOPED_TRACE(reply);
        writeAll(dir.path() / "reply-up", reply);
        // The save is eleven bytes with a NUL inside, so an upload that stops at the NUL would be
        // caught.
        auto game = sync(std::string("LOCAL\0BYTES", 11), server.url("/unison"));
        EXPECT_EQ(game->var("s.result"), result) << game->log();
        // An upload never changes the local save, whatever the server answers.
        EXPECT_EQ(readAll("slot.dat"), std::string("LOCAL\0BYTES", 11));
        EXPECT_EQ(game->log().find("SECRETWORD"), std::string::npos) << game->log();
    }
    const std::string uploaded = readAll(dir.path() / "uploaded");
    // The body starts with "--", the boundary and CRLF, so "--XYZ\r\n" yields XYZ.
    const std::string boundary = uploaded.substr(2, uploaded.find("\r\n") - 2);
    const auto part = [&](const std::string& name, const std::string& value) {
        return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    // The text fields come first and in this order, sent unescaped, so the id keeps its &.
    const std::string head = part("mode", "up") + part("appname", "game") + part("id", "me&x")
        + part("pass", "SECRETWORD") + part("filename", "slot.dat");
    EXPECT_EQ(uploaded.substr(0, head.size()), head);
    const std::string tail = "Content-Disposition: form-data; name=\"file\"; filename=\"slot.dat\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n"
        + std::string("LOCAL\0BYTES", 11) + "\r\n--" + boundary + "--\r\n";
    // The file part comes last, and the closing boundary ends with "--".
    EXPECT_EQ(uploaded.substr(uploaded.size() - tail.size()), tail);
    // The request header must name the same boundary as the body.
    EXPECT_NE(requests().find("POST multipart/form-data; boundary=" + boundary), std::string::npos);
}

TEST_F(Unison, TransportFailures)
{
    int closedPort = 0;
    {
        // The server is destroyed at once, so closedPort is a port whose listener is gone.
        CTestServer gone;
        closedPort = gone.port();
    }
    writeAll(dir.path() / "reply-info", "silent");
    const std::pair<std::string, const char*> cases[] = {
        { "http:///unison", "サーバへの接続に失敗しました" },
        { "http://127.0.0.1:" + std::to_string(closedPort) + "/unison", "サーバとの通信中に問題が発生しました" },
        { server.url("/unison"), "サーバとの通信中に問題が発生しました" }, // silent: the time-out ends it
    };
    for (const auto& [url, result] : cases) {
        SCOPED_TRACE(url);
        // A time-out of 300 ms keeps the silent case short.
        auto game = sync(std::nullopt, url, 300);
        EXPECT_EQ(game->var("s.result"), result);
    }
}

// A loopback server of one connection that sends the reply headers at once
// and then the body one byte every `gap`.
class CDripServer {
public:
    // Binding port 0 lets the kernel choose, and getsockname reads the chosen port back. Any
    // failing step leaves m_port at 0.
    CDripServer(std::string body, std::chrono::milliseconds gap)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Serves one connection: it reads until the blank line that ends the request headers or
        // until the peer stops, sends the headers at once, then sends the body a byte per gap.
        m_thread = std::thread([this, body = std::move(body), gap] {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size())
                + "\r\nConnection: close\r\n\r\n";
            (void)::send(client, head.data(), head.size(), MSG_NOSIGNAL);
            for (char byte : body) {
                std::this_thread::sleep_for(gap);
                // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising
                // SIGPIPE, and the loop stops there, for example once the client has given up
                // after its time-out.
                if (::send(client, &byte, 1, MSG_NOSIGNAL) != 1)
                    break;
            }
            ::close(client);
        });
    }
    ~CDripServer()
    {
        if (m_listener >= 0)
            ::shutdown(m_listener, SHUT_RDWR); // ends an accept still waiting
        // The thread is joined before the listener is closed, so it never touches a closed
        // descriptor.
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/unison"; }
    bool started() const { return m_port != 0; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// The time-out is silence, not the length of the exchange: a reply that takes
// longer than the time-out in all but never pauses that long is waited for.
TEST_F(Unison, OnlyASilenceLongerThanTheTimeOutFails)
{
    using std::chrono::milliseconds;
    // In the silent case the first gap of 700 ms already exceeds the 400 ms time-out; "OK,00000"
    // pads the live reply to 8 bytes and ends the same way as OK,0.
    const struct {
        const char* name;
        const char* body;
        milliseconds gap;
        uint32_t timeout;
        const char* result;
    } cases[] = {
        // 8 bytes 0.3 s apart: 2.4 s in all under a time-out of 2 s
        { "slow but live", "OK,00000", milliseconds(300), 2000, "kept" },
        { "silent longer than the time-out", "OK,0", milliseconds(700), 400, "サーバとの通信中に問題が発生しました" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CDripServer drip(test.body, test.gap);
        ASSERT_TRUE(drip.started());
        auto game = sync(std::nullopt, drip.url(), test.timeout);
        EXPECT_EQ(game->var("s.result"), test.result) << game->log();
    }
}

TEST_F(Unison, AnErrorPageNeverReplacesTheSave)
{
    writeAll(dir.path() / "reply-info", "OK,4000000000");
    std::filesystem::remove(dir.path() / "server-file"); // the server's handler fails: 500 or a closed socket
    // The info reply calls the server copy newer but its download fails, so the save keeps LOCAL
    // and the result is the same message as a time-out.
    auto game = sync(std::string("LOCAL"), server.url("/unison"));
    EXPECT_EQ(game->var("s.result"), "サーバとの通信中に問題が発生しました");
    EXPECT_EQ(readAll("slot.dat"), "LOCAL");
}

} // namespace
} // namespace velnora::test
