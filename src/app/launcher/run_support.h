#pragma once
// Small pieces every runner (headless or windowed) needs around a session.
#include <cstdio>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace velnora {

class CStartup;
class CVelnoraVariables;
struct CLauncherOptions;

struct CFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FILE_PTR = std::unique_ptr<std::FILE, CFileCloser>;

std::optional<std::string> readWholeFile(const std::string& path);

// Puts the process's current folder back, for runs inside a test program.
class CFolderKeeper {
public:
    CFolderKeeper();
    ~CFolderKeeper();
    CFolderKeeper(const CFolderKeeper&) = delete;
    CFolderKeeper& operator=(const CFolderKeeper&) = delete;

private:
    std::optional<std::string> m_folder;
};

// Paths the user gave are relative to the folder the run started in, not
// to the game folder start-up moves to.
std::string absolutePath(const std::string& path);

// Runs start-up. True when the run stops here; `exitCode` then says how (0
// another instance runs, 2 a failure already reported on `errors`, whose
// line is also left in `failure` when given).
bool startUp(CStartup& startup, const CLauncherOptions& options, std::ostream& errors, int& exitCode,
             std::string* failure = nullptr);

// Writes the variable dump to `path`; true on failure, reported on `errors`.
bool writeVariableDump(const std::string& path, CVelnoraVariables& variables, std::ostream& errors);

} // namespace velnora
