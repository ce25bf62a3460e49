/*
 * Handles the plain files that scripts name: joining names to a folder, checking existence and
 * write time, removing, and copying game files out. Checks and removal first wait for queued
 * writes in the file context. A copy goes to a ".copying" file that is renamed into place only
 * after every block was written and the file was closed.
 */
#include "vars/plain_files.h"

#include "fs/file.h"
#include "fs/file_system.h"
#include "fs/host_path.h"
#include "os/files.h"

#include <cstdio>
#include <vector>

namespace velnora {

namespace {

bool isAbsolute(std::string_view name)
{
    return !name.empty() && (name[0] == '/' || name[0] == '\\');
}

bool writeAll(std::FILE* file, IGameFile& source, size_t blockSize)
{
    std::vector<char> block(blockSize);
    // The loop ends at the first read of 0 bytes; any short fwrite fails the whole copy.
    for (size_t got; (got = source.read(block.data(), block.size())) > 0;)
        if (std::fwrite(block.data(), 1, got, file) != got)
            return false;
    return true;
}

} // namespace

std::string nameInFolder(std::string_view folder, std::string_view name)
{
    if (folder.empty() || isAbsolute(name))
        return std::string(name);
    std::string joined(folder);
    // A separator is added only when the folder lacks one: "save" and "a.dat" give "save\a.dat",
    // while "save/" gives "save/a.dat".
    if (joined.back() != '/' && joined.back() != '\\')
        joined += '\\';
    return joined.append(name);
}

bool plainFileOpens(const std::shared_ptr<CFileContext>& files, std::string_view name, ENCODING encoding)
{
    if (files)
        files->waitForWrites(); // a save still being written exists already
    CFile file(files);
    file.setEncoding(encoding);
    // A false result from open means the file opened; an empty name never counts as opening.
    return !name.empty() && !file.open(name);
}

std::optional<int64_t> plainFileTime(const std::shared_ptr<CFileContext>& files, std::string_view name,
                                     ENCODING encoding)
{
    if (!plainFileOpens(files, name, encoding))
        return std::nullopt;
    return fileTime(files->looseNames(), name, encoding);
}

bool removePlainFile(CFileContext& files, std::string_view name, ENCODING encoding)
{
    files.waitForWrites(); // or a queued save would bring the file back
    return removeFile(files.looseNames(), name, encoding);
}

COPY_RESULT copyToPlainFile(IGameFile& source, std::string_view destination, size_t blockSize, ENCODING encoding)
{
    const std::string temporary = std::string(destination) + ".copying";
    std::FILE* file = nullptr;
    if (destination.empty() || createPathFile(temporary, &file, encoding))
        return COPY_RESULT::CANNOT_CREATE;
    const bool written = writeAll(file, source, blockSize);
    const bool closed = std::fclose(file) == 0;
    const std::string from = hostPath(temporary, encoding);
    // The rename is tried only when writing and closing both worked, and a true result from it is
    // failure.
    const bool renamed = written && closed && !os::renameFile(from, hostPath(destination, encoding));
    if (!renamed) {
        (void)os::removeFile(from);
        return COPY_RESULT::CANNOT_CREATE;
    }
    return COPY_RESULT::OK;
}

} // namespace velnora
