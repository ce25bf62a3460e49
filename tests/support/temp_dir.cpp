/*
 * Gives each test a fresh folder under the system temp directory that is removed with its contents
 * on destruction. It also provides a scope that switches the process's current directory and
 * switches it back.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velnora::test {

CTempDir::CTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velnora-test-XXXXXX").string();
    // mkdtemp fills in the X's inside the string's own buffer, so m_path gets the created name; on
    // failure it throws before any path is stored.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

CTempDir::~CTempDir()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path CTempDir::write(std::string_view relative, std::string_view bytes) const
{
    std::filesystem::path target = m_path / std::filesystem::path(std::string(relative));
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return target;
}

std::string CTempDir::read(std::string_view relative) const
{
    std::ifstream in(m_path / std::filesystem::path(std::string(relative)), std::ios::binary);
    // A file that is missing reads as an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

CCurrentDir::CCurrentDir(const std::filesystem::path& dir)
    : m_previous(std::filesystem::current_path())
{
    std::filesystem::current_path(dir);
}

CCurrentDir::~CCurrentDir()
{
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
}

} // namespace velnora::test
