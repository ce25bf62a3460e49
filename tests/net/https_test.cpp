// https:// URLs against the test server with a certificate of a test CA.
#include "game_run.h"
#include "support/temp_dir.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velnora::test {
namespace {

// Makes ca.pem, and NAME.pem / NAME.key signed by it for the subject names `names`.
bool makeCertificate(const CTempDir& dir, const std::string& name, const std::string& names)
{
    const std::string d = dir.str();
    dir.write(name + ".cnf", "subjectAltName=" + names + "\nbasicConstraints=CA:FALSE\n");
    std::string commands;
    // The CA is made only once per directory, so the second call reuses it and both leaves share
    // one issuer.
    if (!std::filesystem::exists(dir.path() / "ca.pem"))
        commands += "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + d + "/ca.key -out " + d
            + "/ca.pem -days 2 -subj /CN=VelnoraTestCA && ";
    // -CAcreateserial makes the serial file at the first signing, and the && chain stops at the
    // first failing step.
    commands += "openssl req -newkey rsa:2048 -nodes -keyout " + d + "/" + name + ".key -out " + d + "/" + name
        + ".csr -subj /CN=" + name + " && openssl x509 -req -in " + d + "/" + name + ".csr -CA " + d
        + "/ca.pem -CAkey " + d + "/ca.key -CAcreateserial -out " + d + "/" + name + ".pem -days 2 -extfile " + d
        + "/" + name + ".cnf";
    // The subshell lets one redirect silence the whole chain, and its status is zero only when
    // every step succeeded.
    return std::system(("(" + commands + ") > /dev/null 2>&1").c_str()) == 0;
}

class Https : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This is checked before any certificate is made, so a missing tool skips the test instead
        // of failing it.
        if (std::system("openssl version > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "the openssl command is not installed";
        ASSERT_TRUE(makeCertificate(dir, "good", "DNS:localhost,IP:127.0.0.1"));
        ASSERT_TRUE(makeCertificate(dir, "other", "DNS:other.example"));
    }
    // Clearing the variable keeps the test CA from being trusted in a later test that expects an
    // unknown issuer.
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }

    // Fetches url from a one-file game; the status lands in the game variable code and the body or
    // error text in data.
    CGameRun get(const std::string& url)
    {
        return runGame({ .files = { { "main.iet", "[httpget url=\"" + url
                                                      + "\" varname_code=code varname_data=data]\n[exit]\n" } },
                         .frames = 100 });
    }

    CTempDir dir;
};

TEST_F(Https, TheTestCaMakesTheCertificateTrusted)
{
    CTestServer server({ "--tls", dir.str() + "/good.pem", dir.str() + "/good.key" });
    ASSERT_TRUE(server.started());
    setenv("SSL_CERT_FILE", (dir.str() + "/ca.pem").c_str(), 1);
    // Both names are in the good leaf, one as a DNS entry and one as an IP entry, so each must
    // verify.
    for (const char* host : { "localhost", "127.0.0.1" }) {
        SCOPED_TRACE(host);
        const CGameRun run = get(server.url("/chunked", host, "https"));
        EXPECT_EQ(run.var("code"), "200") << run.var("data");
        EXPECT_EQ(run.var("data"), "abcdefghij");
    }
}

TEST_F(Https, CertificateFailuresAreCodeMinusTwoWithTheReason)
{
    CTestServer good({ "--tls", dir.str() + "/good.pem", dir.str() + "/good.key" });
    CTestServer other({ "--tls", dir.str() + "/other.pem", dir.str() + "/other.key" });
    ASSERT_TRUE(good.started() && other.started());
    // without the test CA the system store does not know the issuer
    CGameRun run = get(good.url("/hello", "localhost", "https"));
    // -2 marks a certificate failure, and data holds a general message together with the
    // verifier's reason.
    EXPECT_EQ(run.var("code"), "-2");
    EXPECT_NE(run.var("data").find("サーバとの通信に失敗しました"), std::string::npos) << run.var("data");
    EXPECT_NE(run.var("data").find("issuer"), std::string::npos) << run.var("data");
    // With the chain now trusted, the only fault left is that localhost is not other.example.
    setenv("SSL_CERT_FILE", (dir.str() + "/ca.pem").c_str(), 1);
    run = get(other.url("/hello", "localhost", "https"));
    EXPECT_EQ(run.var("code"), "-2");
    EXPECT_NE(run.var("data").find("hostname mismatch"), std::string::npos) << run.var("data");
}

TEST_F(Https, ARedirectNeverLeadsFromHttpsToPlainHttp)
{
    CTestServer secure({ "--tls", dir.str() + "/good.pem", dir.str() + "/good.key" });
    CTestServer plain;
    ASSERT_TRUE(secure.started() && plain.started());
    setenv("SSL_CERT_FILE", (dir.str() + "/ca.pem").c_str(), 1);
    // A redirect from https to plain http ends with -3 instead of being followed; the opposite
    // direction below is followed.
    const CGameRun down = get(secure.url("/redirect?to=" + plain.url("/hello"), "localhost", "https"));
    EXPECT_EQ(down.var("code"), "-3") << down.var("data");
    const CGameRun up = get(plain.url("/redirect?to=" + secure.url("/hello", "localhost", "https")));
    EXPECT_EQ(up.var("code"), "200") << up.var("data");
    EXPECT_EQ(up.var("data"), "hello");
}

} // namespace
} // namespace velnora::test
