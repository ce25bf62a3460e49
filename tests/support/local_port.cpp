/*
 * Finds a loopback TCP port a test server can bind by trying random ones, and sets an environment
 * variable for one scope, restoring the earlier value, or its absence, on destruction.
 */
#include "support/local_port.h"

#include <cstdint>
#include <cstdlib>
#include <random>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velnora::test {

int freeLoopbackPort()
{
    // Seeded by the process so parallel test programs try different ports.
    std::mt19937 random(static_cast<unsigned>(getpid()) * 7919u);
    for (int attempt = 0; attempt < 200; ++attempt) {
        // random() % 20000 spans 0..19999, so ports fall in 20000..39999.
        const int port = 20000 + static_cast<int>(random() % 20000);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // The socket is closed at once, so the port is only known free at this moment.
        close(fd);
        if (free)
            return port;
    }
    return 0;
}

CScopedEnv::CScopedEnv(std::string name, const std::string& value)
    : m_name(std::move(name))
{
    // A variable that is set but empty is saved as an empty string and restored as such, not
    // unset.
    if (const char* saved = std::getenv(m_name.c_str()))
        m_saved = saved;
    setenv(m_name.c_str(), value.c_str(), 1);
}

CScopedEnv::~CScopedEnv()
{
    if (m_saved)
        setenv(m_name.c_str(), m_saved->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

} // namespace velnora::test
