#pragma once
// A scratch folder that lives as long as the object; tests build their game
// folders and archives in it so that runs never share state.
#include <filesystem>
#include <string>
#include <string_view>

namespace velnora::test {

class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

    // Writes bytes to a file below the folder, creating its parent folders.
    std::filesystem::path write(std::string_view relative, std::string_view bytes) const;
    std::string read(std::string_view relative) const;

private:
    std::filesystem::path m_path;
};

// Makes the process's current directory `dir` until the object goes away.
class CCurrentDir {
public:
    explicit CCurrentDir(const std::filesystem::path& dir);
    ~CCurrentDir();
    CCurrentDir(const CCurrentDir&) = delete;
    CCurrentDir& operator=(const CCurrentDir&) = delete;

private:
    std::filesystem::path m_previous;
};

} // namespace velnora::test
