// The PSD merged-image decoder on untrusted bytes: it must fail cleanly or
// produce a surface of the declared size and format.
#include "gfx/image/psd_loader.h"
#include "gfx/memory_surface.h"
#include "fs/memory_file.h"

#include <cstdlib>

using namespace velnora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemoryFile file(CMemory(nullptr, data, 0, size), "fuzz.psd");
    CSurface surface;
    if (CPsdLoader(true).load(surface, file))
        return 0;
    if (surface.getFormat() != ISurface::FORMAT_X8R8G8B8 && surface.getFormat() != ISurface::FORMAT_A8R8G8B8)
        std::abort();
    // every byte was written by the decoder; reading them all catches stray sizes
    unsigned sum = 0;
    for (int32_t y = 0; y < surface.getHeight(); ++y)
        for (int32_t x = 0; x < surface.getPitch(); ++x)
            sum += surface.getRow(y)[x];
    return static_cast<int>(sum & 0);
}
