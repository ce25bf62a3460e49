// The MJA index and frame decoding, and the Theora open path with its
// decoding thread, on untrusted bytes from memory: each opened video is
// updated through a few seconds of a made-up clock (with a jump that drops
// frames) and closed; close must always end the thread.
#include "fs/memory_file.h"
#include "gfx/memory_surface.h"
#include "video/mja.h"
#include "video/theora.h"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace velnora;

namespace {

void play(IVideoLayer& video, uint32_t& now)
{
    for (uint32_t step : { 0u, 16u, 33u, 100u, 1500u, 16u, 250u, 4000u }) {
        now += step;
        video.update();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CMemory bytes = CMemory::copyOf(std::span(data, size));
    {
        CMemoryFile file(bytes, "fuzz.mja");
        const auto frames = CMja::buildIndex(file, size > 3 && (data[3] & 1));
        for (const CMja::CFrame& frame : frames)
            if (uint64_t(frame.offset) + frame.colorSize > size)
                std::abort();
    }
    uint32_t now = 1000;
    for (bool loop : { false, true }) {
        auto surface = std::make_shared<CSurface>();
        CMja mja([&now] { return now; });
        if (!mja.open(surface, std::make_shared<CMemoryFile>(bytes, "fuzz.mja"), loop))
            play(mja, now);
        CTheora theora([&now] { return now; });
        theora.setDelayMargin(loop ? 100 : -1);
        if (!theora.open(surface, std::make_shared<CMemoryFile>(bytes, "fuzz.ogv"), loop)) {
            if (theora.pictureWidth() > CTheora::kMaxSize || theora.pictureHeight() > CTheora::kMaxSize)
                std::abort();
            play(theora, now);
        }
        theora.close();
    }
    return 0;
}
