#pragma once
// The keyconfig tag: role=N keys="K1,K2,..." rebinds one role. The engine's
// tag registry calls this with the expanded block.
#include "base/tag_report.h"
#include "input/key_config.h"
#include "script/script_block.h"

namespace velnora {

// Clears the role, then adds every listed code. Without "role" it reports an
// error and changes nothing; without "keys" the role ends up empty. True when
// an error was reported.
bool runKeyConfigTag(const CScriptBlock& block, CKeyConfig& config, ITagReport& report);

} // namespace velnora
