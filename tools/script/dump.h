#pragma once
// The text form of a parsed scenario printed by "velnora-script dump".
#include "script/velnora_parser.h"

#include <string>
#include <string_view>

namespace velnora::tool {

// Bytes below 0x20 and the backslash as \\, \n, \t, \v, \r or \xNN.
std::string escapeField(std::string_view text);

// "label NAME INDEX" lines in byte order of NAME, then per block
// "block INDEX LINE NAME" and its "  KEY=VALUE" lines, then "message TEXT".
std::string dumpScript(const CScriptData& script);

} // namespace velnora::tool
