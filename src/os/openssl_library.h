#pragma once
// OpenSSL is opened the first time a run needs it (an https connection, a
// pack archive's key, a script's digest), not when the program starts. The
// OpenSSL functions the program calls are defined in openssl_library.cpp and
// forward to the opened libraries.
#include <string>

namespace velnora::os {

// Opens libssl (and with it libcrypto) once; false when TLS can be used,
// otherwise `error` says why.
[[nodiscard]] bool openTls(std::string& error);

} // namespace velnora::os
