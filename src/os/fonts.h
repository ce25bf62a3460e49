#pragma once
// Installed font families, for scripts that let the player pick a font.
//   [X] family names through fontconfig (every name a family carries)
//   [X] fixed-pitch filter
#include <string>
#include <vector>

namespace velnora::os {

// UTF-8 family names of the installed fonts, in no particular order and
// possibly repeated; with `monospaceOnly`, only fixed-pitch families.
std::vector<std::string> installedFontFamilies(bool monospaceOnly);

} // namespace velnora::os
