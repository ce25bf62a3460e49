#pragma once
// Splits a path into folder, stem and extension by plain byte searches for the
// last separator and the last full stop.
#include <string>
#include <string_view>

namespace velnora {

class CFileName {
public:
    explicit CFileName(std::string_view path = {}, char separator = '\\');

    // Everything before the last separator; empty when there is none.
    std::string directory() const;
    // The same with the separator; empty when there is none.
    std::string directoryWithSeparator() const;
    // The last component up to its last full stop (all of it when it has none).
    std::string stem() const;
    // After that full stop; empty when there is none.
    std::string extension() const;
    // Folder, separator and stem (no separator when there is no folder).
    std::string pathWithoutExtension() const;
    const std::string& path() const { return m_path; }
    char separator() const { return m_separator; }

private:
    std::string_view leaf() const;

    std::string m_path;
    char m_separator;
};

} // namespace velnora
