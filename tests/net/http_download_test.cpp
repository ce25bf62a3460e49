// Bodies written to a file: the old file stays until the new one is whole,
// a link at the name is replaced rather than written through, and the size
// has a ceiling.
#include "net/http_socket.h"
#include "os/network.h"
#include "support/temp_dir.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace velnora::test {
namespace {

// Starts a GET and polls it in 50 ms waits until it leaves RESULT_PENDING or ten seconds pass. A
// true return from get means the request never started and is reported as RESULT_CONNECT_FAILED.
// If the deadline passes, RESULT_PENDING comes back, and that fails the test's comparison.
CHttpSocket::RESULT download(CHttpSocket& socket, const std::string& url)
{
    if (socket.get(url))
        return CHttpSocket::RESULT_CONNECT_FAILED;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    CHttpSocket::RESULT result = CHttpSocket::RESULT_PENDING;
    while (result == CHttpSocket::RESULT_PENDING && std::chrono::steady_clock::now() < until)
        result = socket.waitAndPoll(50);
    return result;
}

// Collects the entry names of a folder and sorts them, so the comparison does not depend on the
// unspecified order of directory_iterator.
std::vector<std::string> names(const std::filesystem::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

TEST(HttpDownload, TheFileIsReplacedOnlyByACompleteBody)
{
    CTestServer server;
    if (!server.started())
        GTEST_SKIP() << "python3 cannot start the test server";
    struct CCase {
        const char* name;
        const char* path;
        uint64_t limit;
        bool link; // the name is a link to another file
        CHttpSocket::RESULT result;
        std::string content;
    };
    // A limit of 0 leaves the socket's own default in place, because setDownloadLimit is then not
    // called. The 300000-byte case shows that the default admits at least that much. Each failing
    // case expects the earlier "old" content to survive.
    const CCase cases[] = {
        { "complete", "/hello", 0, false, CHttpSocket::RESULT_DONE, "hello" },
        { "cut short", "/truncated", 0, false, CHttpSocket::RESULT_RECEIVE_FAILED, "old" },
        { "at the limit", "/big?n=1000", 1000, false, CHttpSocket::RESULT_DONE, std::string(1000, 'x') },
        { "over the limit", "/big?n=1001", 1000, false, CHttpSocket::RESULT_RECEIVE_FAILED, "old" },
        { "over the default limit", "/big?n=300000", 0, false, CHttpSocket::RESULT_DONE, std::string(300000, 'x') },
        { "a link at the name", "/hello", 0, true, CHttpSocket::RESULT_DONE, "hello" },
    };
    os::CNetwork network;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        // elsewhere.txt is the link target in the link case and a sentinel in every case: any
        // write through the link would change its content.
        dir.write("elsewhere.txt", "elsewhere");
        if (c.link)
            std::filesystem::create_symlink(dir.path() / "elsewhere.txt", dir.path() / "out.txt");
        else
            dir.write("out.txt", "old");
        CHttpSocket socket(network);
        socket.setOutputFile(dir.str() + "/out.txt");
        if (c.limit != 0)
            socket.setDownloadLimit(c.limit);
        EXPECT_EQ(download(socket, server.url(c.path)), c.result);
        // In the link case this proves the link itself was replaced by a regular file rather than
        // followed.
        EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "out.txt"));
        EXPECT_EQ(dir.read("out.txt"), c.content);
        EXPECT_EQ(dir.read("elsewhere.txt"), "elsewhere");
        // no temporary file is left behind
        EXPECT_EQ(names(dir.path()), (std::vector<std::string> { "elsewhere.txt", "out.txt" }));
    }
}

} // namespace
} // namespace velnora::test
