/*
 * Runs a table of URLs through CUrl::parse, which returns true on failure, and checks the scheme,
 * host, port and request path of each URL that parses.
 */
#include "net/url.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

struct CUrlCase {
    const char* url;
    bool fails;
    const char* scheme;
    const char* host;
    uint16_t port;
    const char* path;
};

TEST(Url, SplitsIntoItsParts)
{
    // A missing or zero port takes the scheme's default, and the scheme is lower-cased while the
    // host keeps its case. A URL without a scheme keeps port 80, and an empty path or a bare query
    // gets "/". IPv6 brackets and user info are dropped. An empty host, a port above 65535, CR/LF
    // or an open bracket fails.
    const CUrlCase cases[] = {
        { "http://example.com/a/b.php?x=1&y=2", false, "http", "example.com", 80, "/a/b.php?x=1&y=2" },
        { "http://example.com", false, "http", "example.com", 80, "/" },
        { "http://example.com:8080/", false, "http", "example.com", 8080, "/" },
        { "http://example.com:0/x", false, "http", "example.com", 80, "/x" },
        { "https://example.com/x", false, "https", "example.com", 443, "/x" },
        { "HTTP://Example.com/x", false, "http", "Example.com", 80, "/x" },
        { "example.com/dir/", false, "", "example.com", 80, "/dir/" },
        { "http://example.com?q", false, "http", "example.com", 80, "/?q" },
        { "http://[::1]:81/v", false, "http", "::1", 81, "/v" },
        { "http://user:pw@host/x", false, "http", "host", 80, "/x" },
        { "http:///nohost", true, "", "", 0, "" },
        { "", true, "", "", 0, "" },
        { "http://host:99999/", true, "", "", 0, "" },
        { "http://host/a\r\nX-Injected: 1", true, "", "", 0, "" },
        { "http://[::1/", true, "", "", 0, "" },
    };
    for (const CUrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        CUrl url;
        EXPECT_EQ(url.parse(c.url), c.fails);
        if (c.fails)
            continue;
        EXPECT_EQ(url.scheme(), c.scheme);
        EXPECT_EQ(url.host(), c.host);
        EXPECT_EQ(url.port(), c.port);
        EXPECT_EQ(url.requestPath(), c.path);
    }
}

} // namespace
} // namespace velnora::test
