// Pack archive loading from untrusted bytes. An input whose first byte is 1 to
// 9 is an index body of that version (the header is made up around it), so the
// fuzzer reaches the index parsers without learning the header first.
#include "fs/pack_archive.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace velnora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bytes = std::make_shared<std::vector<uint8_t>>(data, data + size);
    if (size > 0 && data[0] >= 1 && data[0] <= 9) {
        uint32_t length = static_cast<uint32_t>(size - 1);
        std::vector<uint8_t> built = { 'p', 'f', static_cast<uint8_t>('0' + data[0]), uint8_t(length),
                                       uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24) };
        built.insert(built.end(), data + 1, data + size);
        if (packIndexScrambled(data[0]))
            scramblePackIndex({ built.data() + PACK_HEADER_SIZE, length });
        *bytes = std::move(built);
    }
    CMemoryArchiveSource source { CMemory(bytes) };
    auto archive = CPackArchive::load("fuzz.pfs", source);
    if (!archive)
        return 0;
    for (const std::string& name : archive->names()) {
        const CPackArchive::SEntry* entry = archive->find(name);
        if (!entry || uint64_t(entry->offset) + entry->size > bytes->size())
            std::abort(); // every kept entry must lie inside the file
        std::vector<uint8_t> contents(bytes->begin() + entry->offset, bytes->begin() + entry->offset + entry->size);
        encipherPackBytes(contents, 0, archive->holder(*entry)->key());
    }
    return 0;
}
