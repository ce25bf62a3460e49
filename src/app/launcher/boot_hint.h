#pragma once
// The line after the boot error that tells a player what to do: the boot
// error itself names files, not the remedy.
#include <string>

namespace velnora {

class CDynamicVariables;

// "velnora: no game was found in FOLDER (...)" naming the start script looked
// for and --game=DIR, in UTF-8, from the game folder and ini.Boot.
std::string bootFailureHint(const CDynamicVariables& settings);

} // namespace velnora
