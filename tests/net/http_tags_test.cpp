// httpget and httppost in whole headless games against the Python test server.
#include "game_run.h"
#include "test_server.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

// Builds an httpget tag that stores the status in code and the body in data. extra is pasted
// inside the brackets, so it must start with a space.
std::string getTag(const std::string& url, const std::string& extra = {})
{
    return "[httpget url=\"" + url + "\" varname_code=code varname_data=data" + extra + "]\n";
}

// A value as the variable dump gives it back: line feeds and backslashes escaped.
std::string undumped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash followed by n becomes a line feed, and any other escaped character stands
        // for itself. For example, a\nb becomes a, a line feed and b, and a double backslash
        // becomes one backslash. A lone backslash at the very end is copied as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[i + 1] == 'n' ? '\n' : text[i + 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Appends [exit] so the game ends after the script, and runs it headless with a budget of 100
// frames. The script always becomes main.iet and replaces any file of that name passed in files.
CGameRun play(const std::string& script, std::map<std::string, std::string> files = {})
{
    files["main.iet"] = script + "[exit]\n";
    return runGame({ .files = files, .frames = 100 });
}

class HttpTags : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.started())
            GTEST_SKIP() << "python3 cannot start the test server";
    }
    CTestServer server;
};

TEST_F(HttpTags, GetsDeliverStatusAndBody)
{
    struct CCase {
        const char* path;
        const char* code;
        std::string data;
    };
    // Besides the body text, each run checks that s.http.cancel reads 0 afterwards. /loop yields
    // code -3 and an error message in place of a status and body.
    const CCase cases[] = {
        { "/hello", "200", "hello" },
        { "/chunked", "200", "abcdefghij" }, // three chunks 30 ms apart
        { "/zero", "200", "ab" },            // cut at the zero byte
        { "/close", "200", "until close" },
        { "/status?code=404", "404", "s" },
        { "/loop", "-3", "サーバからの受信に失敗しました (0,0)" },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.path);
        const CGameRun run = play(getTag(server.url(c.path)));
        EXPECT_EQ(run.var("code"), c.code) << run.log;
        EXPECT_EQ(run.var("data"), c.data);
        EXPECT_EQ(run.var("s.http.cancel"), "0");
    }
}

TEST_F(HttpTags, TheReplyLandsInTheSameFrameHoweverSlowTheServer)
{
    // /hello answers at once, /chunked takes 90 ms: the runs end on the same frame
    const CGameRun fast = play(getTag(server.url("/hello")));
    const CGameRun slow = play(getTag(server.url("/chunked")));
    EXPECT_EQ(fast.var("code"), "200");
    EXPECT_EQ(slow.var("code"), "200");
    // Comparing frame counts rather than time shows delivery is tied to the frame after the tag,
    // not to when the bytes arrive.
    EXPECT_EQ(fast.frames, slow.frames);
    EXPECT_LT(fast.frames, 10);
}

TEST_F(HttpTags, ARedirectToAnotherServerReportsTheFinalStatus)
{
    CTestServer other;
    ASSERT_TRUE(other.started());
    // "localhost" may name ::1 first, where nothing listens: the next address serves
    const CGameRun run = play(getTag(server.url("/redirect?to=" + other.url("/hello", "localhost"))));
    EXPECT_EQ(run.var("code"), "200") << run.log;
    EXPECT_EQ(run.var("data"), "hello");
}

TEST_F(HttpTags, RedirectsFollowOnlyWebAddresses)
{
    const std::string authority = "127.0.0.1:" + std::to_string(server.port());
    // Locations with other schemes end the request with -3. The scheme-relative and the
    // path-relative location both resolve to /hello on the same server.
    const std::pair<std::string, const char*> cases[] = {
        { "gopher://" + authority + "/hello", "-3" },
        { "ftp://" + authority + "/hello", "-3" },
        { "file:///etc/passwd", "-3" },
        { "//" + authority + "/hello", "200" }, // the same scheme
        { "hello", "200" },                     // relative to the folder of /redirect
    };
    for (const auto& [location, code] : cases) {
        SCOPED_TRACE(location);
        const CGameRun run = play(getTag(server.url("/redirect?to=" + location)));
        EXPECT_EQ(run.var("code"), code) << run.var("data");
        if (std::string(code) == "200") {
            EXPECT_EQ(run.var("data"), "hello");
        }
    }
}

