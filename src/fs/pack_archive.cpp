#include "fs/pack_archive.h"

#include "save/serializer/serializer.h"

#include <algorithm>
#include <cstring>

namespace velnora {

namespace {

// The smallest index bytes one entry can take, to refuse absurd counts.
constexpr uint32_t MIN_ENTRY_V1 = 12;        // name length, offset, size
constexpr uint32_t MIN_ENTRY_OBJECT = 24;    // plus object length, member count, path length
constexpr uint32_t MIN_ENTRY_KEYED = 16;     // name length, path length, offset, size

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
    auto bytes = std::make_shared<std::vector<uint8_t>>(count);
    if (source.readAt(indexStart, bytes->data(), count))
        return nullptr;
    if (packIndexScrambled(archive->m_version))
        scramblePackIndex(*bytes, indexKey);
    if (packContentsEnciphered(archive->m_version)) {
        archive->m_enciphered = true;
        archive->m_key = packContentKey(*bytes);
    }
    return archive->readIndex(CMemory(std::move(bytes))) ? nullptr : archive;
}

bool CPackArchive::readRecords(IArchiveSource& source, uint32_t count, uint32_t base)
{
    uint64_t start = uint64_t(base) + PACK_HEADER_SIZE;
    if (count > (m_fileSize - start) / PACK_RECORD_SIZE)
        return true; // a short read of any record fails the whole load
    auto records = std::make_shared<std::vector<uint8_t>>(size_t(count) * PACK_RECORD_SIZE);
    if (source.readAt(start, records->data(), records->size()))
        return true;
    m_names = CMemory(records);
    m_entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = records->data() + size_t(i) * PACK_RECORD_SIZE;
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
    m_entries.reserve(count);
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
    CSerializer reader;
    uint32_t count;
    if (reader.open(CSerializer::FORM_KEYED, std::move(index)) || !reader.read(0, count))
        return true;
    if (count > length / MIN_ENTRY_KEYED)
        return true;
    m_entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view name, archivePath;
        uint32_t offset, size;
        if (!reader.readView(0, name) || !reader.beginObject(0))
            return true;
        bool ok = reader.readView(0, archivePath) && reader.read(0, offset) && reader.read(0, size);
        reader.endObject();
        if (!ok)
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
    m_entries.insert_or_assign(name, SEntry { offset, size, 0 });
}

const CPackArchive::SEntry* CPackArchive::find(std::string_view name) const
{
    auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second;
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
    names.reserve(m_entries.size());
    for (const auto& [name, entry] : m_entries)
        names.emplace_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

void CPackArchive::merge(std::shared_ptr<const CPackArchive> patch)
{
    if (!patch)
        return;
    m_patches.push_back(patch);
    uint32_t source = static_cast<uint32_t>(m_patches.size());
    for (const auto& [name, entry] : patch->m_entries)
        m_entries.insert_or_assign(name, SEntry { entry.offset, entry.size, source });
}

} // namespace velnora
