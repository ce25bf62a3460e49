#include "app/launcher/run_support.h"

#include "platform/os/files.h"

namespace velnora {

std::optional<std::string> readWholeFile(const std::string& path)
{
    FILE_PTR file(os::openFile(path, "rb"));
    if (!file)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, read);
    return text;
}

CFolderKeeper::CFolderKeeper()
    : m_folder(os::currentDirectory())
{
}

CFolderKeeper::~CFolderKeeper()
{
    if (m_folder)
        os::changeDirectory(*m_folder);
}

std::string absolutePath(const std::string& path)
{
    if (path.empty() || path.starts_with('/'))
        return path;
    std::optional<std::string> folder = os::currentDirectory();
    return folder ? *folder + "/" + path : path;
}

} // namespace velnora
