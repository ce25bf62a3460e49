// Any text: a URL either fails or gives a request path that starts with "/"
// and holds no control character (so it cannot add request lines).
#include "net/url.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velnora::CUrl url;
    if (url.parse(std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    const std::string path = url.requestPath();
    if (path.empty() || path.front() != '/' || url.host().empty() || url.port() == 0)
        std::abort();
    for (unsigned char c : path + url.host())
        if (c < 0x20 || c == 0x7f)
            std::abort();
    return 0;
}
