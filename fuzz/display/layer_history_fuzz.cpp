// The layer history of a save on untrusted bytes: load, then the operations
// a loaded game runs on it (rename, remove, save again).
#include "display/script/layer_history.h"
#include "bytes/serializer/serializer.h"

#include <cstdint>

using namespace velnora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CSerializer reader;
    const auto form = (data[0] & 1) ? CSerializer::FORM_SEQUENTIAL : CSerializer::FORM_KEYED;
    (void)reader.open(form, CMemory::copyOf(std::span<const uint8_t>(data + 1, size - 1)));
    CLayerHistory::PATH_MAP paths;
    (void)reader.read(26, paths);
    CLayerHistory history = CLayerHistory::fromPathMap(paths);
    if (!history.entries().empty()) {
        const std::string path = history.entries().front().path;
        history.rename(path, path + ".moved");
        history.remove(path + ".moved");
    }
    CSerializer writer;
    writer.write(26, history.toPathMap());
    writer.finish();
    return 0;
}
