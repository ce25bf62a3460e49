#pragma once
// The file tag: copy a game file out to a plain file, delete a plain file,
// clear the file caches.
#include "vars/var_tag.h"

namespace velnora {

void fileTag(const CScriptBlock& parameters, CVarTagContext& context);

} // namespace velnora
