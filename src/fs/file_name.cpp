/*
 * Every accessor searches the stored path anew, so no result goes stale between calls.
 */
#include "fs/file_name.h"

namespace velnora {

CFileName::CFileName(std::string_view path, char separator)
    : m_path(path)
    , m_separator(separator)
{
}

std::string CFileName::directory() const
{
    size_t at = m_path.rfind(m_separator);
    return at == std::string::npos ? std::string() : m_path.substr(0, at);
}

std::string CFileName::directoryWithSeparator() const
{
    size_t at = m_path.rfind(m_separator);
    // Keeps the separator: for "a\b.txt" this gives "a\", and pathWithoutExtension then yields
    // "a\b".
    return at == std::string::npos ? std::string() : m_path.substr(0, at + 1);
}

std::string_view CFileName::leaf() const
{
    size_t at = m_path.rfind(m_separator);
    std::string_view path(m_path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string CFileName::stem() const
{
    std::string_view name = leaf();
    // When there is no full stop, rfind's npos as length keeps the whole leaf. "b.c.txt" gives
    // stem "b.c" and extension "txt"; ".ini" gives an empty stem.
    return std::string(name.substr(0, name.rfind('.')));
}

std::string CFileName::extension() const
{
    std::string_view name = leaf();
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string CFileName::pathWithoutExtension() const { return directoryWithSeparator() + stem(); }

} // namespace velnora
