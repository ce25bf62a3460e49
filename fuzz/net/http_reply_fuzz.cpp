// First byte: the size of the pieces the rest is fed in (1-256), so the
// parser meets every split of lines and chunks. A reply must come out the
// same fed whole or in pieces, and never keep more than its limits.
#include "net/http_response.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct COutcome {
    velnora::CHttpResponse::RESULT result;
    std::string body;
};

COutcome run(std::string_view reply, size_t step)
{
    velnora::CHttpResponse response;
    std::string body;
    response.setSink([&](std::string_view bytes) {
        body.append(bytes);
        return body.size() > (1u << 20);
    });
    velnora::CHttpResponse::RESULT result = velnora::CHttpResponse::RESULT_MORE;
    for (size_t at = 0; at < reply.size() && result == velnora::CHttpResponse::RESULT_MORE; at += step)
        result = response.feed(reply.substr(at, step));
    if (result == velnora::CHttpResponse::RESULT_MORE)
        result = response.finish();
    return { result, body };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t step = size_t(data[0]) + 1;
    const std::string_view reply(reinterpret_cast<const char*>(data + 1), size - 1);
    const COutcome pieces = run(reply, step);
    const COutcome whole = run(reply, reply.size() + 1);
    if (pieces.result != whole.result || (pieces.result == velnora::CHttpResponse::RESULT_COMPLETE && pieces.body != whole.body))
        std::abort();
    return 0;
}
