#include "fs/pack_archive.h"

#include "os/large_memory.h"
#include "bytes/serializer/serializer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <span>
#include <vector>

namespace velnora {

namespace {

// The smallest index bytes one entry can take, to refuse absurd counts.
constexpr uint32_t MIN_ENTRY_V1 = 12;        // name length, offset, size
constexpr uint32_t MIN_ENTRY_OBJECT = 24;    // plus object length, member count, path length
constexpr uint32_t MIN_ENTRY_KEYED = 16;     // name length, path length, offset, size

// The keyed index form read the way the general reader reads it with key 0
// everywhere: values one after another, each object starting at the next
// scope base of the trailing table. Only the bases are kept, since a big
// index has one scope per entry and its key tables are never consulted.
class CKeyedIndex {
public:
    // True when the trailing scope table is malformed.
    bool open(std::span<const uint8_t> data)
    {
        m_data = data.data();
        const size_t size = data.size();
        if (size < 8)
            return true;
        const uint32_t indexOffset = readLittle32(m_data + size - 4);
        if (indexOffset > size - 8)
            return true;
        m_end = size - 4;
        m_at = indexOffset;
        uint32_t count;
        if (!readU32(count) || count == 0 || count > remaining() / 8)
            return true;
        m_bases.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t base, keys;
            if (!readU32(base) || !readU32(keys) || keys > remaining() / 8)
                return true;
            m_at += size_t(keys) * 8; // a key and an offset each
            m_bases.push_back(base);
        }
        // One scope per base, the first listed winning; written data lists
        // the root last, after the others in ascending order.
        if (m_bases.size() > 1 && std::is_sorted(m_bases.begin(), m_bases.end() - 1)
            && m_bases.back() < m_bases.front())
            std::rotate(m_bases.begin(), m_bases.end() - 1, m_bases.end());
        else if (!std::is_sorted(m_bases.begin(), m_bases.end()))
            std::stable_sort(m_bases.begin(), m_bases.end());
        m_bases.erase(std::unique(m_bases.begin(), m_bases.end()), m_bases.end());
        m_end = indexOffset;
        m_at = 0;
        return false;
    }
    // False when the value does not fit before the scope table.
    bool readU32(uint32_t& value)
    {
        if (m_at > m_end || remaining() < 4)
            return false;
        value = readLittle32(m_data + m_at);
        m_at += 4;
        return true;
    }
    bool readView(std::string_view& text)
    {
        const size_t start = m_at;
        uint32_t length;
        if (!readU32(length))
            return false;
        if (length > remaining()) {
            m_at = start;
            return false;
        }
        text = std::string_view(reinterpret_cast<const char*>(m_data + m_at), length);
        m_at += length;
        return true;
    }
    // To the start of the next object; false when no scope is left.
    bool nextObject()
    {
        if (m_next >= m_bases.size())
            return false;
        m_at = std::min<size_t>(m_bases[m_next++], m_end);
        return true;
    }

private:
    size_t remaining() const { return m_end - m_at; }

    const uint8_t* m_data = nullptr;
    size_t m_end = 0;
    size_t m_at = 0;
    size_t m_next = 1; // the root scope is the first
    std::vector<uint32_t> m_bases;
};

} // namespace

bool CMemoryArchiveSource::readAt(uint64_t offset, void* buffer, size_t length)
{
    if (offset > m_bytes.size() || length > m_bytes.size() - offset)
        return true;
    if (length)
        std::memcpy(buffer, m_bytes.data() + offset, length);
    return false;
}

