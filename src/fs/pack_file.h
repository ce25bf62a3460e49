#pragma once
// A game file that may be a loose file or an entry of a pack archive.
// Positions, sizes and reads are relative to the entry; enciphered entries
// are deciphered unless raw mode is on.
#include "fs/file.h"
#include "fs/pack_archive.h"
#include "bytes/serializer/serializable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

class CPackFile : public CFile {
public:
    // Where an entry's bytes are: an empty path for a loose file.
    class CFileInfo : public ISerializable {
    public:
        CFileInfo() = default;
        CFileInfo(std::string archivePath, uint32_t offset, uint32_t size)
            : archivePath(std::move(archivePath))
            , offset(offset)
            , size(size)
        {
        }
        void save(CSerializer& serializer) const override;
        void load(CSerializer& serializer) override;

        std::string archivePath;
        uint32_t offset = 0;
        uint32_t size = 0;
    };

    using CFile::CFile;

    std::shared_ptr<CFile> clone(bool copy) const override;
    // Loose file first, then the main archive and its patches, then archives
    // named after the name's folders. True on failure.
    [[nodiscard]] bool open(std::string_view name) override;
    size_t read(void* buffer, size_t length) override;
    [[nodiscard]] int seek(int64_t offset, int origin) override;
    int64_t tell() const override;
    int64_t size() override;
    [[nodiscard]] int close() override;

    virtual std::string archiveName() const;
    // True on failure; `names` gets the archive's entry names in byte order.
    [[nodiscard]] virtual bool listArchive(std::string_view path, std::vector<std::string>& names);
    virtual void setRawMode(bool raw);
    virtual std::shared_ptr<const CPackArchive> loadArchive(std::string_view path, bool patch);
    virtual std::shared_ptr<const CPackArchive> archive(std::string_view path);

    // Opens entry `name` of the archive at `archivePath` (patches merged); true on failure.
    [[nodiscard]] bool openEntry(std::string_view archivePath, std::string_view name);
    const CFileInfo& fileInfo() const { return m_info; }

protected:
    [[nodiscard]] bool openIn(const CPackArchive& archive, const std::string& entryName, std::string_view requested);
    [[nodiscard]] bool resolveInFolders(const std::string& name);

    CFileInfo m_info;
    std::shared_ptr<const CPackArchive> m_archive;
    uint8_t m_raw = 0;
};

} // namespace velnora
