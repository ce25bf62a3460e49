#pragma once
// The scenario loader's access to game files: whole files opened by name
// through the file layer, and the tag.ini table.
#include "script/velnora_parser.h"

#include <optional>
#include <string>
#include <string_view>

namespace velnora {

// The whole game file `name` (loose or archived); nullopt when it cannot be
// opened or read.
std::optional<std::string> readGameFile(const std::string& name);

// A line-tag table over the CIni text `iniText`.
CVelnoraParser::TAG_TABLE makeTagTable(std::string_view iniText, ENCODING encoding);

// The game's "tag.ini" table, or an empty one when the file cannot be opened.
CVelnoraParser::TAG_TABLE loadTagTable(ENCODING encoding);

} // namespace velnora
