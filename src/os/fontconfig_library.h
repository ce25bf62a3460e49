#pragma once
// fontconfig is opened the first time a font is matched or listed, not when
// the program starts: a game that never shows text pays neither for it nor
// for the libraries it brings. The fontconfig functions this folder calls are
// defined in fontconfig_library.cpp and forward to the opened library.
#include <string>

namespace velnora::os {

// Opens fontconfig once; false when it can be used, otherwise `error` says why.
[[nodiscard]] bool openFontconfig(std::string& error);

} // namespace velnora::os
