// First byte: the piece size; the rest arrives at a debug actor in pieces.
// Requests are parsed (with their limits) and each static path stays
// relative and free of "..".
#include "net/debug/debug_actor.h"
#include "net/server/http_request.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velnora;
    if (size == 0)
        return 0;
    const size_t step = size_t(data[0]) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CHttpRequestParser parser;
    for (size_t at = 0; at < bytes.size(); at += step) {
        parser.feed(bytes.substr(at, step));
        for (CHttpRequestParser::RESULT result; (result = parser.next()) == CHttpRequestParser::RESULT_REQUEST;) {
            const CHttpRequest& request = parser.request();
            if (request.body.size() > CHttpRequestParser::MAX_BODY)
                std::abort();
            if (std::optional<std::string> path = CDebugActor::staticPath("root", request.path)) {
                if (path->rfind("root/", 0) != 0 || path->find("/../") != std::string::npos
                    || (path->size() >= 3 && path->compare(path->size() - 3, 3, "/..") == 0))
                    std::abort();
            }
        }
        if (parser.buffered() > CHttpRequestParser::MAX_HEAD + CHttpRequestParser::MAX_BODY + step + 4)
            std::abort();
    }
    return 0;
}