std::shared_ptr<CPackArchive> CPackArchive::load(std::string path, IArchiveSource& source,
                                                 const PACK_INDEX_KEY& indexKey)
{
    auto archive = std::make_shared<CPackArchive>();
    archive->m_path = std::move(path);
    archive->m_fileSize = source.size();
    uint8_t head[2];
    if (source.readAt(0, head, 2))
        return nullptr;
    uint64_t base = 0;
    if (head[0] == 'M') {
        // An archive appended to a program file.
        uint8_t field[4];
        if (head[1] != 'Z' || source.readAt(PACK_PROGRAM_BASE_FIELD, field, 4))
            return nullptr;
        base = readLittle32(field);
        if (base == 0) {
            if (archive->m_fileSize < 4 || source.readAt(archive->m_fileSize - 4, field, 4))
                return nullptr;
            base = readLittle32(field);
        }
    }
    uint8_t header[PACK_HEADER_SIZE];
    if (source.readAt(base, header, PACK_HEADER_SIZE) || header[0] != 'p' || header[1] != 'f' || header[2] < '0'
        || header[2] > '9')
        return nullptr;
    archive->m_version = header[2] - '0';
    uint32_t count = readLittle32(header + 3);
    uint64_t indexStart = base + PACK_HEADER_SIZE;
    if (archive->m_version == 0)
        return archive->readRecords(source, count, static_cast<uint32_t>(base)) ? nullptr : archive;
    if (count > archive->m_fileSize - indexStart)
        return nullptr;
    std::shared_ptr<uint8_t> bytes = os::allocateLarge(count);
    if (!bytes || source.readAt(indexStart, bytes.get(), count))
        return nullptr;
    const std::span<uint8_t> index(bytes.get(), count);
    if (packIndexScrambled(archive->m_version))
        scramblePackIndex(index, indexKey);
    // The content key hashes the whole index: on another core while the
    // entries are read (or here, when no thread can be had).
    std::future<PACK_KEY> key;
    if (packContentsEnciphered(archive->m_version))
        key = std::async(std::launch::async | std::launch::deferred, [index] { return packContentKey(index); });
    const uint8_t* data = bytes.get();
    const bool failed = archive->readIndex(CMemory(std::move(bytes), data, 0, count));
    if (key.valid()) {
        archive->m_enciphered = true;
        archive->m_key = key.get(); // before the index can go with a failed archive
    }
    return failed ? nullptr : archive;
}

bool CPackArchive::readRecords(IArchiveSource& source, uint32_t count, uint32_t base)
{
    uint64_t start = uint64_t(base) + PACK_HEADER_SIZE;
    if (count > (m_fileSize - start) / PACK_RECORD_SIZE)
        return true; // a short read of any record fails the whole load
    const size_t length = size_t(count) * PACK_RECORD_SIZE;
    std::shared_ptr<uint8_t> records = os::allocateLarge(length);
    if (!records || source.readAt(start, records.get(), length))
        return true;
    const uint8_t* data = records.get();
    m_names = CMemory(std::move(records), data, 0, length);
    reserveEntries(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = data + size_t(i) * PACK_RECORD_SIZE;
        const char* name = reinterpret_cast<const char*>(record);
        size_t length = strnlen(name, PACK_NAME_SIZE);
        uint64_t offset = uint64_t(readLittle32(record + PACK_NAME_SIZE)) + base;
        if (offset > UINT32_MAX)
            continue;
        add(std::string_view(name, length), static_cast<uint32_t>(offset), readLittle32(record + PACK_NAME_SIZE + 4));
    }
    return false;
}

bool CPackArchive::readIndex(CMemory index)
{
    m_names = index;
    return packIndexKeyed(m_version) ? readKeyed(std::move(index)) : readSequential(std::move(index));
}

bool CPackArchive::readSequential(CMemory index)
{
    size_t length = index.size();
    CSerializer reader;
    uint32_t count;
    if (reader.open(CSerializer::FORM_SEQUENTIAL, std::move(index)) || !reader.read(0, count))
        return true;
    if (count > length / (m_version == 1 ? MIN_ENTRY_V1 : MIN_ENTRY_OBJECT))
        return true;
    reserveEntries(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view name, archivePath;
        uint32_t offset, size;
        if (!reader.readView(0, name))
            return true;
        if (m_version == 1) {
            if (!reader.read(0, offset) || !reader.read(0, size))
                return true;
        } else {
            if (!reader.beginObject(0))
                return true;
            bool ok = reader.readView(0, archivePath) && reader.read(0, offset) && reader.read(0, size);
            reader.endObject();
            if (!ok)
                return true;
        }
        add(name, offset, size);
    }
    return false;
}

