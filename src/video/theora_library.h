#pragma once
// libtheoradec is opened when the first Theora video opens, not when the
// program loads: Debian builds it against cairo, which brings X11 and a dozen
// more libraries that every start would otherwise map. The theora functions
// the decoder calls are defined here and forward to the opened library.
#include <string>

namespace velnora {

// Opens it once; false when it can be used, otherwise `error` says why.
bool loadTheora(std::string& error);

} // namespace velnora
