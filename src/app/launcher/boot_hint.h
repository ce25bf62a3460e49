#pragma once
// The line after the boot error that tells a player what to do: the boot
// error itself names files, not the remedy.
#include <string>

namespace velnora {

// "velnora: no game in FOLDER: ..." naming what was looked for and --game=DIR.
// `folder` and `bootScript` are UTF-8.
std::string bootFailureHint(const std::string& folder, const std::string& bootScript);

} // namespace velnora
