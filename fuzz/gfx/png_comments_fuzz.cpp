// The PNG "tEXt" comment reader on untrusted bytes. Inputs without the PNG
// signature get it prepended, so the fuzzer works on the chunk stream.
#include "gfx/image/png.h"
#include "fs/memory_file.h"

#include <cstring>
#include <vector>

using namespace velnora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    std::vector<uint8_t> bytes;
    if (size < 8 || std::memcmp(data, signature, 8) != 0)
        bytes.assign(signature, signature + 8);
    bytes.insert(bytes.end(), data, data + size);
    CMemoryFile file(CMemory(nullptr, bytes.data(), 0, bytes.size()), "fuzz.png");
    CPng::Comments comments;
    (void)CPng().readComments(file, comments);
    return 0;
}
