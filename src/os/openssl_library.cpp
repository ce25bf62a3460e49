/*
 * Loads OpenSSL on demand instead of linking it, and defines the OpenSSL functions the program
 * calls so that each one reaches the real function in the loaded library. The library file names
 * are built from the major version of the headers being compiled against. openTls loads both
 * libraries, and a caller uses it before any of the forwarded functions. Each forwarded function
 * is tied to libcrypto or libssl through the constant its macro names.
 */
#include "os/openssl_library.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/opensslv.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "os/lazy_library.h"

// The two-step macro lets MAJOR be expanded before it is turned into a string, so the version
// macro's value becomes text rather than its name.
#define VELNORA_SONAME_TEXT(MAJOR) #MAJOR
// The two literals are joined by the compiler. For example, a major of 3 gives "libcrypto.so."
// "3", which is "libcrypto.so.3".
#define VELNORA_SONAME(NAME, MAJOR) NAME VELNORA_SONAME_TEXT(MAJOR)

namespace velnora::os {

namespace {

// These constants sit in an unnamed namespace but are still reachable as
// velnora::os::CRYPTO_LIBRARY, which is how the macros below refer to them.
constexpr const char* CRYPTO_LIBRARY = VELNORA_SONAME("libcrypto.so.", OPENSSL_VERSION_MAJOR);
constexpr const char* SSL_LIBRARY = VELNORA_SONAME("libssl.so.", OPENSSL_VERSION_MAJOR);

} // namespace

bool openTls(std::string& error)
{
    // The result is false only when both opens report false. If opening libssl fails, the call
    // returns at once and libcrypto is not tried.
    return CLazyLibrary::named(SSL_LIBRARY).open(error) || CLazyLibrary::named(CRYPTO_LIBRARY).open(error);
}

} // namespace velnora::os

// PARAMETERS is the full parameter list of the definition. ARGUMENTS holds the same names, passed
// on unchanged to the function found in the library.
#define VELNORA_CRYPTO(RESULT, NAME, PARAMETERS, ARGUMENTS)                                                            \
    VELNORA_FORWARD(velnora::os::CRYPTO_LIBRARY, RESULT, NAME, PARAMETERS, ARGUMENTS)
// The same form as VELNORA_CRYPTO, but the symbol is looked up in libssl.
#define VELNORA_SSL(RESULT, NAME, PARAMETERS, ARGUMENTS)                                                               \
    VELNORA_FORWARD(velnora::os::SSL_LIBRARY, RESULT, NAME, PARAMETERS, ARGUMENTS)

// Each line gives one OpenSSL function a definition with its exact result and parameter types, so
// the OpenSSL headers' declarations match it. A function that needs forwarding gets a new line of
// this form here.
VELNORA_CRYPTO(void, ERR_clear_error, (void), ())
VELNORA_CRYPTO(void, ERR_error_string_n, (unsigned long e, char* buf, size_t len), (e, buf, len))
VELNORA_CRYPTO(unsigned long, ERR_get_error, (void), ())
VELNORA_CRYPTO(int, EVP_Digest,
    (const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type, ENGINE* impl),
    (data, count, md, size, type, impl))
VELNORA_CRYPTO(const EVP_MD*, EVP_sha1, (void), ())
VELNORA_CRYPTO(unsigned char*, HMAC,
    (const EVP_MD* evp_md, const void* key, int key_len, const unsigned char* data, size_t data_len, unsigned char* md,
        unsigned int* md_len),
    (evp_md, key, key_len, data, data_len, md, md_len))
VELNORA_CRYPTO(int, X509_VERIFY_PARAM_set1_ip_asc, (X509_VERIFY_PARAM * param, const char* ipasc), (param, ipasc))
VELNORA_CRYPTO(const char*, X509_verify_cert_error_string, (long n), (n))

VELNORA_SSL(long, SSL_CTX_ctrl, (SSL_CTX * ctx, int cmd, long larg, void* parg), (ctx, cmd, larg, parg))
VELNORA_SSL(void, SSL_CTX_free, (SSL_CTX * ctx), (ctx))
VELNORA_SSL(SSL_CTX*, SSL_CTX_new, (const SSL_METHOD* meth), (meth))
VELNORA_SSL(int, SSL_CTX_set_default_verify_paths, (SSL_CTX * ctx), (ctx))
VELNORA_SSL(uint64_t, SSL_CTX_set_options, (SSL_CTX * ctx, uint64_t op), (ctx, op))
VELNORA_SSL(void, SSL_CTX_set_verify, (SSL_CTX * ctx, int mode, SSL_verify_cb callback), (ctx, mode, callback))
VELNORA_SSL(int, SSL_connect, (SSL * ssl), (ssl))
VELNORA_SSL(long, SSL_ctrl, (SSL * ssl, int cmd, long larg, void* parg), (ssl, cmd, larg, parg))
VELNORA_SSL(void, SSL_free, (SSL * ssl), (ssl))
VELNORA_SSL(X509_VERIFY_PARAM*, SSL_get0_param, (SSL * ssl), (ssl))
VELNORA_SSL(int, SSL_get_error, (const SSL* s, int ret_code), (s, ret_code))
VELNORA_SSL(long, SSL_get_verify_result, (const SSL* ssl), (ssl))
VELNORA_SSL(SSL*, SSL_new, (SSL_CTX * ctx), (ctx))
VELNORA_SSL(int, SSL_pending, (const SSL* s), (s))
VELNORA_SSL(int, SSL_read_ex, (SSL * ssl, void* buf, size_t num, size_t* readbytes), (ssl, buf, num, readbytes))
VELNORA_SSL(int, SSL_set1_host, (SSL * s, const char* hostname), (s, hostname))
VELNORA_SSL(int, SSL_set_fd, (SSL * s, int fd), (s, fd))
VELNORA_SSL(void, SSL_set_hostflags, (SSL * s, unsigned int flags), (s, flags))
VELNORA_SSL(int, SSL_write_ex, (SSL * s, const void* buf, size_t num, size_t* written), (s, buf, num, written))
VELNORA_SSL(const SSL_METHOD*, TLS_client_method, (void), ())
