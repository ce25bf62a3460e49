#include "vars/plain_files.h"

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace velnora {

namespace fs = std::filesystem;

fs::path plainPath(std::string_view name, ENCODING encoding)
{
    std::string text(name);
    if (encoding != ENCODING_UTF8)
        text = convertText(name, encoding, ENCODING_UTF8, os::CONVERT::REPLACE).value_or(text);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return fs::path(text);
}

fs::path plainPathIn(std::string_view folder, std::string_view name, ENCODING encoding)
{
    return plainPath(folder, encoding) / plainPath(name, encoding);
}

bool plainFileOpens(const fs::path& path)
{
    std::error_code error;
    if (fs::is_directory(path, error))
        return false;
    std::ifstream stream(path, std::ios::binary);
    return stream.is_open();
}

std::optional<int64_t> plainFileTime(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    const auto stamp = fs::last_write_time(path, error);
    if (error)
        return std::nullopt;
    const auto since1970 = std::chrono::file_clock::to_sys(stamp).time_since_epoch();
    return std::chrono::floor<std::chrono::seconds>(since1970).count();
}

bool removePlainFile(const fs::path& path)
{
    std::error_code error;
    if (fs::is_directory(path, error))
        return true;
    return !fs::remove(path, error);
}

COPY_RESULT copyToPlainFile(IGameFile& source, const fs::path& destination, size_t blockSize)
{
    std::error_code error;
    if (destination.has_parent_path())
        fs::create_directories(destination.parent_path(), error);
    fs::path temporary = destination;
    temporary += ".copying";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return COPY_RESULT::CANNOT_CREATE;
    std::vector<char> block(blockSize);
    for (size_t got; (got = source.read(block.data(), block.size())) > 0;) {
        if (!out.write(block.data(), static_cast<std::streamsize>(got)))
            break;
    }
    out.close();
    if (!out || fs::is_directory(destination, error)) {
        fs::remove(temporary, error);
        return COPY_RESULT::CANNOT_CREATE;
    }
    fs::rename(temporary, destination, error);
    if (error) {
        fs::remove(temporary, error);
        return COPY_RESULT::CANNOT_CREATE;
    }
    return COPY_RESULT::OK;
}

} // namespace velnora
