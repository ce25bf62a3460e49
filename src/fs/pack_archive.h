#pragma once
// The index of one loaded pack archive: entry names to positions, plus the
// content key when its entries are enciphered. Patches merged into a main
// archive keep their own index, which their entries point at.
#include "bytes/buffer/memory.h"
#include "fs/pack_format.h"
#include "os/large_memory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

// Random access to the bytes of an archive file.
class IArchiveSource {
public:
    virtual ~IArchiveSource() = default;
    virtual uint64_t size() = 0;
    // True on failure or short read.
    [[nodiscard]] virtual bool readAt(uint64_t offset, void* buffer, size_t length) = 0;
};

class CMemoryArchiveSource final : public IArchiveSource {
public:
    explicit CMemoryArchiveSource(CMemory bytes)
        : m_bytes(std::move(bytes))
    {
    }
    uint64_t size() override { return m_bytes.size(); }
    [[nodiscard]] bool readAt(uint64_t offset, void* buffer, size_t length) override;

private:
    CMemory m_bytes;
};

class CPackArchive : public std::enable_shared_from_this<CPackArchive> {
public:
    struct SEntry {
        uint32_t offset = 0; // in the archive file
        uint32_t size = 0;
        uint32_t source = 0; // 0: this archive, n: the n-th merged patch
    };

    // Reads the archive in `source`; null when it is not a usable archive.
    // `indexKey` unscrambles the index of versions 3, 5, 7 and 9; a wrong
    // one reads as a broken index.
    [[nodiscard]] static std::shared_ptr<CPackArchive> load(std::string path, IArchiveSource& source,
                                                            const PACK_INDEX_KEY& indexKey = defaultPackIndexKey());

    const std::string& path() const { return m_path; }
    int version() const { return m_version; }
    bool enciphered() const { return m_enciphered; }
    const PACK_KEY& key() const { return m_key; }
    size_t entryCount() const { return m_slots.size(); }

    const SEntry* find(std::string_view name) const;
    // The archive that holds the bytes of `entry`: this one or a patch.
    std::shared_ptr<const CPackArchive> holder(const SEntry& entry) const;
    // Entry names in byte order.
    std::vector<std::string> names() const;
    // Every entry of `patch` replaces the entry of the same name.
    void merge(std::shared_ptr<const CPackArchive> patch);

private:
    [[nodiscard]] bool readRecords(IArchiveSource& source, uint32_t count, uint32_t base);
    [[nodiscard]] bool readIndex(CMemory index);
    [[nodiscard]] bool readSequential(CMemory index);
    [[nodiscard]] bool readKeyed(CMemory index);
    void add(std::string_view name, uint32_t offset, uint32_t size);
    // The entry table: one flat hash table instead of a node per entry, since
    // a big archive has hundreds of thousands of names to mount at start-up.
    void reserveEntries(size_t count);
    void put(std::string_view name, const SEntry& entry);
    void rehash(size_t bucketCount);
    static uint32_t hashName(std::string_view name);

    std::string m_path;
    int m_version = 0;
    uint64_t m_fileSize = 0;
    bool m_enciphered = false;
    PACK_KEY m_key {};
    CMemory m_names; // the bytes the entry names are views of
    struct SSlot {
        std::string_view name;
        SEntry entry;
    };
    std::vector<SSlot, os::TLargeAllocator<SSlot>> m_slots;       // in the order first added
    // The bucket keeps the name's hash, so probing past other names does not
    // touch their slots; a power of two of them, at most half used.
    struct SBucket {
        uint32_t slot = 0; // 1 + index into m_slots, 0 when free
        uint32_t hash = 0;
    };
    std::vector<SBucket, os::TLargeAllocator<SBucket>> m_buckets;
    std::vector<std::shared_ptr<const CPackArchive>> m_patches; // their names stay alive with them
};

} // namespace velnora
