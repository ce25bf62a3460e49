#pragma once
// A file that appears under its name only when it is complete: written under
// a temporary name beside it and renamed over it at the end. Until then the
// old file stays as it was; a rename replaces a symbolic link at the name
// instead of writing through it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velnora::os {

class CPartialFile {
public:
    // Creates the temporary file beside `target` (its folder must exist);
    // null on failure. The temporary name is new: created exclusively, never
    // through a link that someone left there.
    static std::unique_ptr<CPartialFile> create(const std::string& target);
    // Without commit() the temporary file is removed and the target untouched.
    ~CPartialFile();
    CPartialFile(const CPartialFile&) = delete;
    CPartialFile& operator=(const CPartialFile&) = delete;

    // Each true on failure.
    [[nodiscard]] bool write(const void* bytes, size_t size);
    // Closes the file and renames it over the target.
    [[nodiscard]] bool commit();

    uint64_t size() const { return m_size; }
    const std::string& temporaryName() const { return m_temporary; }

private:
    CPartialFile(int fd, std::string temporary, std::string target);

    int m_fd;
    std::string m_temporary;
    std::string m_target;
    uint64_t m_size = 0;
};

} // namespace velnora::os
