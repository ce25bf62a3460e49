#pragma once
// "velnora-script lint": checks every scenario of a game folder.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velnora {
class CFileContext;
}

namespace velnora::tool {

// The scenario names of the game in the current directory: loose .iet files
// (folders joined with "\"), entries of "root.pfs" and of folder archives.
// Archives are read in the game's file context `files`.
std::vector<std::string> scenarioNames(const std::shared_ptr<CFileContext>& files, const std::filesystem::path& folder);

// Parses every scenario of the game whose folder is the current directory
// and returns "FILE(LINE): message" lines: parser messages, jumps and calls
// to missing files or labels, and tags that are neither known nor a macro.
std::vector<std::string> lintGame(const std::shared_ptr<CFileContext>& files, const std::vector<std::string>& scenarios);

} // namespace velnora::tool
