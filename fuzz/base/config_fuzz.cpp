// CIni, the command-line parser and character-set conversion over arbitrary
// bytes. The first byte picks the reader: 0-2 a CIni of that encoding kind,
// 3 the command line, 4 and above a conversion between two code pages.
#include "base/command_line.h"
#include "base/ini.h"
#include "os/charset.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void fuzzIni(velnora::ENCODING encoding, std::string_view text)
{
    velnora::CIni ini(encoding);
    ini.parse(text);
    for (const auto& [name, pairs] : ini.sections()) {
        for (const auto& [key, value] : pairs) {
            // Stored keys are trimmed and never empty; lookups find what iteration sees.
            if (key.empty() || ini.getValue(name, key) != value)
                std::abort();
            ini.getIntOr(name, key, 0);
            ini.getBoolOr(name, key, false);
        }
    }
}

void fuzzCommandLine(std::string_view text)
{
    const velnora::ARGUMENT_MAP arguments = velnora::parseCommandLine(text);
    size_t bytes = 0;
    for (const auto& [key, value] : arguments)
        bytes += value.size();
    if (bytes > text.size())
        std::abort();
}

// REPLACE never fails, and agrees with STRICT whenever STRICT succeeds.
void fuzzConvert(uint8_t selector, std::string_view text)
{
    using velnora::os::CODEPAGE;
    using velnora::os::CONVERT;
    const auto from = static_cast<CODEPAGE>(selector % 5);
    const auto to = static_cast<CODEPAGE>(selector / 5 % 5);
    const auto replaced = velnora::os::convert(text, from, to, CONVERT::REPLACE);
    const auto strict = velnora::os::convert(text, from, to, CONVERT::STRICT);
    if (!replaced || (strict && *strict != *replaced))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] <= velnora::ENCODING_UTF8)
        fuzzIni(static_cast<velnora::ENCODING>(data[0]), text);
    else if (data[0] == 3)
        fuzzCommandLine(text);
    else
        fuzzConvert(static_cast<uint8_t>(data[0] - 4), text);
    return 0;
}
