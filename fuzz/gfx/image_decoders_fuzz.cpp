// PNG (streaming and whole-file) and JPEG decoding on untrusted bytes; the
// first byte picks the decoder.
#include "gfx/image/jpg.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"
#include "fs/memory_file.h"

using namespace velnora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t which = data[0] % 3;
    CMemoryFile file(CMemory(nullptr, data, 1, size - 1), "fuzz");
    CSurface surface;
    if (which == 0)
        (void)CPng().load(surface, file);
    else if (which == 1)
        (void)CPng(true).load(surface, file);
    else
        (void)CJpg().load(surface, file);
    return 0;
}
