// Headless input files come from authors: any bytes must parse or be
// reported, never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/headless/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velnora::headless::CInputScript script;
    std::vector<velnora::headless::CInputScriptError> errors;
    (void)script.parse(std::string_view(reinterpret_cast<const char*>(data), size), errors);
    for (const auto& error : errors)
        (void)velnora::headless::formatInputError("fuzz", error);
    if (!script.events().empty())
        (void)script.eventsBetween(script.events().front().frame, script.events().back().frame);
    return 0;
}
