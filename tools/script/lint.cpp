/*
 * Checks a game's scenarios without running the engine. scenarioNames gathers .iet names from a
 * folder tree and from the .pfs archives at its top level; lintGame then collects macro names and
 * reports jump and call targets that do not resolve and tag names that are neither built in nor
 * macros. CLinter keeps one CScriptCache across both passes, so each scenario is parsed once and
 * the cache's own messages land in the same output list, in the order they arise. collectMacros
 * has to run before check, which consults the macro set.
 */
#include "lint.h"

#include "known_tags.h"

#include "fs/file_context.h"
#include "fs/pack_file.h"
#include "script/script_cache.h"

#include <algorithm>
#include <set>

namespace velnora::tool {

namespace {

constexpr const char* MAIN_ARCHIVE = "root.pfs";
constexpr const char* PLACE_NOT_FOUND = "指定された場所は見つかりません。";
constexpr const char* UNKNOWN_TAG = "未知のタグ、または未定義のマクロです。";

bool endsWithIet(std::string_view name)
{
    // ASCII case-insensitive, so "A.IET" matches and the bare name ".iet" of exactly four bytes
    // matches too.
    if (name.size() < 4)
        return false;
    std::string tail(name.substr(name.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return tail == ".iet";
}

void addArchive(const std::shared_ptr<CFileContext>& files, const std::filesystem::path& archive,
                const std::string& prefix, std::set<std::string>& names)
{
    std::vector<std::string> entries;
    CPackFile file(files);
    // Only the file name is passed, so finding the archive is left to the file context; an archive
    // that cannot be listed adds no names and no message.
    if (file.listArchive(archive.filename().string(), entries))
        return;
    for (const auto& entry : entries)
        if (endsWithIet(entry))
            names.insert(prefix + entry);
}

class CLinter {
public:
    CLinter(const std::shared_ptr<CFileContext>& files, std::vector<std::string>& out)
        : m_out(out)
        , m_cache(files)
    {
        // Messages from loading and parsing are appended as they arise, between the lines that
        // report writes.
        m_cache.setReporter([this](const std::string& line) { m_out.push_back(line); });
    }

    // Names are cached in the file layer's spelling, so that "sub/a" and
    // "sub\\a.iet" are one scenario and its messages are reported once.
    const CScriptData* load(std::string& name)
    {
        // load rewrites its argument, so the loops below take names by value; a non-zero result
        // from the cache counts as failure and gives nullptr.
        std::replace(name.begin(), name.end(), '/', '\\');
        return m_cache.load(name) ? nullptr : m_cache.find(name);
    }

    void collectMacros(const std::vector<std::string>& scenarios)
    {
        // macro.iet is always read, plus every file named by a macroadd block in any scenario;
        // each label in those files counts as a macro name.
        std::set<std::string> files{"macro.iet"};
        for (std::string name : scenarios)
            if (const CScriptData* script = load(name))
                for (const auto& block : script->blocks)
                    if (block.name() == "macroadd" && !block.param("file").empty())
                        files.insert(block.param("file"));
        for (std::string file : files)
            if (const CScriptData* script = load(file))
                for (const auto& [label, index] : script->labels)
                    m_macros.insert(label);
    }

    void check(std::string name)
    {
        const CScriptData* script = load(name);
        if (!script)
            return;
        for (const auto& block : script->blocks) {
            // Jump and call blocks are only checked for their target; names starting with '\v' are
            // never reported.
            if (block.name() == "jump" || block.name() == "call")
                checkTarget(name, block);
            else if (!block.name().empty() && block.name()[0] != '\v' && !knownTagNames().contains(block.name())
                     && !m_macros.contains(block.name()))
                report(name, block, UNKNOWN_TAG);
        }
    }

private:
    void checkTarget(const std::string& current, const CScriptBlock& block)
    {
        std::string file = block.param("file");
        const std::string& label = block.param("label");
        // A '$' prefix on either parameter marks a value known only at run time, so nothing is
        // checked.
        if ((!file.empty() && file[0] == '$') || (!label.empty() && label[0] == '$'))
            return; // computed at run time
        // An empty file means the current scenario; an empty label only requires that the file
        // loads.
        if (file.empty())
            file = current;
        const CScriptData* target = load(file);
        if (!target || (!label.empty() && !target->labels.contains(label)))
            report(current, block, PLACE_NOT_FOUND);
    }

    void report(const std::string& file, const CScriptBlock& block, const char* text)
    {
        // Lines read "file(line): block text" followed by the message.
        m_out.push_back(file + "(" + std::to_string(block.line()) + "): " + block.render() + " " + text);
    }

    std::vector<std::string>& m_out;
    CScriptCache m_cache;
    std::set<std::string> m_macros;
};

} // namespace

std::vector<std::string> scenarioNames(const std::shared_ptr<CFileContext>& files, const std::filesystem::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        const std::filesystem::path& path = it->path();
        std::string relative = path.lexically_relative(folder).generic_string();
        if (endsWithIet(relative)) {
            std::replace(relative.begin(), relative.end(), '/', '\\');
            names.insert(relative);
        } else if (it.depth() == 0 && path.extension() == ".pfs") {
            const std::string stem = path.stem().string();
            addArchive(files, path, path.filename() == MAIN_ARCHIVE ? std::string() : stem + "\\", names);
        }
    }
    // The set removes names found both on disk and in an archive and returns them in byte order.
    return {names.begin(), names.end()};
}

std::vector<std::string> lintGame(const std::shared_ptr<CFileContext>& files, const std::vector<std::string>& scenarios)
{
    std::vector<std::string> out;
    CLinter linter(files, out);
    linter.collectMacros(scenarios);
    for (const auto& name : scenarios)
        linter.check(name);
    return out;
}

} // namespace velnora::tool
