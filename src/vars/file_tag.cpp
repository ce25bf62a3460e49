/*
 * Implements the file tag by dispatching on the "command" parameter. "copy" opens the "src" game
 * file and writes it to the plain file "dst", "delete" removes the plain file "target", and
 * "clear_cache" clears the game file caches. An unknown command does nothing, and each branch is
 * skipped when the file system it needs is absent.
 */
#include "vars/file_tag.h"

#include "vars/plain_files.h"

namespace velnora {

namespace {

constexpr size_t kCopyBlockSize = 1048576;

void copyFile(const CScriptBlock& parameters, CVarTagContext& context)
{
    if (!context.gameFiles)
        return;
    std::unique_ptr<IGameFile> source = context.gameFiles->open(parameters.param("src"));
    if (!source) {
        context.reporter.report(ITagReport::LEVEL_ERROR, "ファイルが見つかりません。");
        return;
    }
    const ENCODING encoding = context.variables.encoding();
    if (copyToPlainFile(*source, parameters.param("dst"), kCopyBlockSize, encoding) != COPY_RESULT::OK)
        context.reporter.report(ITagReport::LEVEL_ERROR, "書き込み先ファイルが作成できません。");
}

} // namespace

void fileTag(const CScriptBlock& parameters, CVarTagContext& context)
{
    const std::string& command = parameters.param("command");
    if (command == "copy")
        copyFile(parameters, context);
    else if (command == "delete" && context.files)
        (void)removePlainFile(*context.files, parameters.param("target"), context.variables.encoding()); // the tag reports nothing
    else if (command == "clear_cache" && context.gameFiles)
        context.gameFiles->clearCaches();
}

} // namespace velnora
