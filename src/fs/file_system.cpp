/*
 * File operations on game names. Writers turn '/' into '\', create each missing parent folder,
 * then act on the host path. Lookups of existing files ask the loose-name cache only when the
 * exact host path cannot be stat'd.
 */
#include "fs/file_system.h"

#include "fs/host_path.h"
#include "os/durable_file.h"
#include "os/files.h"

#include <algorithm>
#include <string>

namespace velnora {

namespace {

// The host path of an existing file, letter case folded when need be.
std::string existingHostPath(CLooseNames& names, std::string_view path, ENCODING encoding)
{
    std::string host = hostPath(path, encoding);
    // When nothing matches either, the unfolded path is returned and the operating-system call
    // reports the failure.
    if (!os::fileStatus(host)) {
        if (auto matched = names.match(host))
            return *matched;
    }
    return host;
}

// Creates every missing folder of the game name `name` ('\\' separated).
void makeFolders(const std::string& name, ENCODING encoding)
{
    for (size_t i = 0; i < name.size();) {
        // Steps over whole characters so a Shift-JIS trail byte 0x5C is not taken for a separator;
        // i > 0 skips a leading one. "save\slot\1.dat" makes "save", then "save\slot", and never a
        // folder named after the file itself.
        size_t length = charLength(name, i, encoding);
        if (length == 1 && name[i] == '\\' && i > 0)
            (void)os::makeDirectory(hostPath(std::string_view(name).substr(0, i), encoding)); // existing folders are fine
        // At least one byte, so a zero character length cannot stall the loop.
        i += std::max<size_t>(length, 1);
    }
}

} // namespace

bool createPathFile(std::string_view path, std::FILE** stream, ENCODING encoding)
{
    // Cleared first so the caller sees null on every failure.
    if (stream)
        *stream = nullptr;
    std::string name(path);
    std::replace(name.begin(), name.end(), '/', '\\');
    makeFolders(name, encoding);
    std::FILE* file = os::openFile(hostPath(name, encoding), "wb");
    if (!file)
        return true;
    if (stream)
        *stream = file;
    else
        std::fclose(file);
    return false;
}

std::string makePathFolders(std::string_view path, ENCODING encoding)
{
    std::string name(path);
    std::replace(name.begin(), name.end(), '/', '\\');
    makeFolders(name, encoding);
    return hostPath(name, encoding);
}

bool writeFileDurably(std::string_view path, const void* bytes, size_t size, ENCODING encoding)
{
    std::string name(path);
    std::replace(name.begin(), name.end(), '/', '\\');
    makeFolders(name, encoding);
    return os::replaceFileDurably(hostPath(name, encoding), bytes, size);
}

bool removeFile(CLooseNames& names, std::string_view path, ENCODING encoding)
{
    return os::removeFile(existingHostPath(names, path, encoding));
}

bool setCurrentDirectory(CLooseNames& names, std::string_view path, ENCODING encoding)
{
    return os::changeDirectory(existingHostPath(names, path, encoding));
}

int64_t fileTime(CLooseNames& names, std::string_view path, ENCODING encoding)
{
    auto status = os::fileStatus(existingHostPath(names, path, encoding));
    // Folders, like missing files, give 0.
    return status && !status->directory ? status->modified : 0;
}

std::tm localCalendarTime(int64_t seconds) { return os::localTime(seconds); }

} // namespace velnora
