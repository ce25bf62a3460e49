/*
 * Opens a game file by name from a loose host file, from the main pack archive, or from archives
 * named after the name's leading folders. It then confines seek, tell, size and read to the
 * entry's byte range in the archive file. Archive indexes load once per path into the context's
 * shared tables under their mutex, with patches merged as they load. A name found in no folder
 * archive is remembered so later opens fail at once.
 */
#include "fs/pack_file.h"

#include "fs/file_context.h"
#include "fs/host_path.h"

#include <algorithm>
#include <cstdio>

namespace velnora {

namespace {

// Adapts an open CFile to the archive loader. Each readAt seeks to an absolute offset and returns
// true on a failed seek or a short read.
class CFileSource final : public IArchiveSource {
public:
    explicit CFileSource(CFile& file)
        : m_file(file)
    {
    }
    uint64_t size() override
    {
        int64_t length = m_file.size();
        return length < 0 ? 0 : static_cast<uint64_t>(length);
    }
    bool readAt(uint64_t offset, void* buffer, size_t length) override
    {
        if (m_file.seek(static_cast<int64_t>(offset), CFile::ORIGIN_START) != 0)
            return true;
        return m_file.read(buffer, length) != length;
    }

private:
    CFile& m_file;
};

std::string patchPath(std::string_view path, int number)
{
    char suffix[8];
    // The number is padded to three digits, so 7 gives ".007". The buffer fits the dot, three
    // digits and the terminator.
    std::snprintf(suffix, sizeof suffix, ".%03d", number);
    return std::string(path) + suffix;
}

} // namespace

std::shared_ptr<CFile> CPackFile::clone(bool copy) const
{
    return copy ? std::make_shared<CPackFile>(*this) : std::make_shared<CPackFile>(m_context);
}

bool CPackFile::open(std::string_view name)
{
    (void)close(); // whatever was open goes; there may be nothing
    std::string converted(name);
    std::replace(converted.begin(), converted.end(), '/', '\\');
    if (!CFile::open(converted)) {
        int64_t length = CFile::size();
        // A loose file is an entry at offset 0 spanning the whole file, with its size clamped into
        // 32 bits and an empty archive path.
        m_info = CFileInfo({}, 0, static_cast<uint32_t>(std::clamp<int64_t>(length, 0, UINT32_MAX)));
        m_path = name;
        return false;
    }
    auto& tables = m_context->archives();
    std::lock_guard lock(tables.mutex());
    if (auto main = loadArchive(tables.packPath, false); main && !openIn(*main, converted, name))
        return false;
    // A name without a folder has no folder archives to try. A name that failed that search before
    // fails here without another search.
    if (converted.find('\\') == std::string::npos || tables.notFound.contains(converted))
        return true;
    if (!resolveInFolders(converted)) {
        m_path = name;
        return false;
    }
    tables.notFound.insert(converted);
    return true;
}

// Archives named after the leading folders of `name`: first those already
// loaded, then mounting them on demand. True when nothing matched.
bool CPackFile::resolveInFolders(const std::string& name)
{
    auto& tables = m_context->archives();
    std::vector<size_t> cuts; // where each folder prefix ends
    // For a\b\c.x the cuts are 1, 3 and 7. The folders tried are a, a\b and the whole name, with
    // the rest b\c.x, c.x and empty.
    for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1))
        cuts.push_back(at);
    cuts.push_back(name.size());
    // Pass 0 only looks in archives already loaded, with and without ".pfs", and pass 1 loads
    // them. In each pass shorter folders come first, and the first archive holding the rest wins.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t cut : cuts) {
            std::string folder = name.substr(0, cut);
            std::string rest = cut < name.size() ? name.substr(cut + 1) : std::string();
            std::shared_ptr<const CPackArchive> found;
            if (pass == 0) {
                auto it = tables.archives.find(folder);
                if (it == tables.archives.end())
                    it = tables.archives.find(folder + ".pfs");
                if (it != tables.archives.end())
                    found = it->second;
            } else {
                found = loadArchive(folder, false);
                if (!found)
                    found = loadArchive(folder + ".pfs", false);
            }
            if (found && !openIn(*found, rest, name))
                return false;
        }
    }
    return true;
}

bool CPackFile::openIn(const CPackArchive& archive, const std::string& entryName, std::string_view requested)
{
    const CPackArchive::SEntry* entry = archive.find(entryName);
    if (!entry)
        return true;
    // The entry may live in a merged patch. In that case the file opened and kept is the patch's,
    // and its own key deciphers the bytes.
    std::shared_ptr<const CPackArchive> holder = archive.holder(*entry);
    if (CFile::openKnown(holder->path()))
        return true;
    if (seekAbsolute(entry->offset)) {
        (void)CFile::close(); // the open already failed
        return true;
    }
    m_info = CFileInfo(holder->path(), entry->offset, entry->size);
    m_archive = std::move(holder);
    m_path = requested;
    return false;
}