bool CPackArchive::readKeyed(CMemory index)
{
    size_t length = index.size();
    CKeyedIndex reader;
    uint32_t count;
    if (reader.open(index.bytes()) || !reader.readU32(count))
        return true;
    if (count > length / MIN_ENTRY_KEYED)
        return true;
    reserveEntries(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view name, archivePath;
        uint32_t offset, size;
        if (!reader.readView(name) || !reader.nextObject())
            return true;
        if (!reader.readView(archivePath) || !reader.readU32(offset) || !reader.readU32(size))
            return true;
        add(name, offset, size);
    }
    return false;
}

void CPackArchive::add(std::string_view name, uint32_t offset, uint32_t size)
{
    // An entry whose bytes lie outside the file cannot be read.
    if (uint64_t(offset) + size > m_fileSize)
        return;
    put(name, SEntry { offset, size, 0 });
}

void CPackArchive::reserveEntries(size_t count)
{
    m_slots.reserve(count);
    size_t buckets = 16;
    while (buckets < count * 2)
        buckets *= 2;
    if (buckets > m_buckets.size())
        rehash(buckets);
}

void CPackArchive::rehash(size_t bucketCount)
{
    const std::vector<SBucket, os::TLargeAllocator<SBucket>> old = std::move(m_buckets);
    m_buckets.assign(bucketCount, SBucket {});
    const size_t mask = bucketCount - 1;
    for (const SBucket& bucket : old) {
        if (bucket.slot == 0)
            continue;
        size_t at = bucket.hash & mask;
        while (m_buckets[at].slot != 0)
            at = (at + 1) & mask;
        m_buckets[at] = bucket;
    }
}

uint32_t CPackArchive::hashName(std::string_view name)
{
    return static_cast<uint32_t>(std::hash<std::string_view> {}(name));
}

// A name already present keeps its place and takes the new entry.
void CPackArchive::put(std::string_view name, const SEntry& entry)
{
    if ((m_slots.size() + 1) * 2 > m_buckets.size())
        rehash(std::max<size_t>(16, m_buckets.size() * 2));
    const size_t mask = m_buckets.size() - 1;
    const uint32_t hash = hashName(name);
    size_t at = hash & mask;
    for (; m_buckets[at].slot != 0; at = (at + 1) & mask) {
        if (m_buckets[at].hash != hash)
            continue;
        SSlot& slot = m_slots[m_buckets[at].slot - 1];
        if (slot.name == name) {
            slot.entry = entry;
            return;
        }
    }
    m_slots.push_back(SSlot { name, entry });
    m_buckets[at] = SBucket { static_cast<uint32_t>(m_slots.size()), hash };
}

const CPackArchive::SEntry* CPackArchive::find(std::string_view name) const
{
    if (m_buckets.empty())
        return nullptr;
    const size_t mask = m_buckets.size() - 1;
    const uint32_t hash = hashName(name);
    for (size_t at = hash & mask; m_buckets[at].slot != 0; at = (at + 1) & mask) {
        if (m_buckets[at].hash != hash)
            continue;
        const SSlot& slot = m_slots[m_buckets[at].slot - 1];
        if (slot.name == name)
            return &slot.entry;
    }
    return nullptr;
}

std::shared_ptr<const CPackArchive> CPackArchive::holder(const SEntry& entry) const
{
    if (entry.source == 0 || entry.source > m_patches.size())
        return shared_from_this();
    return m_patches[entry.source - 1];
}

std::vector<std::string> CPackArchive::names() const
{
    std::vector<std::string> names;
    names.reserve(m_slots.size());
    for (const SSlot& slot : m_slots)
        names.emplace_back(slot.name);
    std::sort(names.begin(), names.end());
    return names;
}

void CPackArchive::merge(std::shared_ptr<const CPackArchive> patch)
{
    if (!patch)
        return;
    m_patches.push_back(patch);
    uint32_t source = static_cast<uint32_t>(m_patches.size());
    for (const SSlot& slot : patch->m_slots)
        put(slot.name, SEntry { slot.entry.offset, slot.entry.size, source });
}

} // namespace velnora