TEST_F(HttpTags, CredentialsAreNotSentToAnotherServer)
{
    CTestServer other;
    ASSERT_TRUE(other.started());
    // Three credential headers and one ordinary header are sent. The ordinary one must reach every
    // target, and the credentials reach only a target with the first request's host name and port.
    const std::string headers = " header_key0=Authorization header_value0=\"Basic c2VjcmV0\" header_key1=cookie"
                                " header_value1=session header_key2=Proxy-Authorization header_value2=proxy"
                                " header_key3=X-Other header_value3=kept";
    struct CCase {
        const char* name;
        std::string target;
        bool credentials;
    };
    const CCase cases[] = {
        { "same server", "/headers", true },
        { "another port", other.url("/headers"), false },
        { "another host name", server.url("/headers", "localhost"), false },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CGameRun run = play(getTag(server.url("/redirect?to=" + c.target), headers));
        ASSERT_EQ(run.var("code"), "200") << run.log;
        const std::string echo = undumped(run.var("data"));
        EXPECT_NE(echo.find("X-Other: kept\r\n"), std::string::npos) << echo;
        // undumped restores the line breaks the dump escaped, so each header can be matched
        // together with its CRLF.
        EXPECT_EQ(echo.find("Authorization: Basic c2VjcmV0\r\n") != std::string::npos, c.credentials) << echo;
        EXPECT_EQ(echo.find("cookie: session\r\n") != std::string::npos, c.credentials) << echo;
        EXPECT_EQ(echo.find("Proxy-Authorization: proxy\r\n") != std::string::npos, c.credentials) << echo;
    }
}

TEST_F(HttpTags, FailuresGiveTheirCodeAndMessage)
{
    // The server in this block is destroyed when the block ends, leaving a port where nothing is
    // expected to listen.
    int closedPort = 0;
    {
        CTestServer gone;
        closedPort = gone.port();
    }
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    const std::pair<std::string, std::pair<const char*, const char*>> cases[] = {
        { "http:///", { "-1", "ドメインが見つからないか、不正なURLです" } },
        { "http://no-such-host.invalid/", { "-1", "ドメインが見つからないか、不正なURLです" } },
        { refused, { "-2", "サーバとの通信に失敗しました (111,1)" } },
    };
    for (const auto& [url, expected] : cases) {
        SCOPED_TRACE(url);
        const CGameRun run = play(getTag(url));
        EXPECT_EQ(run.var("code"), expected.first);
        // rfind at position 0 checks only that data begins with the expected message, so any
        // details after it are free.
        EXPECT_EQ(run.var("data").rfind(expected.second, 0), 0u) << run.var("data");
    }
}

