// The layer history of a save on untrusted bytes: load, then the operations
// a loaded game runs on it (rename, remove, save again).
#include "display/script/layer_history.h"
#include "save/serializer/serializer.h"

#include <cstdint>

using namespace velnora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CSerializer reader;
    const auto form = (data[0] & 1) ? CSerializer::FORM_SEQUENTIAL : CSerializer::FORM_KEYED;
    (void)reader.open(form, CMemory::copyOf(std::span<const uint8_t>(data + 1, size - 1)));
    CLayerHistory history;
    history.load(reader);
    if (!history.entries().empty()) {
        const std::string path = history.entries().front().path;
        history.rename(path, path + ".moved");
        history.remove(path + ".moved");
    }
    CSerializer writer;
    history.save(writer);
    writer.finish();
    return 0;
}
