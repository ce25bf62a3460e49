#pragma once
// A read-only file object over bytes in memory, for data already read whole
// (a sound after loadToMemory, decoders fed from a buffer).
#include "bytes/buffer/memory.h"
#include "fs/file.h"

namespace velnora {

class CMemoryFile : public CFile {
public:
    CMemoryFile(CMemory bytes, std::string_view path);

    std::shared_ptr<CFile> clone(bool copy) const override;
    // Memory files cannot be opened by name.
    [[nodiscard]] bool open(std::string_view name) override;
    size_t read(void* buffer, size_t length) override;
    [[nodiscard]] int seek(int64_t offset, int origin) override;
    int64_t tell() const override;
    int64_t size() override;
    [[nodiscard]] int close() override;
    const std::string& path() const override;

    // A copy of all of `file`, keeping its position and name; null when it cannot be read.
    static std::shared_ptr<CMemoryFile> copyOf(CFile& file);

private:
    CMemory m_bytes;
    std::string m_name;
    size_t m_position = 0;
};

} // namespace velnora
