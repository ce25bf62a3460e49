#pragma once
// SDL2 is opened the first time a window run needs it, not when the program
// starts: headless runs and --version then never load it and the fifty
// libraries it brings (X11, Wayland, PulseAudio...). The SDL functions the
// platform calls are defined here and forward to the opened library.
#include <string>

namespace velnora::sdl {

// Opens SDL2 once; false when it can be used, otherwise `error` says why.
// The platform asks before its first SDL call; a later call of a function
// the library lacks ends the program with a message.
bool loadSdl(std::string& error);

} // namespace velnora::sdl