bool CPackFile::openEntry(std::string_view archivePath, std::string_view name)
{
    (void)close(); // whatever was open goes; there may be nothing
    auto& tables = m_context->archives();
    std::lock_guard lock(tables.mutex());
    auto found = loadArchive(archivePath, false);
    return !found || openIn(*found, std::string(name), name);
}

size_t CPackFile::read(void* buffer, size_t length)
{
    int64_t position = tell();
    if (position < 0)
        return 0;
    // Reads stop at the entry end: with size 200 and position 150, at most 50 bytes come back.
    length = static_cast<size_t>(std::min<uint64_t>(length, m_info.size - static_cast<uint64_t>(position)));
    size_t count = readRaw(buffer, length);
    // The cipher is keyed by the position within the entry, not within the archive file, so reads
    // split into any pieces decipher alike.
    if (m_archive && m_archive->enciphered() && !m_raw)
        encipherPackBytes({ static_cast<uint8_t*>(buffer), count }, static_cast<uint64_t>(position),
                          m_archive->key());
    return count;
}

int CPackFile::seek(int64_t offset, int origin)
{
    if (!isOpen())
        return -1;
    int64_t start = m_info.offset;
    int64_t end = start + m_info.size;
    int64_t target;
    switch (origin) {
    case ORIGIN_START:
        target = start + offset;
        break;
    case ORIGIN_CURRENT:
        // The stream position is absolute in the host file. For an entry at 1000 of size 200 at
        // position 1050, an offset of -100 targets 950 and is refused.
        target = m_stream->position + offset;
        // Leaving the entry is refused; the position stays where it was.
        if (target < start || target > end)
            return -1;
        break;
    case ORIGIN_END:
        target = end + offset;
        break;
    default:
        return -1;
    }
    return seekAbsolute(target) ? -1 : 0;
}

int64_t CPackFile::tell() const
{
    int64_t position = CFile::tell();
    if (position < 0)
        return -1;
    position -= m_info.offset;
    // Positions before the entry start or past its end read as -1.
    return position < 0 || position > int64_t(m_info.size) ? -1 : position;
}

int64_t CPackFile::size() { return isOpen() ? int64_t(m_info.size) : -1; }

int CPackFile::close()
{
    m_info = CFileInfo();
    m_archive.reset();
    return CFile::close();
}

std::string CPackFile::archiveName() const { return m_info.archivePath; }

bool CPackFile::listArchive(std::string_view path, std::vector<std::string>& names)
{
    auto& tables = m_context->archives();
    std::lock_guard lock(tables.mutex());
    auto found = loadArchive(path, false);
    if (!found)
        return true;
    names = found->names();
    return false;
}

void CPackFile::setRawMode(bool raw) { m_raw = raw ? 1 : 0; }

std::shared_ptr<const CPackArchive> CPackFile::loadArchive(std::string_view path, bool patch)
{
    if (path.empty())
        return nullptr;
    auto& tables = m_context->archives();
    std::lock_guard lock(tables.mutex());
    std::string key(path);
    if (auto it = tables.archives.find(key); it != tables.archives.end())
        return it->second;
    CFile file(m_context);
    file.setEncoding(m_encoding);
    // The archive file itself is opened as a plain host file with this file's encoding, never
    // through pack lookup.
    if (file.open(path))
        return nullptr;
    CFileSource source(file);
    std::shared_ptr<CPackArchive> loaded = CPackArchive::load(key, source, m_context->indexKey());
    (void)file.close(); // the index is read whole; a failed close loses nothing
    if (!loaded)
        return nullptr;
    // Patches are "<path>.000" to ".999"; most archives have none, and one
    // look at the folder says so.
    if (!patch && m_context->looseNames().mayExistWithPrefix(hostPath(std::string(path) + ".", m_encoding))) {
        for (int n = 0; n < PACK_PATCH_COUNT; ++n)
            loaded->merge(loadArchive(patchPath(path, n), true));
    }
    // Only successful loads are cached, so a missing path is tried again on each request. Patches
    // are cached too, under their numbered paths.
    tables.archives[key] = loaded;
    return loaded;
}

std::shared_ptr<const CPackArchive> CPackFile::archive(std::string_view path) { return loadArchive(path, false); }

} // namespace velnora