TEST_F(HttpTags, ExtraHeadersAndFormPostsReachTheServer)
{
    const CGameRun run = play("[httppost url=\"" + server.url("/echo")
                              + "\" key0=a value0=1 key1=b value1=\"x y\" header_key0=X-Test header_value0=yes"
                                " header_key1=X-Skipped varname_code=code varname_data=data]\n");
    EXPECT_EQ(run.var("code"), "200") << run.log;
    const std::string echo = undumped(run.var("data"));
    EXPECT_EQ(echo.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << echo;
    EXPECT_NE(echo.find("User-Agent: CHttpSocket/1.0 (Linux) Velnora Framework\r\n"), std::string::npos);
    EXPECT_NE(echo.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_NE(echo.find("X-Test: yes\r\n"), std::string::npos);
    EXPECT_EQ(echo.find("X-Skipped"), std::string::npos);
    // The form body a=1&b=x y is 9 bytes: the space in the value reaches the server unescaped, and
    // the body ends the echo.
    EXPECT_NE(echo.find("Content-Length: 9\r\n"), std::string::npos);
    EXPECT_EQ(echo.substr(echo.size() - 9), "a=1&b=x y");
}

TEST_F(HttpTags, AFileFieldMakesTheWholePostMultipart)
{
    // Because one field uses file1 instead of value1, every field is sent as a multipart part, the
    // plain one included. The file part carries only the file's base name.
    const CGameRun run = play("[httppost url=\"" + server.url("/echo")
                                  + "\" key0=a value0=1 key1=up file1=data/note.txt varname_code=code"
                                    " varname_data=data]\n",
                              { { "data/note.txt", "NOTE" } });
    EXPECT_EQ(run.var("code"), "200") << run.log;
    const std::string echo = undumped(run.var("data"));
    // the boundary is the time in seconds on the virtual calendar (2000-01-01 and a second)
    const std::string type = "Content-Type: multipart/form-data; boundary=946684801\r\n";
    EXPECT_NE(echo.find(type), std::string::npos) << echo;
    const std::string body = "--946684801\r\n"
                             "Content-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                             "--946684801\r\n"
                             "Content-Disposition: form-data; name=\"up\"; filename=\"note.txt\"\r\n\r\nNOTE\r\n"
                             "--946684801--\r\n";
    ASSERT_GE(echo.size(), body.size());
    EXPECT_EQ(echo.substr(echo.size() - body.size()), body);
}

TEST_F(HttpTags, PostParameterErrorsAreReported)
{
    const CGameRun missing = play("[httppost url=\"" + server.url("/echo")
                                  + "\" key0=a file0=absent.txt varname_code=code]\n");
    // Both mistakes are reported in the log. In the missing-file case code is never set.
    EXPECT_NE(missing.log.find("file0パラメータで指定されたファイルが見つかりません。"), std::string::npos)
        << missing.log;
    EXPECT_FALSE(missing.has("code"));
    const CGameRun lonely = play("[httppost url=\"" + server.url("/echo") + "\" key0=a varname_code=code]\n");
    EXPECT_NE(lonely.log.find("key0パラメータに対応する value0パラメータまたは file0パラメータがありません。"),
              std::string::npos)
        << lonely.log;
}

TEST_F(HttpTags, AKeptConnectionServesTheNextRequest)
{
    // Three requests run in turn in one game, and only the last, /count, is checked; it must
    // answer 1.
    const CGameRun run = play(getTag(server.url("/hello")) + getTag(server.url("/hello"))
                              + getTag(server.url("/count")));
    EXPECT_EQ(run.var("code"), "200");
    EXPECT_EQ(run.var("data"), "1");
}

TEST_F(HttpTags, OutputFileNamesMustStayInTheGameFolder)
{
    // Absolute paths, parent steps (even after a folder name) and a drive-letter path are all
    // refused: code stays unset and the log names the filename parameter.
    for (const char* name : { "/tmp/x.txt", "../x.txt", "a/../../x.txt", "C:\\x.txt" }) {
        SCOPED_TRACE(name);
        const CGameRun run = play(getTag(server.url("/hello"), std::string(" filename=\"") + name + "\""));
        EXPECT_FALSE(run.has("code"));
        EXPECT_NE(run.log.find("filenameパラメータ"), std::string::npos) << run.log;
    }
}

TEST_F(HttpTags, TheDownloadLimitIsALauncherOption)
{
    // The launcher option sets the ceiling to 1000 bytes: a body of exactly 1000 succeeds, and one
    // byte more gives -3.
    for (const auto& [size, code] : { std::pair { 1000, "200" }, std::pair { 1001, "-3" } }) {
        SCOPED_TRACE(size);
        const CGameRun run = runGame(
            { .files = { { "main.iet", getTag(server.url("/big?n=" + std::to_string(size)), " filename=big.txt")
                                           + "[exit]\n" } },
              .frames = 100,
              .extraArguments = { "--http-max-download=1000" } });
        EXPECT_EQ(run.var("code"), code) << run.errors << run.log;
    }
}

TEST_F(HttpTags, ABodyToAFileLeavesTheTextEmpty)
{
    // Even with folders in the name the request succeeds, and data stays empty because the body
    // went to the file.
    const CGameRun run = play(getTag(server.url("/hello"), " filename=\"down/x/hello.txt\""));
    EXPECT_EQ(run.var("code"), "200") << run.log;
    EXPECT_EQ(run.var("data"), "");
}

} // namespace
} // namespace velnora::test
