/*
 * Helpers that a runner calls around one game session: reading a whole file, restoring the working
 * folder, turning a user path into an absolute one, running start-up and writing the variable
 * dump. startUp and writeVariableDump share the file's convention that true means the run stops or
 * the write failed, with the reason already printed on the given stream.
 */
#include "app/launcher/run_support.h"

#include "app/launcher/launcher_options.h"
#include "app/launcher/startup.h"
#include "app/launcher/variable_dump.h"
#include "os/files.h"
#include "vars/velnora_variables.h"

#include <ostream>

namespace velnora {

std::optional<std::string> readWholeFile(const std::string& path)
{
    // Only a failed open gives nullopt; an empty file gives an empty string.
    FILE_PTR file(os::openFile(path, "rb"));
    if (!file)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    size_t read;
    // The loop stops at the first zero-length read, so a read error mid-file and the end of the
    // file both end it, and the text read so far is returned.
    while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, read);
    return text;
}

// The folder is captured now; if the current folder cannot be read, the destructor leaves the
// folder alone.
CFolderKeeper::CFolderKeeper()
    : m_folder(os::currentDirectory())
{
}

CFolderKeeper::~CFolderKeeper()
{
    if (m_folder)
        (void)os::changeDirectory(*m_folder); // nothing left to do about it here
}

std::string absolutePath(const std::string& path)
{
    // Empty and already absolute paths come back unchanged; "saves" run from "/home/x" becomes
    // "/home/x/saves".
    if (path.empty() || path.starts_with('/'))
        return path;
    std::optional<std::string> folder = os::currentDirectory();
    // If the current folder cannot be read, the relative path is returned as given.
    return folder ? *folder + "/" + path : path;
}

bool startUp(CStartup& startup, const CLauncherOptions& options, std::ostream& errors, int& exitCode,
             std::string* failure)
{
    std::string error;
    switch (startup.run(options, error)) {
    case CStartup::OUTCOME_QUIT:
        exitCode = 0;
        return true;
    case CStartup::OUTCOME_FAILED:
        errors << "velnora: " << error << "\n";
        if (failure)
            *failure = error;
        exitCode = 2;
        return true;
    case CStartup::OUTCOME_RUN:
        break;
    }
    // The notice is empty unless start-up moved saves to the fallback folder.
    errors << startup.saveNotice();
    return false;
}

bool writeVariableDump(const std::string& path, CVelnoraVariables& variables, std::ostream& errors)
{
    FILE_PTR dump(os::openFile(path, "wb"));
    const std::string text = formatVariableDump(variables);
    // A file that failed to open and a short write both give the same message.
    if (!dump || std::fwrite(text.data(), 1, text.size(), dump.get()) != text.size()) {
        errors << "velnora: cannot write " << path << "\n";
        return true;
    }
    return false;
}

} // namespace velnora
