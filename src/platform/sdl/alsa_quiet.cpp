#include "platform/sdl/alsa_quiet.h"

#include <string>

#include "os/lazy_library.h"

namespace velnora::sdl {

namespace {

// ALSA's snd_lib_error_handler_t; its header need not be installed.
using ALSA_ERROR_HANDLER = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                    ...);
using ALSA_SET_HANDLER = int (*)(ALSA_ERROR_HANDLER handler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) { }

} // namespace

void silenceAlsaErrors()
{
    // The same library SDL opens later: it keeps the handler set here.
    os::CLazyLibrary& alsa = os::CLazyLibrary::named("libasound.so.2");
    std::string error;
    if (alsa.open(error))
        return; // no ALSA, nothing to silence
    if (auto setHandler = reinterpret_cast<ALSA_SET_HANDLER>(alsa.find("snd_lib_error_set_handler")))
        setHandler(&ignoreAlsaError);
}

} // namespace velnora::sdl
