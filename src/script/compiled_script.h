#pragma once
// The precompiled scenario form: "ASB", any byte, NUL, then little-endian
// records of blocks (kind 0) and labels (kind 1).
#include "script/velnora_parser.h"

#include <string>
#include <string_view>

namespace velnora {

// Whether `bytes` begin with the precompiled signature.
bool isCompiledScript(std::string_view bytes);

// Reads the records. A truncated or inconsistent file keeps what was read
// before the damage and gets a message.
CScriptData readCompiledScript(std::string_view bytes, ENCODING encoding);

// Writes blocks and labels; each label record goes just before the block it
// names, labels of one index in name order.
std::string writeCompiledScript(const CScriptData& script);

inline constexpr std::string_view COMPILED_TRUNCATED = "事前コンパイル済みスクリプトが途中で切れています。";

} // namespace velnora
