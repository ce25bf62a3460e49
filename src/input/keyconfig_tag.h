#pragma once
// The keyconfig tag: role=N keys="K1,K2,..." rebinds one role. The engine's
// tag registry calls this with the block's parameters.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/tag_report.h"
#include "input/key_config.h"

namespace velnora {

// Clears the role, then adds every listed code. Without "role" it reports an
// error and changes nothing; without "keys" the role ends up empty. True when
// an error was reported.
bool runKeyConfigTag(const std::map<std::string, std::string>& parameters, CKeyConfig& config, ITagReport& report);

} // namespace velnora
