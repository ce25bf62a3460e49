// The archive's own reader of the keyed index form against the general
// keyed reader it replaced for speed: the same entries, or the same refusal,
// for well-formed archives and thousands of damaged ones.
#include "fs/pack_archive.h"
#include "pack/writer/pack_writer.h"
#include "bytes/serializer/serializer.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace velnora;

namespace {

// The reference verdict for one archive. failed means the whole archive is refused. entries maps
// each kept name to its offset and size, and a later entry with the same name overwrites an
// earlier one.
struct SRef {
    bool failed;
    std::map<std::string, std::pair<uint32_t, uint32_t>> entries;
};
SRef reference(const std::vector<uint8_t>& file)
{
    // The result starts out failed, so every early return means refusal. Only a pass through the
    // whole loop clears the flag.
    SRef ref { true, {} };
    // The reading of the keyed form as the general reader does it.
    if (file.size() < PACK_HEADER_SIZE)
        return ref;
    // The version is an ASCII digit at header byte 2. The little-endian value at byte 3 is the
    // length in bytes of the index that follows the header.
    int version = file[2] - '0';
    uint32_t count = readLittle32(file.data() + 3);
    // The earlier size check keeps this subtraction from wrapping. An index longer than the rest
    // of the file is refused.
    if (count > file.size() - PACK_HEADER_SIZE)
        return ref;
    auto bytes = std::make_shared<std::vector<uint8_t>>(
        file.begin() + PACK_HEADER_SIZE, file.begin() + PACK_HEADER_SIZE + count);
    // For versions that scramble their index, the copy is unscrambled in place before it is
    // parsed.
    if (packIndexScrambled(version))
        scramblePackIndex(*bytes, defaultPackIndexKey());
    CMemory index(bytes);
    size_t length = index.size();
    CSerializer reader;
    uint32_t n;
    // A nonzero result from open counts as failure, as does a missing entry count.
    if (reader.open(CSerializer::FORM_KEYED, std::move(index)) || !reader.read(0, n))
        return ref;
    // The entry count is capped at one per 16 index bytes, so a 160-byte index may claim at most
    // 10 entries.
    if (n > length / 16)
        return ref;
    for (uint32_t i = 0; i < n; ++i) {
        std::string_view name, archivePath;
        uint32_t offset, size;
        if (!reader.readView(0, name) || !reader.beginObject(0))
            return ref;
        bool ok = reader.readView(0, archivePath) && reader.read(0, offset) && reader.read(0, size);
        reader.endObject();
        if (!ok)
            return ref;
        // An entry that runs past the end of the file is dropped without refusing the archive. The
        // 64-bit sum keeps offset 0xFFFFFFF0 plus size 0x20 from wrapping to a small value.
        if (uint64_t(offset) + size > file.size())
            continue;
        ref.entries[std::string(name)] = { offset, size };
    }
    ref.failed = false;
    return ref;
}
void check(const std::vector<uint8_t>& file, int& loaded)
{
    SRef ref = reference(file);
    CMemoryArchiveSource source(CMemory(std::make_shared<std::vector<uint8_t>>(file)));
    auto archive = CPackArchive::load("x", source);
    // The archive under test must refuse exactly the files the reference refuses.
    ASSERT_EQ(ref.failed, archive == nullptr);
    if (!archive)
        return;
    ++loaded;
    // Equal counts plus a successful lookup of every reference name means both readers hold the
    // same set of entries.
    ASSERT_EQ(ref.entries.size(), archive->entryCount());
    for (auto& [name, e] : ref.entries) {
        auto* found = archive->find(name);
        ASSERT_TRUE(found);
        ASSERT_EQ(found->offset, e.first);
        ASSERT_EQ(found->size, e.second);
    }
}

} // namespace

TEST(KeyedIndexTest, ReadsWhatTheGeneralReaderReads)
{
    // The fixed seed makes the damaged archives identical on every run.
    std::mt19937 random(7);
    int loaded = 0, total = 0;
    for (int version : { 6, 7, 8, 9 }) {
        for (int entries : { 1, 2, 5, 30 }) {
            std::vector<SPackEntry> list;
            for (int i = 0; i < entries; ++i)
                list.push_back({ "d\\f" + std::to_string(i % (entries / 2 + 1)) + ".txt", std::string(i % 7, 'a') });
            auto built = buildPackArchive(list, version);
            ASSERT_TRUE(built);
            check(*built, loaded);
            ++total;
            for (int round = 0; round < 500; ++round) {
                std::vector<uint8_t> mutated = *built;
                int edits = 1 + random() % 4;
                for (int e = 0; e < edits; ++e) {
                    // Edits land only past the header, so they damage the index and the entry
                    // data.
                    size_t at = PACK_HEADER_SIZE + random() % (mutated.size() - PACK_HEADER_SIZE);
                    switch (random() % 4) {
                    case 0:
                        mutated[at] = uint8_t(random());
                        break;
                    case 1:
                        mutated[at] ^= uint8_t(1 << (random() % 8));
                        break;
                    case 2:
                        mutated[at] = uint8_t(mutated[at] + (random() % 2 ? 1 : -1));
                        break;
                    case 3:
                        if (mutated.size() > PACK_HEADER_SIZE + 1)
                            mutated.resize(mutated.size() - 1 - random() % 8 % (mutated.size() - PACK_HEADER_SIZE));
                        break;
                    }
                }
                check(mutated, loaded);
                ++total;
                // A fatal assertion inside check only returns from check, so the loop looks here
                // to stop and report which case broke.
                if (HasFatalFailure()) {
                    ADD_FAILURE() << "version " << version << " round " << round;
                    return;
                }
            }
        }
    }
    // enough damaged indexes must still load for the comparison to mean something
    EXPECT_GT(loaded, total / 10);
}
