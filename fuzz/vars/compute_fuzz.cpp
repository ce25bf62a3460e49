// Feeds arbitrary bytes to the expression evaluator, under each encoding and
// with a few variables defined, and checks that compute never fails loudly.
#include "vars/expr/compute.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the encoding so multibyte literals are covered.
    velnora::CCompute calc(static_cast<velnora::ENCODING>(data[0] % 3));
    calc.addQuote('\'');
    calc.setInt("i", 2);
    calc.setString("s", "0x1f");
    calc.setString("arr.2", "two");
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    calc.compute(text);
    // The same text again, now that names it read are defined.
    calc.compute(text);
    return 0;
}
