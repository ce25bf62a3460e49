#pragma once
// The scenario loader's access to game files: whole files opened by name
// through the file layer, and the tag.ini table.
#include "script/velnora_parser.h"

#include <memory>

#include <optional>
#include <string>
#include <string_view>

namespace velnora {

class CFileContext;

// The whole game file `name` (loose or archived) of the game whose file
// context is `files`; nullopt when it cannot be opened or read.
std::optional<std::string> readGameFile(const std::shared_ptr<CFileContext>& files, const std::string& name);

// A line-tag table over the CIni text `iniText`.
CVelnoraParser::TAG_TABLE makeTagTable(std::string_view iniText, ENCODING encoding);

// The game's "tag.ini" table, or an empty one when the file cannot be opened.
CVelnoraParser::TAG_TABLE loadTagTable(const std::shared_ptr<CFileContext>& files, ENCODING encoding);

} // namespace velnora
