// Loads the variable store from arbitrary save bytes (keyed and sequential
// forms), then saves it again.
#include "bytes/serializer/serializer.h"
#include "vars/velnora_variables.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto form = static_cast<velnora::CSerializer::FORM>(data[0] & 1);
    velnora::CSerializer reader;
    if (reader.open(form, velnora::CMemory::copyOf(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1))))
        return 0;
    velnora::CVelnoraVariables variables(velnora::ENCODING_UTF8);
    variables.setInt("g.kept", 1);
    reader.read(1, variables);
    variables.compute("a+1");
    velnora::CSerializer writer;
    writer.write(2, 0);
    writer.write(1, variables);
    writer.finish();
    return 0;
}
